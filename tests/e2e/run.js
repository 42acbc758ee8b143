#!/usr/bin/env node
'use strict';
// Runs one end-to-end scenario file against the app built with the test settings.
//
//   node run.js --app build/test/src/app/halvex --cert build/test/e2e/cert.pem \
//               --service-host 127.0.0.1:18443 --close-helper build/test/tests/e2e_close_window \
//               --test-policy-app build/test/tests/halvex_test_policy scenarios/window.js
//
// --backend picks the desktop: "x11" (Xvfb, the default) or "wayland" (a headless sway, typed on with the
// --input program); the scenario meets both through the same `t` and app methods (lib/xdotool_driver.js,
// lib/sway.js).
//
// A scenario file exports { pages, run(t) }: `pages` maps paths of the test workspace to HTML (or to a
// handler function), `run` drives the app through `t` and calls t.step() for each behaviour it checks.
// Everything started here (workspace, display, bus, dunst, app processes) is stopped by process id at the end,
// also when the run is asked to stop (SIGTERM, SIGINT, SIGHUP).
//
// The run starts itself again in network and mount namespaces of its own, with a home, runtime and cache
// folder of its own (lib/isolation.js): scenarios never meet another run, nor anything else on the machine,
// and can run at once.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { Workspace, makeCertificate, page } = require('./lib/workspace');
const { startDesktop } = require('./lib/desktop');
const { App, makeHome } = require('./lib/app');
const { runIsolated, privateSession } = require('./lib/isolation');
const { spawn, run, runChecked, sleep, waitUntil, stopPid } = require('./lib/run_command');

