'use strict';
// What the bridge takes from a page: requests and posted texts over their caps are refused without being
// dispatched, messages that are not texts are ignored, the wrong-key line stays short, and a message posted
// while another page loads is credited to the page that posted it.
const http = require('node:http');
const { page } = require('../lib/workspace');

const MiB = 1024 * 1024;
const BODY_CAP = 16 * MiB;
const MESSAGE_CAP = 4 * BODY_CAP + 64 * 1024;
const NOTIFY = 'plugin:notification|is_permission_granted';

// Runs in the page: settles `promise`, or says it stayed pending.
const helpers = `
  const internals = window.__BRIDGE_INTERNALS__;
  const errors = [];
  const originalError = console.error.bind(console);
  console.error = (...args) => { errors.push(String(args[0])); originalError(...args); };
  function settle(promise, ms = 60000) {
    return Promise.race([
      promise.then((value) => ({ resolved: value }), (error) => ({ rejected: String(error) })),
      new Promise((resolve) => setTimeout(() => resolve({ pending: true }), ms)),
    ]);
  }
  function until(check) {
    return new Promise((resolve) => { const poll = () => (check() ? resolve() : setTimeout(poll, 20)); poll(); });
  }
`;

// A call that passed the access check and reached the notification service's handler, which grants at once.
function passedTheGate(t, outcome) {
  t.assert.deepEqual(outcome, { resolved: true });
}

let remoteOrigin;
let releaseHeld;

