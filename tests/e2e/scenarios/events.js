'use strict';
// The event system in the real web view, under a test policy that grants the event commands: a resize of the
// main window reaches a "bridge://resize" listener, and listeners of "bridge://window-created" and
// "bridge://webview-created" hear nothing, since the one window and web view exist before any page; a
// dropped file produces "bridge://drag-drop" with its path and no DOM drop; after a reload the old listener
// ids call nothing; a close-requested listener holds the close until the page destroys the window itself.
// Then, under the built-in policy, listening is refused and a close goes ahead.
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');

// The scenario's signals to the page: the page asks /signal/NAME and gets its answer once the scenario says so.
const signals = new Map();
function signal(name) {
  if (!signals.has(name)) {
    let release;
    const promise = new Promise((resolve) => (release = resolve));
    signals.set(name, { promise, release });
  }
  return signals.get(name);
}

const state = { mode: 'test-policy', loads: 0 };

// Registers a listener through the internals, as the page library does: a callback that stays, then listen.
const helpers = `
  const internals = window.__BRIDGE_INTERNALS__;
  function listen(event, target, handler) {
    const handlerId = internals.transformCallback(handler);
    return internals.invoke('plugin:event|listen', { event, target, handler: handlerId });
  }
  const mainWindow = { kind: 'Window', label: 'main' };
  const mainWebview = { kind: 'Webview', label: 'main' };
  // Reports still on their way: a sentinel is reported only once they all arrived.
  const pending = [];
  const send = (data) => pending.push(report(data));
  const forward = (load) => (e) => send({ event: 'native', load, name: e.event, id: e.id, payload: e.payload, innerHeight: window.innerHeight });
  // The scenario's sentinel: on each /signal/sentinel-LOAD-N the page emits an event that comes back through
  // the same delivery as the native ones, after everything the window system had sent before it.
  async function watchSentinels(load) {
    await listen('test-sentinel', { kind: 'Any' }, async (e) => {
      await Promise.all(pending);
      await report({ event: 'sentinel', load, n: e.payload });
    });
    (async () => {
      for (let n = 1; ; n += 1) {
        await fetch('/signal/sentinel-' + load + '-' + n);
        await internals.invoke('plugin:event|emit', { event: 'test-sentinel', payload: n });
      }
    })();
  }
`;

// The first load: every listener of the test, DOM drag listeners that must never fire, then a reload on signal.
const firstLoad = `
  ${helpers}
  for (const type of ['dragenter', 'dragover', 'drop', 'dragleave']) {
    document.addEventListener(type, () => report({ event: 'dom', type }), true);
  }
  (async () => {
    const ids = {};
    ids.resize = await listen('bridge://resize', mainWindow, forward(1));
    for (const name of ['drag-enter', 'drag-over', 'drag-drop', 'drag-leave']) {
      ids[name] = await listen('bridge://' + name, mainWebview, forward(1));
    }
    for (const name of ['window-created', 'webview-created']) {
      ids[name] = await listen('bridge://' + name, { kind: 'Any' }, forward(1));
    }
    await watchSentinels(1);
    await report({ event: 'listening', load: 1, ids });
    await fetch('/signal/reload');
    location.reload();
  })();
`;

// The second load watches the page-side registry before any listen script runs: a delivery to this page
// reads it, so every emission that reaches the page is seen, whether or not a listener exists for its ids.
const secondLoad = `
  ${helpers}
  const registry = Object.create(null);
  Object.defineProperty(window, '__internal_unstable_listeners_object_id__', {
    value: new Proxy(registry, {
      get(target, name) {
        if (typeof name === 'string' && name.startsWith('bridge://')) send({ event: 'delivery', load: 2, name });
        return target[name];
      },
    }),
  });
  (async () => {
    await watchSentinels(2);
    await report({ event: 'reloaded', load: 2 });
    await fetch('/signal/listen-again');
    const resize = await listen('bridge://resize', mainWindow, forward(2));
    const close = await listen('bridge://close-requested', mainWindow, async (e) => {
      await report({ event: 'native', load: 2, name: e.event, id: e.id, payload: e.payload });
      await fetch('/signal/destroy');
      await internals.invoke('plugin:window|destroy', { label: 'main' });
    });
    await report({ event: 'listening', load: 2, ids: { resize, close } });
  })();
`;

const builtInLoad = `
  (async () => {
    const handler = window.__BRIDGE_INTERNALS__.transformCallback(() => {});
    const outcome = await window.__BRIDGE_INTERNALS__
      .invoke('plugin:event|listen', { event: 'bridge://close-requested', target: { kind: 'Window', label: 'main' }, handler })
      .then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
    await report({ event: 'built-in', outcome });
  })();
`;

