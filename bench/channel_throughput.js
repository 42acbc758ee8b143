'use strict';
// 10 MiB into the page: through a channel (the "bench" service of bench/channel_app streams the bytes,
// the page library's Channel receives them; every message of 1 KiB or more is parked and fetched by the
// page over the "ipc" scheme), against a plain fetch of the same bytes from the workspace. The channel
// runs with the whole payload as one message and cut into 1 MiB and 64 KiB messages. Each round runs
// every kind once, in turns; the figures are medians over the rounds, in MB/s (10^6 bytes).
// Run against the benchmark build of the application:
//   node tests/e2e/run.js --app build/<dir>/bench/halvex_channel_bench --cert build/<dir>/cert.pem \
//        --service-host 127.0.0.1:<port> bench/channel_throughput.js
const { page } = require('../tests/e2e/lib/workspace');

const size = 10 << 20;
const rounds = 7;
const chunks = [size, 1 << 20, 64 << 10];
// Byte i is i modulo 256, on both paths, so the page can check what arrived.
const blob = Buffer.alloc(size);
for (let i = 0; i < size; i++) blob[i] = i & 255;

const measure = `
  const size = ${size};
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  };
  const check = (buffer, offset) => {
    const view = new Uint8Array(buffer);
    for (const i of [0, 1, view.length >> 1, view.length - 1]) {
      if (view[i] !== ((offset + i) & 255)) throw new Error('byte ' + (offset + i) + ' is wrong');
    }
  };
  async function viaFetch() {
    const started = performance.now();
    const buffer = await (await fetch('/blob', { cache: 'no-store' })).arrayBuffer();
    const ms = performance.now() - started;
    if (buffer.byteLength !== size) throw new Error('fetch: ' + buffer.byteLength + ' bytes');
    check(buffer, 0);
    return ms;
  }
  async function viaChannel(chunk) {
    const { Channel, invoke } = window.__BRIDGE__.core;
    let received = 0;
    let done;
    const all = new Promise((resolve) => (done = resolve));
    const started = performance.now();
    const channel = new Channel((message) => {
      check(message, received);
      received += message.byteLength;
      if (received === size) done();
    });
    await invoke('plugin:bench|stream', { size, chunk, onEvent: channel });
    await all;
    return performance.now() - started;
  }
`;

module.exports = {
  pages: {
    '/app': page('Bench', '', `${measure}
      (async () => {
        try {
          const kinds = [['fetch', viaFetch], ...${JSON.stringify(chunks)}.map((chunk) =>
            ['channel ' + (chunk >> 10) + ' KiB', () => viaChannel(chunk)])];
          for (const [, run] of kinds) await run();
          const times = Object.fromEntries(kinds.map(([name]) => [name, []]));
          for (let round = 0; round < ${rounds}; round++) {
            const order = round % 2 ? [...kinds].reverse() : kinds;
            for (const [name, run] of order) times[name].push(await run());
          }
          const rates = Object.fromEntries(Object.entries(times).map(([name, list]) =>
            [name, { mbps: size / 1e6 / (median(list) / 1000), ms: list.map((ms) => Math.round(ms)) }]));
          await report({ event: 'rates', rates });
        } catch (error) {
          await report({ event: 'rates', error: String(error) });
        }
      })();`),
    '/blob': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': size,
        'Cache-Control': 'no-store' });
      res.end(blob);
    },
  },

  async run(t) {
    const app = t.launch();
    await app.window();
    await t.step('10 MiB into the page: channel against a plain fetch', async () => {
      const r = await t.workspace.waitForReport((x) => x.event === 'rates', { timeoutMs: 300000 });
      t.assert.equal(r.error, undefined);
      const fetchRate = r.rates.fetch.mbps;
      for (const [name, { mbps, ms }] of Object.entries(r.rates)) {
        console.log(`${name}: ${mbps.toFixed(0)} MB/s (${(mbps / fetchRate).toFixed(2)} of fetch; ` +
          `ms per round: ${ms.join(' ')})`);
      }
    });
  },
};