module.exports = {
  pages: {
    '/app': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(page('Workspace', 'workspace', `${helpers}
        (async () => {
          const sized = {
            overBody: await settle(internals.invoke('${NOTIFY}', new Uint8Array(${BODY_CAP + 1}))),
            atBody: await settle(internals.invoke('${NOTIFY}', new Uint8Array(${BODY_CAP}))),
            overHead: await settle(internals.invoke('${NOTIFY}', {}, { headers: { 'X-Large': 'h'.repeat(70000) } })),
          };
          await report({ event: 'sized', sized });

          window.ipc.postMessage('x'.repeat(${MESSAGE_CAP + 1}));
          // Not texts: the engine would turn the array into the text of its one element, a decodable call.
          window.ipc.postMessage([JSON.stringify({ cmd: '${NOTIFY}', callback: 1, error: 2, payload: {},
                                                    __BRIDGE_INVOKE_KEY__: 'wrong-key-in-an-array' })]);
          window.ipc.postMessage(42);
          window.ipc.postMessage({ cmd: '${NOTIFY}' });
          // Messages are handled in order: once this one's error is back, the ones before have been handled.
          window.ipc.postMessage('{}');
          await until(() => errors.includes('missing field \`cmd\`'));
          window.ipc.postMessage(JSON.stringify({ cmd: '${NOTIFY}', callback: 1, error: 2, payload: {},
                                                  __BRIDGE_INVOKE_KEY__: 'sentinel-key' + 'k'.repeat(100000) }));
          await report({ event: 'posted', errors });
          location.href = '${remoteOrigin}/remote';
        })();`));
    },
    // Another origin, where the custom scheme is blocked so that calls take the message handler.
    '/remote': (req, res) => {
      res.writeHead(200, {
        'Content-Type': 'text/html; charset=utf-8',
        'Content-Security-Policy': "default-src 'self' 'unsafe-inline'; connect-src 'self'",
      });
      res.end(page('Remote', 'remote', `${helpers}
        (async () => {
          // The notification script asked the same at load, before this call: its refusal has arrived.
          const outcome = await settle(internals.invoke('${NOTIFY}'));
          await report({ event: 'remote', outcome, permission: Notification.permission });
          // Leave for the workspace through a redirect; the workspace holds its answer, so this page stays
          // shown, and keeps calling, while the load is in progress. The engine stops this page's requests
          // while it loads the next one, so every report carries all the outcomes so far.
          const outcomes = [];
          location.href = '/redirect';
          for (;;) {
            const at = Date.now();
            outcomes.push({ at, outcome: await settle(internals.invoke('${NOTIFY}')) });
            report({ event: 'during', outcomes }).catch(() => {});
            await new Promise((resolve) => setTimeout(resolve, 100));
          }
        })();`));
    },
    // Held until the scenario lets it go, then answered with no content: the load ends and the remote page
    // stays.
    '/held': (req, res) => {
      let released = false;
      releaseHeld = () => {
        if (released) return;
        released = true;
        res.writeHead(204);
        res.end();
      };
    },
  },

  async run(t) {
    // The remote page's server hands every request to the workspace's routes and reports.
    const remote = http.createServer((req, res) => t.workspace.handle(req, res));
    await new Promise((resolve) => remote.listen(0, '127.0.0.1', resolve));
    remoteOrigin = `http://127.0.0.1:${remote.address().port}`;
    t.workspace.route('/redirect', (req, res) => {
      res.writeHead(302, { Location: `${t.origin}/held` });
      res.end();
    });

    try {
      const app = t.launch();
      await app.window();

      await t.step('a request body over 16 MiB, or a head over 64 KiB, is refused and not dispatched', async () => {
        // The first load can take long on a busy machine.
        const { sized } = await t.workspace.waitForReport((r) => r.event === 'sized', { timeoutMs: 180000 });
        t.assert.deepEqual(sized.overBody, { rejected: 'request body is larger than 16777216 bytes' });
        passedTheGate(t, sized.atBody);
        t.assert.deepEqual(sized.overHead, { rejected: 'request path and headers are larger than 65536 bytes' });
      });

      await t.step('a posted text over the cap only logs an error; messages that are not texts are ignored', async () => {
        const posted = await t.workspace.waitForReport((r) => r.event === 'posted', { timeoutMs: 60000 });
        t.assert.deepEqual(posted.errors, ['message is larger than 67174400 bytes', 'missing field `cmd`']);
        await t.waitUntil(async () => app.stderr.includes('sentinel-key'), { what: 'the drop line', timeoutMs: 10000 });
        t.assert.ok(!app.stderr.includes('wrong-key-in-an-array'), app.stderr);
      });

      await t.step('the wrong-key line shows a short escaped prefix of the key', async () => {
        const lines = app.stderr.split('\n').filter((line) => line.includes('sentinel-key'));
        t.assert.equal(lines.length, 1);
        t.assert.ok(lines[0].length < 400, `${lines[0].length} characters`);
        t.assert.match(lines[0], /received "sentinel-keyk+" \(cut, 100012 bytes in all\)$/);
      });

      await t.step('another site is refused the permission check and its Notification.permission reads "default"', async () => {
        const remote = await t.workspace.waitForReport((r) => r.event === 'remote', { timeoutMs: 30000 });
        t.assert.deepEqual(remote.outcome, { rejected: `Command ${NOTIFY} not allowed by ACL` });
        t.assert.equal(remote.permission, 'default');
      });

      await t.step('while the next page loads, calls are the shown page\'s and it stays remote', async () => {
        const first = await t.workspace.waitForReport((r) => r.event === 'remote', { timeoutMs: 30000 });
        t.assert.deepEqual(first.outcome, { rejected: `Command ${NOTIFY} not allowed by ACL` });
        await t.waitUntil(async () => releaseHeld, { what: 'the held workspace request', timeoutMs: 20000 });
        // The redirect has been followed: calls made from now on are made during the workspace's load.
        const heldAt = t.workspace.requests.find((r) => r.path === '/held').time;
        await t.sleep(2000);
        releaseHeld();
        const madeDuring = (r) => r.outcomes.filter((o) => o.at > heldAt);
        const during = await t.workspace.waitForReport((r) => r.event === 'during' && madeDuring(r).length >= 3,
          { what: 'three calls made during the load', timeoutMs: 30000 });
        for (const { at, outcome } of during.outcomes) {
          t.assert.deepEqual(outcome, { rejected: `Command ${NOTIFY} not allowed by ACL` }, `the call at ${at - heldAt} ms`);
        }
      });
    } finally {
      if (releaseHeld) releaseHeld();
      remote.closeAllConnections();
      await new Promise((resolve) => remote.close(resolve));
    }
  },
};
