'use strict';
// The desktop's dark style, under the test policy (the page reads the window's theme): a stand-in desktop
// portal on the session bus says prefer dark, then light, then nothing, through SettingChanged; at each step
// the page's prefers-color-scheme listener fires and reads what the desktop says, and the window's theme()
// and its theme-changed event say the same. The GTK theme of the first run prefers dark, so "no preference"
// shows it deciding again. A second run starts light with a portal of the old version (Read only) that
// says dark; when that portal leaves the bus, the GTK theme decides again.
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { page } = require('../lib/workspace');
const { spawn, stopPid } = require('../lib/run_command');

const portalProgram = path.join(__dirname, '..', 'lib', 'portal_settings.py');

// The scenario's sentinels: the page asks /sentinel/N and emits an event of its own once the scenario
// answers, which comes back after every event the window sent before it.
const released = new Map();
function sentinel(n) {
  if (!released.has(n)) {
    let release;
    const promise = new Promise((resolve) => (release = resolve));
    released.set(n, { promise, release });
  }
  return released.get(n);
}

const script = `
  const internals = window.__BRIDGE_INTERNALS__;
  const main = { kind: 'Window', label: 'main' };
  function listen(event, target, handler) {
    return internals.invoke('plugin:event|listen', { event, target, handler: internals.transformCallback(handler) });
  }
  const theme = () => internals.invoke('plugin:window|theme', { label: 'main' }).catch((e) => ({ error: String(e) }));
  const pending = [];
  const send = (data) => pending.push(report(data));
  const dark = matchMedia('(prefers-color-scheme: dark)');
  const atLoad = dark.matches;
  dark.addEventListener('change', async (e) => send({ event: 'media', dark: e.matches, theme: await theme() }));
  (async () => {
    await listen('bridge://theme-changed', main, (e) => send({ event: 'theme-changed', payload: e.payload }));
    await listen('test-sentinel', { kind: 'Any' }, async (e) => {
      await Promise.all(pending);
      await report({ event: 'sentinel', n: e.payload });
    });
    send({ event: 'load', dark: atLoad, theme: await theme() });
    for (let n = 1; ; n += 1) {
      await fetch('/sentinel/' + n);
      await internals.invoke('plugin:event|emit', { event: 'test-sentinel', payload: n });
    }
  })();
`;

// The stand-in portal: started with a value, changed line by line, ended by closing its input.
async function startPortal(t, value, { version = 2 } = {}) {
  const child = spawn('/usr/bin/python3', [portalProgram, String(value), '--version', String(version)], {
    env: t.desktopEnv, stdio: ['pipe', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  const next = () => new Promise((resolve) => waiting.push(resolve));
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const expect = async (line) => {
    const got = await Promise.race([next(), ended.then(() => `(ended: ${errors.trim()})`)]);
    t.assert.equal(got, line, 'the stand-in portal');
  };
  await expect('ready');
  return {
    async set(n) {
      child.stdin.write(`set ${n}\n`);
      await expect(`changed ${n}`);
    },
    async stop() {
      child.stdin.end();
      await Promise.race([ended, t.sleep(5000)]);
      await stopPid(child.pid);
    },
  };
}

module.exports = {
  pages: {
    '/app': page('Workspace', '<h1>Workspace</h1>', script),
    ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`/sentinel/${i + 1}`, async (req, res) => {
      await sentinel(i + 1).promise;
      res.writeHead(204).end();
    }])),
  },

  async run(t) {
    let sentinels = 0;
    // Reports are told apart by their place in the list, not their time: two can arrive within a millisecond.
    let mark = 0;
    const after = (match) => (r) => t.workspace.reports.indexOf(r) >= mark && match(r);
    // Everything the page heard since the mark, once the window's events before now have all arrived.
    const heard = async () => {
      sentinels += 1;
      sentinel(sentinels).release();
      await t.workspace.waitForReport(after((r) => r.event === 'sentinel' && r.n === sentinels),
        { what: `sentinel ${sentinels}` });
      return t.workspace.reportsMatching(after((r) => r.event !== 'sentinel'))
        .map(({ event, dark, theme, payload }) => ({ event, dark, theme, payload }));
    };
    // One step of the desktop: the page's listener and the window's event, both once, and in agreement.
    const changesTo = async (expected, change) => {
      mark = t.workspace.reports.length;
      await change();
      await t.workspace.waitForReport(after((r) => r.event === 'media'), { what: 'the change listener' });
      await t.workspace.waitForReport(after((r) => r.event === 'theme-changed'), { what: 'theme-changed' });
      const events = await heard();
      t.assert.deepEqual(events.filter((e) => e.event === 'media'),
        [{ event: 'media', dark: expected === 'dark', theme: expected, payload: undefined }]);
      t.assert.deepEqual(events.filter((e) => e.event === 'theme-changed'),
        [{ event: 'theme-changed', dark: undefined, theme: undefined, payload: expected }]);
    };

    let portal;
    try {
      const home = t.makeHome();
      // The GTK theme of this desktop prefers dark.
      fs.mkdirSync(path.join(home, 'config', 'gtk-3.0'));
      fs.writeFileSync(path.join(home, 'config', 'gtk-3.0', 'settings.ini'),
        '[Settings]\ngtk-application-prefer-dark-theme=1\n');
      portal = await startPortal(t, 1);
      const app = t.launch(home, { testPolicy: true });
      await app.window();

      await t.step('with the portal saying dark, the page reads dark at load and the window says dark', async () => {
        const load = await t.workspace.waitForReport((r) => r.event === 'load');
        t.assert.deepEqual({ dark: load.dark, theme: load.theme }, { dark: true, theme: 'dark' });
      });

      await t.step('the portal switched to light: light in the page, the window and its event, once each', async () => {
        await changesTo('light', () => portal.set(2));
      });

      await t.step('no preference: the GTK theme decides again, dark', async () => {
        await changesTo('dark', () => portal.set(0));
      });

      await t.step('light again, and each switch was heard exactly once', async () => {
        await changesTo('light', () => portal.set(2));
        mark = 0;
        const all = await heard();
        t.assert.deepEqual(all.filter((e) => e.event === 'theme-changed').map((e) => e.payload), ['light', 'dark', 'light']);
        t.assert.deepEqual(all.filter((e) => e.event === 'media').map((e) => e.theme), ['light', 'dark', 'light']);
      });

      await t.step('the portal leaving the bus gives the choice back to the GTK theme, dark', async () => {
        await changesTo('dark', () => portal.stop());
        portal = null;
      });
      await app.stop();

      await t.step('a light GTK theme with an old portal (Read only) saying dark: dark at load', async () => {
        mark = t.workspace.reports.length;
        portal = await startPortal(t, 1, { version: 1 });
        const second = t.launch(t.makeHome(), { testPolicy: true });
        await second.window();
        const load = await t.workspace.waitForReport(after((r) => r.event === 'load'));
        t.assert.deepEqual({ dark: load.dark, theme: load.theme }, { dark: true, theme: 'dark' });
      });

      await t.step('with no portal on the bus, the light GTK theme decides', async () => {
        await changesTo('light', () => portal.stop());
        portal = null;
      });
    } finally {
      if (portal) await portal.stop();
    }
  },
};
