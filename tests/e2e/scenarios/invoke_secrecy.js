'use strict';
// The invoke key stays secret from page code. A page wraps every built-in and host method the transport
// could use while it sends a call, makes ordinary calls over the custom scheme and then over the message
// handler, keeps everything its wrappers were handed, and tries each text found in it as the key. The
// native side must accept none of them, and must drop and log each one exactly once.
const { page } = require('../lib/workspace');
const { keySpySource } = require('../../../src/ipc/scripts/node_tests/key_spy');

const permissionCommand = 'plugin:notification|is_permission_granted';

// Runs in the page. `send(key)` settles only if the native side took the key; texts that cannot be a
// header value are not tried, so every attempt reaches the key check.
const helpers = `
  const spy = ${keySpySource};
  const internals = window.__BRIDGE_INTERNALS__;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  function settle(promise, ms = 60000) {
    return Promise.race([
      promise.then((value) => ({ resolved: value instanceof ArrayBuffer ? 'bytes' : value }),
                   (error) => ({ rejected: error })),
      sleep(ms).then(() => ({ pending: true })),
    ]);
  }
  async function ordinaryCalls() {
    const calls = {
      json: ['${permissionCommand}',
             { text: 'x', list: [1, 2], map: new Map([['k', 'v']]), bytes: new Uint8Array([1]) }],
      buffer: ['${permissionCommand}', new Uint8Array([1, 2]).buffer],
      array: ['${permissionCommand}', [3, 4]],
      headers: ['${permissionCommand}', {}, { headers: { 'X-Extra': 'e', 'Bridge-Invoke-Key': 'from-page' } }],
      refused: ['plugin:event|listen', { event: 'x', target: { kind: 'Any' }, handler: 1 }],
      channel: ['plugin:__BRIDGE_CHANNEL__|fetch', null, { headers: { 'Bridge-Channel-Id': '4000000000' } }],
    };
    const outcomes = {};
    for (const [name, [cmd, payload, options]] of Object.entries(calls)) {
      outcomes[name] = await settle(internals.invoke(cmd, payload, options));
    }
    outcomes.permission = await settle(Notification.requestPermission());
    new Notification('secrecy', { body: 'b' });
    // A value the page hands over itself: the spy must find it, or it proves nothing.
    JSON.stringify({ control: 'spy-control-value' });
    return outcomes;
  }
  async function tryKeys(texts, send) {
    const candidates = texts.filter((text) => /^[\\x21-\\x7e]{1,256}$/.test(text));
    const accepted = [];
    for (const key of candidates) send(key).then(() => accepted.push(key), () => accepted.push(key));
    // An ordinary call sent after every attempt must still be answered: the attempts do not block the way.
    // The native side answers in the order it handles calls, so once a second one sent after it is
    // answered too, an attempt it had taken would have settled already.
    const control = await settle(internals.invoke('${permissionCommand}'));
    const sentinel = await settle(internals.invoke('${permissionCommand}'));
    return { tried: candidates.length, accepted, control, sentinel, sawControl: texts.includes('spy-control-value') };
  }
`;

// Page expressions that send a call with the invoke key `key`, by each transport.
const sendWithKey = {
  scheme: `fetch('ipc://localhost/' + encodeURIComponent('${permissionCommand}'), { method: 'POST', body: '{}',
      headers: { 'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2',
                 'Bridge-Invoke-Key': key } })
    .then((response) => response.headers.get('Bridge-Response') === null ? new Promise(() => {}) : response,
          () => new Promise(() => {}))`,
  handler: `new Promise((resolve, reject) => window.ipc.postMessage(JSON.stringify({ cmd: '${permissionCommand}',
      callback: internals.transformCallback(resolve, true), error: internals.transformCallback(reject, true),
      payload: {}, __BRIDGE_INVOKE_KEY__: key })))`,
};

function secrecyPage(event, next) {
  return `${helpers}
    (async () => {
      spy.install();
      const outcomes = await ordinaryCalls();
      spy.uninstall();
      const texts = spy.texts();
      const trial = await tryKeys(texts, (key) => ${sendWithKey[event]});
      await report({ event: '${event}', outcomes, hits: spy.hits(), ...trial });
      ${next ? `location.href = '${next}';` : ''}
    })();`;
}

module.exports = {
  pages: {
    '/app': page('Workspace', 'scheme', secrecyPage('scheme', '/csp')),
    // A content-security policy that refuses fetches to ipc:, so every call takes the message handler.
    '/csp': (req, res) => {
      res.writeHead(200, {
        'Content-Type': 'text/html; charset=utf-8',
        'Content-Security-Policy': "default-src 'self' 'unsafe-inline'; connect-src 'self'",
      });
      res.end(page('CSP', 'handler', secrecyPage('handler')));
    },
  },

  async run(t) {
    const app = t.launch();
    await app.window();
    const dropLines = () => app.stderr.split('\n').filter((line) => /invoke key/.test(line)).length;

    let expectedDrops = 0;
    for (const [event, transport] of [['scheme', 'the custom scheme'], ['handler', 'the message handler']]) {
      await t.step(`over ${transport}, nothing the page's wrappers saw is accepted as the key`, async () => {
        const r = await t.workspace.waitForReport((x) => x.event === event, { timeoutMs: 180000, what: event });
        // The calls were ordinary: each was answered, the refused one by the access check.
        for (const [name, outcome] of Object.entries(r.outcomes)) {
          t.assert.ok(!outcome.pending, `${name} never settled`);
        }
        t.assert.deepEqual(r.outcomes.refused, { rejected: 'Command plugin:event|listen not allowed by ACL' });
        t.assert.deepEqual(r.outcomes.channel, { rejected: 'data not found' });
        t.assert.ok(r.sawControl, 'the wrappers caught the value the page handed over itself');
        t.assert.ok(r.tried > 10, `only ${r.tried} texts were tried`);
        t.assert.deepEqual([r.control, r.sentinel], [{ resolved: true }, { resolved: true }],
          'ordinary calls after the attempts were answered');
        t.assert.deepEqual(r.accepted, [], JSON.stringify(r.hits));
        expectedDrops += r.tried;
        await t.waitUntil(async () => dropLines() >= expectedDrops,
          { what: 'a drop line per attempt', timeoutMs: 10000 });
        t.assert.equal(dropLines(), expectedDrops);
      });
    }
  },
};
