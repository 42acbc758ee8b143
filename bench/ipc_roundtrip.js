'use strict';
// Page-level round trips per second over each transport, each against a floor measured in the same run:
// the same transport doing everything a call's transport does, with the native side answering at once
// and no policy, dispatch or page callback table behind it.
// - scheme: the POST a call makes (same URL, headers and body, the body read back), refused at its
//   content type; the bridge parses the request head and answers it.
// - message handler: a posted text of a call's length that fails to decode, answered with one evaluated
//   script (console.error).
// Floor and full runs alternate; the figures are medians over the rounds, so a burst of load elsewhere on
// the machine does not decide the ratio. Each call is also split in two with performance.now(): the
// synchronous page work up to the hand-over to the engine ("send"), and the rest until the promise settles.
// Run as a scenario of the end-to-end harness:
//   node tests/e2e/run.js --app build/<dir>/src/app/halvex --cert build/<dir>/e2e/cert.pem \
//        --service-host 127.0.0.1:<port> bench/ipc_roundtrip.js
const { page } = require('../tests/e2e/lib/workspace');

const calls = 1000;
const rounds = 7;
const measure = `
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  };
  async function rate(n, once) {
    for (let i = 0; i < 50; i++) await once();
    let send = 0;
    const started = performance.now();
    for (let i = 0; i < n; i++) {
      const t0 = performance.now();
      const pending = once();
      send += performance.now() - t0;
      await pending;
    }
    const elapsed = performance.now() - started;
    return { rate: n / (elapsed / 1000), perCallUs: (elapsed * 1000) / n, sendUs: (send * 1000) / n };
  }
  async function compare(floorOnce, fullOnce) {
    const floors = [], fulls = [], ratios = [];
    for (let round = 0; round < ${rounds}; round++) {
      const floor = await rate(${calls}, floorOnce);
      const full = await rate(${calls}, fullOnce);
      floors.push(floor); fulls.push(full); ratios.push(full.rate / floor.rate);
    }
    const pick = (list, key) => median(list.map((x) => x[key]));
    return {
      floor: Math.round(pick(floors, 'rate')), full: Math.round(pick(fulls, 'rate')), ratio: median(ratios),
      floorUs: pick(floors, 'perCallUs'), fullUs: pick(fulls, 'perCallUs'),
      floorSendUs: pick(floors, 'sendUs'), fullSendUs: pick(fulls, 'sendUs'),
      ratios: ratios.map((r) => +r.toFixed(3)),
    };
  }
  const internals = window.__BRIDGE_INTERNALS__;
  const call = () => internals.invoke('plugin:notification|is_permission_granted').catch(() => {});
`;

module.exports = {
  pages: {
    '/app': page('Bench', '', `${measure}
      (async () => {
        // What invoke.js sends for this call, with a content type the bridge refuses before parsing more.
        const headers = { 'Content-Type': '?', 'Bridge-Callback': '1234567890', 'Bridge-Error': '1234567891',
          'Bridge-Invoke-Key': 'k'.repeat(20) };
        const post = () => fetch('ipc://localhost/plugin%3Anotification%7Cis_permission_granted',
          { method: 'POST', headers, body: '{}' }).then((r) => r.text());
        await report({ event: 'scheme', ...(await compare(post, call)) });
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
          // As long as the text a call posts (its JSON with the key), but undecodable from the first byte.
          const text = 'x'.repeat(JSON.stringify({ cmd: 'plugin:notification|is_permission_granted',
            callback: 1234567890, error: 1234567891, options: { customProtocolIpcBlocked: true }, payload: {},
            __BRIDGE_INVOKE_KEY__: 'k'.repeat(20) }).length);
          const floorOnce = () => new Promise((resolve) => { answered = resolve; window.ipc.postMessage(text); });
          const fullOnce = () => { answered = null; return call(); };
          await report({ event: 'message', ...(await compare(floorOnce, fullOnce)) });
        })();`));
    },
  },

  async run(t) {
    const app = t.launch();
    await app.window();
    for (const transport of ['scheme', 'message']) {
      await t.step(`${transport}: round trips per second against the floor`, async () => {
        const r = await t.workspace.waitForReport((x) => x.event === transport, { timeoutMs: 300000 });
        const us = (x) => x.toFixed(0);
        console.log(`${transport}: full ${r.full}/s, floor ${r.floor}/s, ratio ${r.ratio.toFixed(3)} ` +
          `(median of ${r.ratios.length} alternating rounds: ${r.ratios.join(' ')})`);
        console.log(`${transport}: per call ${us(r.fullUs)} µs (page send work ${us(r.fullSendUs)} µs), ` +
          `floor ${us(r.floorUs)} µs (page send work ${us(r.floorSendUs)} µs)`);
      });
    }
  },
};
