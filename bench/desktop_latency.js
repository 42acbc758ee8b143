'use strict';
// Latency of the two desktop services as the user meets them, as medians over repeated runs:
// - from the page's `new Notification()` to the Notify call on the session bus (seen by dbus-monitor);
// - from a click on a mail-connect link to the start of the default browser (a stand-in registered through
//   mimeapps.list that logs the time it started).
// Both ends read the same wall clock. For scale, the same browser start is also timed from `gio open`, which
// pays for a process start but nothing of the page or the shell. Run as a scenario of the end-to-end harness:
//   node tests/e2e/run.js --app build/<dir>/src/app/halvex --cert build/<dir>/cert.pem \
//        --service-host 127.0.0.1:<port> bench/desktop_latency.js
const { page } = require('../tests/e2e/lib/workspace');
const { NotificationBus } = require('../tests/e2e/lib/bus_monitor');
const { installFakeBrowser } = require('../tests/e2e/lib/fake_browser');

const notifications = 30;
const clicks = 15;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

module.exports = {
  pages: {},

  async run(t) {
    const connect = `${t.origin}/api/mail/connect/bench`;
    t.workspace.route('/app', page('Bench', `<a target="_blank" href="${connect}"
      style="position: fixed; inset: 0; display: block">connect</a>`, `
      addEventListener('click', (e) => report({ event: 'click', at: performance.timeOrigin + e.timeStamp }));
      (async () => {
        while (Notification.permission !== 'granted') await new Promise((r) => setTimeout(r, 10));
        for (let i = 0; i < ${notifications}; i++) {
          const at = performance.timeOrigin + performance.now();
          new Notification('bench ' + i, { body: 'latency' });
          await report({ event: 'notification', title: 'bench ' + i, at });
          await new Promise((r) => setTimeout(r, 150));
        }
        await report({ event: 'notified' });
      })();`));

    const bus = await new NotificationBus(t.desktopEnv).start();
    const home = t.makeHome();
    const browser = installFakeBrowser(home);
    try {
      const app = t.launch(home);
      const id = await app.window();

      await t.step(`page notification -> Notify on the bus, median of ${notifications}`, async () => {
        await t.workspace.waitForReport((r) => r.event === 'notified', { timeoutMs: 120000 });
        await t.waitUntil(async () => bus.notifyCalls().length >= notifications, { what: 'every Notify' });
        const times = Object.fromEntries(bus.notifyCalls().map((call) => [call.summary, call.time]));
        const latencies = t.workspace.reportsMatching((r) => r.event === 'notification').map((r) => times[r.title] - r.at);
        t.assert.equal(latencies.filter((l) => Number.isFinite(l)).length, notifications);
        console.log(`notification: median ${median(latencies).toFixed(1)} ms, min ${Math.min(...latencies).toFixed(1)} ms, max ${Math.max(...latencies).toFixed(1)} ms`);
      });

      await t.step(`link click -> browser process start, median of ${clicks}`, async () => {
        const latencies = [];
        for (let i = 0; i < clicks; i++) {
          const since = Date.now();
          await app.xdotool(['mousemove', '--window', id, '600', '400', 'click', '1']);
          const click = await t.workspace.waitForReport((r) => r.event === 'click', { since });
          await t.waitUntil(async () => browser.launches().length > i, { what: 'the browser start' });
          latencies.push(Number(browser.launches()[i].at / 1000n) / 1000 - click.at);
          await t.sleep(200);
        }
        t.assert.equal(browser.launches().length, clicks);
        console.log(`link click: median ${median(latencies).toFixed(1)} ms, min ${Math.min(...latencies).toFixed(1)} ms, max ${Math.max(...latencies).toFixed(1)} ms`);

        const floor = [];
        const env = { ...app.env };
        for (let i = 0; i < clicks; i++) {
          const before = browser.launches().length;
          const started = Date.now();
          await t.runChecked('gio', ['open', connect], { env });
          await t.waitUntil(async () => browser.launches().length > before, { what: 'the browser start from gio' });
          floor.push(Number(browser.launches()[before].at / 1000000n) - started);
          await t.sleep(200);
        }
        console.log(`gio open (floor): median ${median(floor).toFixed(1)} ms`);
      });
    } finally {
      await bus.stop();
    }
  },
};
