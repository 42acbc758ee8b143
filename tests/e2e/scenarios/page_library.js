'use strict';
// The page library `__BRIDGE__` in the real web view with the built-in policy: present with its frozen
// modules when the page's first script runs, its event module refused by the policy, and its notification
// module reaching the desktop's notification daemon.
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { NotificationBus } = require('../lib/bus_monitor');

// The services' modules, in the order the shipped surface states for the page: its line
// "  page modules in order: ..." and the lines that continue it.
function shippedModules() {
  const surface = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'src', 'app', 'policy', 'shipped_surface.txt'), 'utf8');
  const found = /^  page modules in order:((?:.*)(?:\n   .*)*)/m.exec(surface);
  if (!found) throw new Error('shipped_surface.txt states no page modules');
  return found[1].split(/\s+/).filter(Boolean);
}
const modules = shippedModules();

const script = `
  const B = window.__BRIDGE__;
  const frozenWithoutPrototype = (m) => Object.isFrozen(m) && Object.getPrototypeOf(m) === null;
  const shape = {
    modules: Object.keys(B).sort(),
    ownNames: Object.getOwnPropertyNames(B),
    frozen: Object.keys(B).filter((name) => !frozenWithoutPrototype(B[name])),
    services: ${JSON.stringify(modules)}.map((name) => {
      const d = Object.getOwnPropertyDescriptor(B, name);
      return [name, d.writable, d.enumerable, frozenWithoutPrototype(d.value)];
    }),
    iife: window.__BRIDGE_IIFE__ === B,
  };
  const settle = (promise) => promise.then((value) => ({ resolved: value }), (error) => ({ rejected: String(error) }));
  (async () => {
    await report({ event: 'shape', shape });
    const loaded = performance.now();
    while (Notification.permission !== 'granted' && performance.now() - loaded < 10000) {
      await new Promise((r) => setTimeout(r, 10));
    }
    const answers = {
      listen: await settle(B.event.listen('bridge://resize', () => {})),
      windowTitle: await settle(B.window.getCurrentWindow().title()),
      granted: await settle(B.notification.isPermissionGranted()),
      sent: B.notification.sendNotification({ title: 'From the library', body: 'Sent through __BRIDGE__' }),
    };
    await report({ event: 'answers', answers });
    // The scenario's sentinel: one more notification, sent once the scenario has seen the first arrive.
    await fetch('/sentinel');
    B.notification.sendNotification({ title: 'Sentinel' });
  })();`;

let releaseSentinel;
const sentinelReleased = new Promise((resolve) => (releaseSentinel = resolve));

module.exports = {
  pages: {
    '/app': page('Workspace', '<p>Workspace</p>', script),
    '/sentinel': async (req, res) => {
      await sentinelReleased;
      res.writeHead(204).end();
    },
  },

  async run(t) {
    const bus = await new NotificationBus(t.desktopEnv).start();
    try {
      const app = t.launch();
      await app.window();

      await t.step('__BRIDGE__ holds its frozen modules when the page starts', async () => {
        const { shape } = await t.workspace.waitForReport((r) => r.event === 'shape', { timeoutMs: 30000 });
        t.assert.deepEqual(shape, {
          modules: ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview', 'webviewWindow', 'window'],
          ownNames: ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview', 'webviewWindow', 'window', ...modules],
          frozen: [],
          services: modules.map((name) => [name, false, false, true]),
          iife: true,
        });
      });

      await t.step('the policy refuses the event and window commands; notifications work', async () => {
        const { answers } = await t.workspace.waitForReport((r) => r.event === 'answers', { timeoutMs: 30000 });
        t.assert.deepEqual(answers, {
          listen: { rejected: 'Command plugin:event|listen not allowed by ACL' },
          windowTitle: { rejected: 'Command plugin:window|title not allowed by ACL' },
          granted: { resolved: true },
        });
      });

      await t.step('the notification reaches the daemon exactly once', async () => {
        await t.waitUntil(async () => bus.notifyCalls().length >= 1, { what: 'a Notify call' });
        // A second copy would reach the bus before the sentinel, which the page sends after it.
        releaseSentinel();
        await t.waitUntil(async () => bus.notifyCalls().some((c) => c.summary === 'Sentinel'), { what: 'the sentinel' });
        const calls = bus.notifyCalls().filter((c) => c.summary !== 'Sentinel');
        t.assert.deepEqual(calls.map((c) => [c.summary, c.body]), [['From the library', 'Sent through __BRIDGE__']]);
      });
    } finally {
      await bus.stop();
    }
  },
};