async function main() {
  const isolated = await runIsolated();
  if (isolated !== null) return isolated;
  const { values, positionals } = parseArgs({
    options: {
      app: { type: 'string' },
      cert: { type: 'string' },
      'service-host': { type: 'string' },
      'close-helper': { type: 'string' },
      'test-policy-app': { type: 'string' },
      'drag-source': { type: 'string' },
      'key-echo': { type: 'string' },
      input: { type: 'string' },
      backend: { type: 'string', default: 'x11' },
    },
    allowPositionals: true,
  });
  if (!values.app || !values.cert || !values['service-host'] || positionals.length !== 1) {
    console.error('usage: run.js --app BIN --cert PEM --service-host HOST:PORT [--close-helper BIN] ' +
      '[--test-policy-app BIN] [--backend x11|wayland --input BIN] SCENARIO');
    return 2;
  }
  const scenarioFile = path.resolve(positionals[0]);
  const scenario = require(scenarioFile);
  const [, host, port] = /^\[?([^\]]+?)\]?:(\d+)$/.exec(values['service-host']) || [];
  if (!host) throw new Error(`the service host needs a port: ${values['service-host']}`);

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'halvex-e2e-'));
  // Everything the run starts, the desktop's daemons included, finds its home and XDG folders here.
  Object.assign(process.env, privateSession(work));
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
  const workspace = new Workspace();
  const apps = [];
  let desktop;
  const results = [];
  const exitHandlers = [];
  let stopping = null;
  const stopAll = () => {
    stopping ??= (async () => {
      for (const app of apps) await app.stop();
      for (const handler of exitHandlers.reverse()) {
        await Promise.resolve().then(handler).catch((error) => console.log(`# at exit: ${error.stack || error}`));
      }
      if (desktop) await desktop.stop();
      await workspace.close();
      fs.rmSync(work, { recursive: true, force: true });
    })();
    return stopping;
  };
  for (const [signal, number] of [['SIGTERM', 15], ['SIGINT', 2], ['SIGHUP', 1]]) {
    process.on(signal, () => {
      console.log(`# stopped by ${signal}`);
      stopAll().finally(() => process.exit(128 + number));
    });
  }
  try {
    const tls = await makeCertificate(path.resolve(values.cert), host);
    for (const [pathname, handler] of Object.entries(scenario.pages || {})) workspace.route(pathname, handler);
    await workspace.listen({ host, port: Number(port), tls });
    desktop = await startDesktop(process.env, {
      backend: values.backend, closeHelper: values['close-helper'], input: values.input,
    });

    const t = {
      assert,
      workspace,
      origin: workspace.origin,
      appUrl: `${workspace.origin}/app`,
      // "x11" or "wayland".
      backend: desktop.backend,
      work,
      page,
      sleep,
      waitUntil,
      run: (cmd, args, options) => run(cmd, args, { env: desktop.env, ...options }),
      runChecked: (cmd, args, options) => runChecked(cmd, args, { env: desktop.env, ...options }),
      // The private desktop's environment (display and session bus), for processes a scenario starts itself.
      desktopEnv: desktop.env,
      makeHome: (name = 'home') => makeHome(work, name),
      // Runs `handler` (which may be async) when the run ends, however it ends short of a kill -9: after the
      // apps are stopped, before the desktop is; handlers run last first.
      atExit: (handler) => exitHandlers.push(handler),
      // Starts the app; give `home` to reuse the data of an earlier launch. `testPolicy` starts the build
      // whose capability policy also grants the dialog commands to the workspace's pages.
      launch(home, { testPolicy = false } = {}) {
        if (testPolicy && !values['test-policy-app']) throw new Error('no --test-policy-app given');
        const binary = testPolicy ? values['test-policy-app'] : values.app;
        const app = new App(path.resolve(binary), desktop.env, home || makeHome(work, 'home'), desktop.driver);
        apps.push(app);
        return app.start();
      },
      // Starts another build of the app (an installed bundle's executable, say); `start` as App.start takes.
      launchBinary(binary, home, start = {}) {
        const app = new App(path.resolve(binary), desktop.env, home || makeHome(work, 'home'), desktop.driver);
        apps.push(app);
        return app.start(start);
      },
      // Starts one of the harness's helper programs (--key-echo) as an app to drive.
      launchHelper(option) {
        if (!values[option]) throw new Error(`no --${option} given`);
        return this.launchBinary(values[option]);
      },
      // Asks the window to close as its close button does (WM_DELETE_WINDOW on X11, where there is no
      // window manager; the compositor's close request on Wayland).
      async closeWindow(app, windowId) {
        await desktop.driver.close(windowId);
      },
      // Drags `files` from a drag source window at (x, y) on the screen to (toX, toY) inside the window
      // `windowId`, as a user drags files from a file manager, and drops them there.
      async dragFiles(files, { windowId, toX, toY, x = 1500, y = 100 }) {
        if (!values['drag-source']) throw new Error('no --drag-source given');
        if (desktop.backend !== 'x11') throw new Error('files are dragged with the X pointer: this needs the X11 desktop');
        const source = spawn(values['drag-source'], [String(x), String(y), ...files], {
          env: desktop.env, stdio: ['ignore', 'ignore', 'pipe'],
        });
        const ended = new Promise((resolve) => source.on('exit', resolve));
        try {
          const xdotool = (args) => runChecked('xdotool', args, { env: desktop.env });
          await waitUntil(async () => (await run('xdotool', ['search', '--onlyvisible', '--name', '^Drag source$'],
            { env: desktop.env })).stdout.trim(), { what: 'the drag source window' });
          await sleep(300);
          await xdotool(['mousemove', '--sync', String(x + 100), String(y + 100)]);
          await xdotool(['mousedown', '1']);
          // GTK starts a drag once the pointer has moved a few pixels with the button held.
          for (let step = 1; step <= 5; step += 1) {
            await xdotool(['mousemove', String(x + 100 - step * 4), String(y + 100 + step * 4)]);
            await sleep(50);
          }
          await xdotool(['mousemove', '--window', windowId, String(toX + 20), String(toY + 20)]);
          await sleep(300);
          await xdotool(['mousemove', '--window', windowId, String(toX), String(toY)]);
          await sleep(300);
          await xdotool(['mouseup', '1']);
          await Promise.race([ended, sleep(5000)]);
        } finally {
          await stopPid(source.pid);
        }
      },
      // The whole screen as a PNG.
      async screenshot(file) {
        await desktop.driver.screenshot(file);
      },
      // The colour of one pixel of a PNG, as "#rrggbb".
      async pixel(file, x, y) {
        const out = await runChecked('/usr/bin/convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']);
        return /#[0-9A-Fa-f]{6}/.exec(out)[0].toLowerCase();
      },
      async step(description, body) {
        const started = Date.now();
        try {
          await body();
          results.push({ description, ok: true });
          console.log(`ok - ${description} (${Date.now() - started} ms)`);
        } catch (error) {
          results.push({ description, ok: false });
          console.log(`not ok - ${description}\n  ${String(error.stack || error).split('\n').join('\n  ')}`);
          for (const app of apps) if (app.stderr) console.log(`  app stderr: ${app.stderr.trim().split('\n').slice(-10).join('\n  ')}`);
        }
      },
    };
    await scenario.run(t);
  } finally {
    await stopAll();
  }
  const failed = results.filter((r) => !r.ok).length;
  console.log(`${results.length - failed} of ${results.length} checks passed`);
  return failed === 0 && results.length > 0 ? 0 : 1;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error.stack || String(error));
    process.exit(1);
  },
);
