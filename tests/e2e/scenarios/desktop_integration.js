'use strict';
// The desktop around the app, with a window manager (openbox) so that the active window is what a user sees
// in front: a bundle installed by hand puts itself in the desktop's menu with its icon; starting it again
// from that entry raises the running window and ends at once; a click on a notification raises the window;
// and the browser started for the mail-connect pages gets a startup id, so it can come forward too.
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { NotificationBus, parseMessages } = require('../lib/bus_monitor');
const { installFakeBrowser } = require('../lib/fake_browser');
const { spawn, stopPid, isAlive } = require('../lib/run_command');

const kId = 'com.halvexre.desktop';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this scenario through ctest (tests/CMakeLists.txt)`);
  return value;
}

// One link over the whole window to a mail-connect page, opened in the browser by the shell's link script.
// A notification is shown when the scenario asks for one: the daemon drops notifications after 10 s.
function appPage(connect) {
  return page('Workspace',
    `<style>a { position: fixed; inset: 0; display: block; font-size: 48px; }</style>
     <a href="${connect}" target="_blank">Connect mail</a>`,
    `report({ event: 'load' });
     let shown = 0;
     setInterval(async () => {
       const wanted = Number(await (await fetch('/notifications-wanted')).text());
       for (; shown < wanted; shown += 1) new Notification('Hi', { body: 'Click me' });
     }, 200);`);
}

module.exports = {
  pages: {},

  async run(t) {
    const connect = `${t.origin}/api/mail/connect/google?state=x1`;
    let notificationsWanted = 0;
    t.workspace.route('/app', appPage(connect));
    t.workspace.route('/notifications-wanted', (req, res) => res.end(String(notificationsWanted)));

    const started = [];
    const start = (command, args) => {
      const child = spawn(command, args, { env: t.desktopEnv, stdio: 'ignore' });
      started.push(child.pid);
      return child;
    };
    const activeWindow = async () => (await t.run('xdotool', ['getactivewindow'])).stdout.trim();
    const bus = await new NotificationBus(t.desktopEnv).start();
    // Activations of running applications, with the platform data a second start sends along.
    const activations = spawn('dbus-monitor', ['--session', "type='method_call',interface='org.gtk.Application'"],
      { env: t.desktopEnv, stdio: ['ignore', 'pipe', 'ignore'] });
    started.push(activations.pid);
    let activationLog = '';
    activations.stdout.on('data', (chunk) => (activationLog += chunk));
    try {
      start('openbox', []);
      await t.waitUntil(async () => /window id/.test((await t.run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).stdout),
        { what: 'openbox to manage the display' });
      await t.waitUntil(async () => activationLog.includes('NameAcquired'), { what: 'dbus-monitor to attach' });

      // A bundle installed by hand, in a folder whose name needs quoting in Exec.
      const bundle = path.join(t.work, 'My Apps', 'Halvex');
      await t.runChecked(setting('HALVEX_E2E_CMAKE'), ['--install', setting('HALVEX_E2E_BUILD_DIR'), '--prefix', bundle,
        '--component', 'bundle'], { timeoutMs: 120000 });
      const home = t.makeHome();
      const browser = installFakeBrowser(home, ['https']);
      // However the tests were started, this scenario is about the one-process rule.
      const first = t.launchBinary(path.join(bundle, 'halvex'), home, { env: { HALVEX_MULTIPLE_INSTANCES: '' } });
      const main = await first.window({ timeoutMs: 60000 });
      await t.workspace.waitForReport((r) => r.event === 'load', { timeoutMs: 30000 });
      const entry = path.join(home, 'data', 'applications', `${kId}.desktop`);

      await t.step('the bundle puts a valid menu entry that runs it, with its icon, in the user\'s data home', async () => {
        await t.waitUntil(async () => fs.existsSync(entry), { what: 'the menu entry' });
        await t.runChecked('desktop-file-validate', [entry]);
        const text = fs.readFileSync(entry, 'utf8');
        t.assert.match(text, new RegExp(`^Exec="${fs.realpathSync(bundle)}/halvex"$`, 'm'));
        t.assert.match(text, new RegExp(`^Icon=${kId}$`, 'm'));
        const found = await t.runChecked('/usr/bin/python3', [path.join(__dirname, '../lib/icon_lookup.py'), kId, '48'],
          { env: first.env });
        t.assert.equal(found.trim(), path.join(home, 'data', 'icons', 'hicolor', '48x48', 'apps', `${kId}.png`));
        t.assert.ok(fs.existsSync(path.join(home, 'data', 'icons', 'hicolor', 'scalable', 'apps', `${kId}.svg`)));
      });

      // Another window in front, as the active one.
      start('xmessage', ['-geometry', '300x80+1500+900', 'another window']);
      const other = (await t.runChecked('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^xmessage$'])).trim();
      const putOtherInFront = async () => {
        await t.runChecked('xdotool', ['windowactivate', '--sync', other]);
        await t.waitUntil(async () => (await activeWindow()) === other, { what: 'the other window in front' });
      };

      await t.step('started again from its menu entry, it raises the running window and ends with 0 at once', async () => {
        await putOtherInFront();
        const launched = JSON.parse(await t.runChecked('/usr/bin/python3', [path.join(__dirname, '../lib/launch_entry.py'), entry],
          { env: { ...first.env, HALVEX_MULTIPLE_INSTANCES: '' }, timeoutMs: 60000 }));
        t.assert.equal(launched.exe, fs.realpathSync(path.join(bundle, 'halvex')));
        t.assert.equal(launched.status, 0);
        t.assert.match(launched.startupId, /_TIME\d+$/);
        await t.waitUntil(async () => (await activeWindow()) === main, { what: 'the Halvex window in front' });
        // The running process got the request with the startup id the launcher made.
        const activate = parseMessages(activationLog).filter((m) => m.member === 'Activate');
        t.assert.equal(activate.length, 1);
        const at = activate[0].lines.findIndex((line) => line.includes('string "desktop-startup-id"'));
        t.assert.ok(at >= 0, activate[0].lines.join('\n'));
        t.assert.ok(activate[0].lines[at + 1].includes(`string "${launched.startupId}"`), activate[0].lines[at + 1]);
        // No second window, no second page load.
        const windows = await t.run('xdotool', ['search', '--onlyvisible', '--name', '^Halvex$']);
        t.assert.deepEqual(windows.stdout.split('\n').filter(Boolean), [main]);
        t.assert.equal(t.workspace.requests.filter((r) => r.path === '/app').length, 1);
        t.assert.ok(isAlive(first.pid), 'the first process runs on');
      });

      await t.step('a click on a notification raises the window', async () => {
        await putOtherInFront();
        notificationsWanted = 1;
        await t.waitUntil(async () => bus.notifyCalls().length === 1, { what: 'the notification' });
        await t.runChecked('dunstctl', ['action', '0']);
        await t.waitUntil(async () => bus.ids('ActionInvoked').length === 1, { what: 'the click' });
        await t.waitUntil(async () => (await activeWindow()) === main, { what: 'the Halvex window in front' });
      });

      await t.step('the browser started for a mail-connect link gets a startup id', async () => {
        await first.xdotool(['mousemove', '--window', main, '600', '400', 'click', '1']);
        await t.waitUntil(async () => browser.launches().length === 1, { what: 'the browser to start' });
        const [launch] = browser.launches();
        t.assert.equal(launch.url, connect);
        t.assert.match(launch.token || '', /_TIME\d+$/);
      });
    } finally {
      for (const pid of started.reverse()) await stopPid(pid);
      await bus.stop();
    }
  },
};
