'use strict';
// Page-level round trips per second over each transport, each against a floor measured in the same run:
// a request the native side answers at once with no parsing, policy or dispatch (an OPTIONS request on
// the scheme; a one-byte undecodable message on the message handler, answered by the console.error
// script). Run as a scenario of the end-to-end harness:
//   node tests/e2e/run.js --app build/<dir>/src/app/halvex --cert build/<dir>/e2e/cert.pem \
//        --service-host 127.0.0.1:<port> bench/ipc_roundtrip.js
const { page } = require('../tests/e2e/lib/workspace');

const calls = 2000;
const rounds = 3;
const measure = `
  async function rate(n, once) {
    for (let i = 0; i < 50; i++) await once();
    const started = performance.now();
    for (let i = 0; i < n; i++) await once();
    return Math.round(n / ((performance.now() - started) / 1000));
  }
  // Alternates floor and full runs and keeps the best of each, so a burst of load elsewhere on the machine
  // does not decide the ratio.
  async function compare(floorOnce, fullOnce) {
    let floor = 0, full = 0;
    for (let round = 0; round < ${rounds}; round++) {
      floor = Math.max(floor, await rate(${calls}, floorOnce));
      full = Math.max(full, await rate(${calls}, fullOnce));
    }
    return { floor, full };
  }
  const internals = window.__BRIDGE_INTERNALS__;
  const call = () => internals.invoke('plugin:notification|is_permission_granted').catch(() => {});
`;

module.exports = {
  pages: {
    '/app': page('Bench', '', `${measure}
      (async () => {
        const { floor, full } = await compare(() => fetch('ipc://localhost/x', { method: 'OPTIONS' }), call);
        // The same POST as a call (headers, body, a body read), refused at its content type: the transport
        // with the page's own request work, but no parsing past one header, no policy and no dispatch.
        const headers = { 'Content-Type': '?', 'Bridge-Callback': '1', 'Bridge-Error': '2', 'Bridge-Invoke-Key': 'k' };
        const post = () => fetch('ipc://localhost/plugin%3Anotification%7Cis_permission_granted',
          { method: 'POST', headers, body: '{}' }).then((r) => r.text());
        const same = await compare(post, call);
        await report({ event: 'scheme', floor, full, postFloor: same.floor, postFull: same.full });
        location.href = '/csp';
      })();`),
    '/csp': (req, res) => {
      res.writeHead(200, {
        'Content-Type': 'text/html; charset=utf-8',
        'Content-Security-Policy': "default-src 'self' 'unsafe-inline'; connect-src 'self'",
      });
      res.end(page('Bench', '', `${measure}
        (async () => {
          await call(); await call();  // the first calls switch this page to the message handler
          let answered = null;
          const originalError = console.error;
          console.error = (...args) => (answered ? answered() : originalError(...args));
          const floorOnce = () => new Promise((resolve) => { answered = resolve; window.ipc.postMessage('x'); });
          const fullOnce = () => { answered = null; return call(); };
          const { floor, full } = await compare(floorOnce, fullOnce);
          await report({ event: 'message', floor, full });
        })();`));
    },
  },

  async run(t) {
    const app = t.launch();
    await app.window();
    for (const transport of ['scheme', 'message']) {
      await t.step(`${transport}: round trips per second against the floor`, async () => {
        const r = await t.workspace.waitForReport((x) => x.event === transport, { timeoutMs: 300000 });
        console.log(`${transport}: full ${r.full}/s, floor ${r.floor}/s, ratio ${(r.full / r.floor).toFixed(3)}`);
        if (r.postFloor) {
          console.log(`${transport} (POST floor): full ${r.postFull}/s, floor ${r.postFloor}/s, ratio ${(r.postFull / r.postFloor).toFixed(3)}`);
        }
      });
    }
  },
};
