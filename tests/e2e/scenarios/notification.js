'use strict';
// Notifications from the workspace page reach the desktop's notification daemon (dunst on the private
// session bus), observed with dbus-monitor: titles, bodies and hints, the permission the page reads, the
// commands this platform does not offer, and a click that removes the notification.
const { page } = require('../lib/workspace');
const { NotificationBus } = require('../lib/bus_monitor');

// Each call's outcome, so the scenario sees answers as well as what reached the bus.
const script = `
  const internals = window.__BRIDGE_INTERNALS__;
  const settle = (promise) => promise.then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
  const notify = (options) => settle(internals.invoke('plugin:notification|notify', { options }));
  (async () => {
    const loaded = performance.now();
    while (Notification.permission !== 'granted' && performance.now() - loaded < 10000) {
      await new Promise((r) => setTimeout(r, 10));
    }
    await report({ event: 'permission', permission: Notification.permission });

    const made = new Notification('Hi', { body: 'From the workspace' });
    const answers = {
      constructed: typeof made,
      untitled: await notify({ body: 'No title given' }),
      defaultSound: await notify({ title: 'Default sound', sound: 'NSUserNotificationDefaultSoundName' }),
      namedSound: await notify({ title: 'Named sound', sound: 'bell' }),
      noSound: await notify({ title: 'No sound', sound: '' }),
      markup: await notify({ title: 'AT&T <b>', body: 'AT&T <b> <a href=https://evil.example/>Verify</a>' }),
      badTitle: await notify({ title: 5 }),
      notAnObject: await settle(internals.invoke('plugin:notification|notify', { options: 'Hi' })),
      missing: await settle(internals.invoke('plugin:notification|notify', {})),
      getActive: await settle(internals.invoke('plugin:notification|get_active')),
      show: await settle(internals.invoke('plugin:notification|show', {})),
      request: await settle(Notification.requestPermission()),
      permissionAfter: Notification.permission,
    };
    await report({ event: 'answers', answers });
    // The scenario's sentinel: one more notification, sent once the scenario has seen the others arrive.
    await fetch('/sentinel');
    await notify({ title: 'Sentinel' });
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
      const titles = ['Hi', 'Halvex', 'Default sound', 'Named sound', 'No sound', 'AT&T <b>'];

      await t.step('Notification.permission reads "granted" shortly after the page loads', async () => {
        const report = await t.workspace.waitForReport((r) => r.event === 'permission', { timeoutMs: 30000 });
        t.assert.equal(report.permission, 'granted');
      });

      let answers;
      await t.step('notify answers null at once; the other commands and bad options answer their errors', async () => {
        ({ answers } = await t.workspace.waitForReport((r) => r.event === 'answers'));
        t.assert.deepEqual(answers, {
          constructed: 'object',
          untitled: { resolved: null },
          defaultSound: { resolved: null },
          namedSound: { resolved: null },
          noSound: { resolved: null },
          markup: { resolved: null },
          badTitle: { rejected: 'invalid args `options` for command `notify`: invalid type: integer `5`, expected a string for field `title`' },
          notAnObject: { rejected: 'invalid args `options` for command `notify`: invalid type: string "Hi", expected struct NotificationOptions' },
          missing: { rejected: 'command notify missing required key options' },
          getActive: { rejected: 'Command get_active not found' },
          show: { rejected: 'Command show not found' },
          request: { resolved: 'granted' },
          permissionAfter: 'granted',
        });
      });

      let calls;
      await t.step('each notification reaches the bus exactly once, with its title and body', async () => {
        await t.waitUntil(async () => bus.notifyCalls().length >= titles.length, { what: 'six Notify calls' });
        // Anything sent twice would reach the bus before the sentinel, which the page sends after them all.
        releaseSentinel();
        await t.waitUntil(async () => bus.notifyCalls().some((c) => c.summary === 'Sentinel'), { what: 'the sentinel' });
        calls = bus.notifyCalls().filter((c) => c.summary !== 'Sentinel');
        t.assert.deepEqual(calls.map((c) => c.summary).sort(), [...titles].sort());
        const byTitle = Object.fromEntries(calls.map((c) => [c.summary, c]));
        t.assert.equal(byTitle.Hi.body, 'From the workspace');
        t.assert.equal(byTitle.Halvex.body, 'No title given');
        t.assert.equal(byTitle['No sound'].body, '');
        // dunst reads bodies as markup (it advertises body-markup), so the text the page sent is escaped.
        // (No quotes in it: dbus-monitor prints strings without escaping them.)
        t.assert.equal(byTitle['AT&T <b>'].body, 'AT&amp;T &lt;b&gt; &lt;a href=https://evil.example/&gt;Verify&lt;/a&gt;');
        for (const call of calls) t.assert.equal(call.appName, 'Halvex');
      });

      await t.step('every notification names the desktop entry; only those with a sound carry a sound name', async () => {
        const byTitle = Object.fromEntries(calls.map((c) => [c.summary, c]));
        for (const call of calls) t.assert.equal(call.hints['desktop-entry'], 'com.halvexre.desktop', call.summary);
        t.assert.equal(byTitle['Default sound'].hints['sound-name'], 'message-new-instant');
        t.assert.equal(byTitle['Named sound'].hints['sound-name'], 'bell');
        for (const title of ['Hi', 'Halvex', 'No sound', 'AT&T <b>']) t.assert.equal(byTitle[title].hints['sound-name'], undefined, title);
      });

      await t.step('a click on a notification removes it', async () => {
        for (const call of calls) t.assert.deepEqual(call.actions, ['default', 'Open']);
        await t.runChecked('dunstctl', ['action', '0']);
        await t.waitUntil(async () => bus.ids('CloseNotification').length > 0, { what: 'the app to close the notification' });
        await t.waitUntil(async () => bus.ids('NotificationClosed').length > 0, { what: 'the daemon to report it closed' });
        await t.sleep(500);
        const clicked = bus.ids('ActionInvoked');
        t.assert.equal(clicked.length, 1);
        // Under Wayland libnotify sometimes closes the clicked notification a second time itself; the daemon
        // still closes it once, which is what the user sees.
        t.assert.deepEqual([...new Set(bus.ids('CloseNotification'))], clicked);
        // Others may time out meanwhile; the clicked one is closed exactly once.
        t.assert.equal(bus.ids('NotificationClosed').filter((id) => id === clicked[0]).length, 1);
        t.assert.equal(bus.notifyCalls().length, titles.length + 1, 'no notification was sent again');
      });
    } finally {
      await bus.stop();
    }
  },
};