module.exports = {
  pages: {
    '/app': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      if (state.mode === 'built-in') return res.end(page('Workspace', 'events', builtInLoad));
      state.loads += 1;
      res.end(page('Workspace', '<div style="height:100vh">events</div>', state.loads === 1 ? firstLoad : secondLoad));
    },
    '/signal/reload': async (req, res) => {
      await signal('reload').promise;
      res.writeHead(204).end();
    },
    '/signal/listen-again': async (req, res) => {
      await signal('listen-again').promise;
      res.writeHead(204).end();
    },
    '/signal/destroy': async (req, res) => {
      await signal('destroy').promise;
      res.writeHead(204).end();
    },
    ...Object.fromEntries([1, 2].flatMap((load) => [1, 2, 3].map((n) => [`/signal/sentinel-${load}-${n}`, async (req, res) => {
      await signal(`sentinel-${load}-${n}`).promise;
      res.writeHead(204).end();
    }]))),
  },

  async run(t) {
    const home = t.makeHome();
    const dropped = path.join(home, 'quarterly report.txt');
    fs.writeFileSync(dropped, 'figures\n');

    const app = t.launch(home, { testPolicy: true });
    const id = await app.window();
    const listening = await t.workspace.waitForReport((r) => r.event === 'listening' && r.load === 1);
    const native = (load, name) =>
      t.workspace.reportsMatching((r) => r.event === 'native' && r.load === load && (!name || r.name === name));
    // Waits until everything the page heard before it has been reported.
    const sent = { 1: 0, 2: 0 };
    const sentinel = async (load) => {
      sent[load] += 1;
      const n = sent[load];
      signal(`sentinel-${load}-${n}`).release();
      await t.workspace.waitForReport((r) => r.event === 'sentinel' && r.load === load && r.n === n,
        { what: `sentinel ${n} of load ${load}`, timeoutMs: 30000 });
    };

    await t.step('a resize of the main window reaches the resize listener once; window-created and webview-created reach no page', async () => {
      await app.xdotool(['windowsize', id, '1000', '700']);
      await t.workspace.waitForReport((r) => r.event === 'native' && r.name === 'bridge://resize');
      await sentinel(1);
      // The one window and its web view were announced when they were made, before this page existed.
      t.assert.deepEqual(native(1).map((r) => [r.name, r.id, r.payload]), [
        ['bridge://resize', listening.ids.resize, { width: 1000, height: 700 }],
      ]);
    });

    await t.step('a dropped file gives drag-enter and drag-drop with its path and position, and no DOM event', async () => {
      const before = native(1).length;
      await t.dragFiles([dropped], { windowId: id, toX: 300, toY: 200 });
      await t.workspace.waitForReport((r) => r.event === 'native' && r.name === 'bridge://drag-drop');
      await sentinel(1);
      const drags = native(1).slice(before);
      const names = drags.map((r) => r.name);
      t.assert.equal(names.filter((n) => n === 'bridge://drag-enter').length, 1, names.join(' '));
      t.assert.equal(names.filter((n) => n === 'bridge://drag-drop').length, 1, names.join(' '));
      t.assert.equal(names.filter((n) => n === 'bridge://drag-leave').length, 0, names.join(' '));
      t.assert.equal(names[0], 'bridge://drag-enter');
      t.assert.equal(names[names.length - 1], 'bridge://drag-drop');
      t.assert.ok(names.slice(1, -1).every((n) => n === 'bridge://drag-over'), names.join(' '));
      const enter = drags[0];
      const drop = drags[drags.length - 1];
      t.assert.deepEqual(enter.payload.paths, [dropped]);
      // Positions are measured from the web view's top-left; the menu bar sits above it in the window.
      const { height } = await app.geometry(id);
      t.assert.deepEqual(drop.payload, { paths: [dropped], position: { x: 300, y: 200 - (height - drop.innerHeight) } });
      t.assert.equal(drop.id, listening.ids['drag-drop']);
      for (const over of drags.slice(1, -1)) t.assert.deepEqual(Object.keys(over.payload), ['position']);
      t.assert.deepEqual(t.workspace.reportsMatching((r) => r.event === 'dom'), []);
    });

    await t.step('after a reload, the old page\'s listener ids call nothing, and new listeners hear the next resize', async () => {
      signal('reload').release();
      await t.workspace.waitForReport((r) => r.event === 'reloaded');
      await app.xdotool(['windowsize', id, '1100', '750']);
      await sentinel(2);
      t.assert.deepEqual(t.workspace.reportsMatching((r) => r.load === 2 && (r.event === 'delivery' || r.event === 'native')), []);

      signal('listen-again').release();
      const again = await t.workspace.waitForReport((r) => r.event === 'listening' && r.load === 2);
      t.assert.ok(!Object.values(listening.ids).includes(again.ids.resize), 'ids are not reused');
      await app.xdotool(['windowsize', id, '1200', '800']);
      await t.workspace.waitForReport((r) => r.event === 'native' && r.load === 2);
      await sentinel(2);
      t.assert.deepEqual(native(2).map((r) => [r.name, r.id, r.payload]), [
        ['bridge://resize', again.ids.resize, { width: 1200, height: 800 }],
      ]);
      t.assert.equal(native(1).filter((r) => r.name === 'bridge://resize').length, 1, 'the first page heard one resize');
    });

    await t.step('a close-requested listener of the main window holds the close until the page destroys it', async () => {
      await t.closeWindow(app, id);
      const request = await t.workspace.waitForReport((r) => r.event === 'native' && r.name === 'bridge://close-requested');
      t.assert.equal(request.payload, null);
      // The page still answers after the request: the close did not go ahead.
      await sentinel(2);
      const shown = await t.run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid), '--name', '^Halvex$']);
      t.assert.ok(shown.stdout.split('\n').includes(id), 'the main window is still shown');
      signal('destroy').release();
      t.assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
      t.assert.equal(native(2, 'bridge://close-requested').length, 1);
    });

    state.mode = 'built-in';
    const plain = t.launch();
    const plainId = await plain.window();
    await t.step('under the built-in policy listening is refused, and a close goes ahead', async () => {
      const report = await t.workspace.waitForReport((r) => r.event === 'built-in');
      t.assert.deepEqual(report.outcome, { rejected: 'Command plugin:event|listen not allowed by ACL' });
      await t.closeWindow(plain, plainId);
      t.assert.deepEqual(await plain.waitForExit(), { code: 0, signal: null });
    });
  },
};
