'use strict';
// Page calls end to end: both transports, the globals and their protection, raw requests to the "ipc"
// scheme, the invoke-key drop and the built-in capability policy as the page meets it.
const { page } = require('../lib/workspace');

// A call that passed the access check and reached the notification service's handler, which grants at once.
function passedTheGate(t, outcome) {
  t.assert.deepEqual(outcome, { resolved: true });
}

// Runs in the page: settles `promise` or reports that it stayed pending for `ms`. Calls that must settle get
// a deadline far beyond any answer; only the "never settles" cases pass a short one.
const helpers = `
  const internals = window.__BRIDGE_INTERNALS__;
  const warnings = [];
  const errors = [];
  const originalWarn = console.warn.bind(console);
  const originalError = console.error.bind(console);
  console.warn = (...args) => { warnings.push(String(args[0])); originalWarn(...args); };
  console.error = (...args) => { errors.push(String(args[0])); originalError(...args); };
  function settle(promise, ms = 60000) {
    return Promise.race([
      promise.then((value) => ({ resolved: value }), (error) => ({ rejected: error })),
      new Promise((resolve) => setTimeout(() => resolve({ pending: true }), ms)),
    ]);
  }
  function bytes(value) { return value instanceof ArrayBuffer ? Array.from(new Uint8Array(value)) : value; }
  async function raw(headers, { method = 'POST', path = 'plugin%3Anotification%7Cis_permission_granted', body = '{}' } = {}) {
    const response = await fetch('ipc://localhost/' + path, { method, headers, body: method === 'GET' ? undefined : body });
    return { status: response.status, text: await response.text(), bridge: response.headers.get('Bridge-Response') };
  }
`;

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      '<iframe id="frame" src="/frame"></iframe>',
      `${helpers}
      (async () => {
        await report({ event: 'globals',
          isBridge: window.isBridge,
          internals: typeof internals,
          members: ['postMessage', 'metadata', '__BRIDGE_PATTERN__', 'ipc', 'convertFileSrc', 'transformCallback',
                    'unregisterCallback', 'runCallback', 'callbacks', 'invoke'].filter((m) => m in internals),
          label: internals.metadata.currentWindow.label + '/' + internals.metadata.currentWebview.label,
          path: internals.plugins.path,
          notification: typeof Notification.requestPermission,
          eventInternals: typeof window.__BRIDGE_EVENT_PLUGIN_INTERNALS__,
        });
        window.isBridge = false;
        window.__BRIDGE_INTERNALS__ = {};
        window.ipc = null;
        try { Notification.permission = 'granted'; } catch (e) { var readonly = e.message; }
        await report({ event: 'replaced', isBridge: window.isBridge, same: window.__BRIDGE_INTERNALS__ === internals,
                       ipc: typeof window.ipc, readonly });

        const results = {};
        const calls = {
          allowed: ['plugin:notification|is_permission_granted', {}],
          bytes: ['plugin:notification|is_permission_granted', new Uint8Array([1, 2]).buffer],
          listen: ['plugin:event|listen', { event: 'x', target: { kind: 'Any' }, handler: 1 }],
          updater: ['plugin:updater|check', {}],
          dialog: ['plugin:dialog|message', { message: 'm' }],
          unknownService: ['plugin:nope|x', {}],
          appCommand: ['app_command', {}],
        };
        for (const [name, [cmd, args]] of Object.entries(calls)) results[name] = await settle(internals.invoke(cmd, args));
        results.confirm = await settle(window.confirm('sure?'));
        results.print = await settle(window.print());
        await report({ event: 'scheme-calls', results, warnings });

        const key = 'x'.repeat(20);
        const good = { 'Content-Type': 'application/json', 'Bridge-Invoke-Key': key, 'Bridge-Callback': '1', 'Bridge-Error': '2' };
        const without = (name) => Object.fromEntries(Object.entries(good).filter(([k]) => k !== name));
        const rawResults = {
          noKey: await raw(without('Bridge-Invoke-Key')),
          noCallback: await raw(without('Bridge-Callback')),
          bigCallback: await raw({ ...good, 'Bridge-Callback': '4294967296' }),
          textError: await raw({ ...good, 'Bridge-Error': 'two' }),
          badType: await raw({ ...without('Bridge-Invoke-Key'), 'Content-Type': 'nonsense' }),
          otherType: await raw({ ...good, 'Content-Type': 'text/xml' }),
          badJson: await raw(good, { body: '{"a":' }),
          put: await raw(good, { method: 'PUT' }),
        };
        const wrongKey = await settle(fetch('ipc://localhost/plugin%3Anotification%7Cis_permission_granted',
          { method: 'POST', headers: { ...good, 'Bridge-Invoke-Key': 'wrong-key-from-page!' }, body: '{}' }), 3000);
        window.ipc.postMessage(JSON.stringify({ callback: 1, error: 2, payload: {}, __BRIDGE_INVOKE_KEY__: key }));
        await new Promise((r) => setTimeout(r, 500));
        await report({ event: 'raw', rawResults, wrongKey: Object.keys(wrongKey)[0], errors });
        location.href = '/csp';
      })();`,
    ),
    '/frame': page('Frame', 'frame', `report({ event: 'frame', internals: typeof window.__BRIDGE_INTERNALS__,
      isBridge: typeof window.isBridge, ipc: typeof window.ipc });`),
    // A content-security policy that only allows this origin: fetches to ipc:// are refused, so calls must
    // take the message handler.
    '/csp': (req, res) => {
      res.writeHead(200, {
        'Content-Type': 'text/html; charset=utf-8',
        'Content-Security-Policy': "default-src 'self' 'unsafe-inline'; connect-src 'self'",
      });
      res.end(page('CSP', 'csp', `${helpers}
        (async () => {
          const first = await settle(internals.invoke('plugin:notification|is_permission_granted'));
          const second = await settle(internals.invoke('plugin:notification|is_permission_granted'));
          const bytesCall = await settle(internals.invoke('plugin:notification|is_permission_granted', new Uint8Array([1]).buffer));
          const refused = await settle(internals.invoke('plugin:event|listen', { event: 'x', target: { kind: 'Any' }, handler: 1 }));
          const wrongKey = await settle(new Promise((resolve, reject) => {
            const callback = internals.transformCallback(resolve, true);
            const error = internals.transformCallback(reject, true);
            window.ipc.postMessage(JSON.stringify({ cmd: 'plugin:notification|is_permission_granted', callback, error,
              payload: {}, __BRIDGE_INVOKE_KEY__: 'wrong-key-over-handler' }));
          }), 3000);
          await report({ event: 'csp', first, second, bytesCall, refused, wrongKey: Object.keys(wrongKey)[0], warnings });
        })();`));
    },
  },

  async run(t) {
    const app = t.launch();
    await app.window();

    await t.step('the main page has every global and the iframe has none', async () => {
      const globals = await t.workspace.waitForReport((r) => r.event === 'globals');
      t.assert.equal(globals.isBridge, true);
      t.assert.equal(globals.internals, 'object');
      t.assert.equal(globals.members.length, 10);
      t.assert.equal(globals.label, 'main/main');
      t.assert.deepEqual(globals.path, { sep: '/', delimiter: ':' });
      t.assert.equal(globals.notification, 'function');
      t.assert.equal(globals.eventInternals, 'object');
      const frame = await t.workspace.waitForReport((r) => r.event === 'frame');
      t.assert.deepEqual([frame.internals, frame.isBridge, frame.ipc], ['undefined', 'undefined', 'undefined']);
    });

    await t.step('page code cannot replace isBridge, __BRIDGE_INTERNALS__, ipc or the permission', async () => {
      const replaced = await t.workspace.waitForReport((r) => r.event === 'replaced');
      t.assert.deepEqual(replaced, { ...replaced, isBridge: true, same: true, ipc: 'object', readonly: 'Readonly property' });
    });

    let calls;
    await t.step('over the custom scheme the built-in policy allows notifications and refuses the rest', async () => {
      calls = await t.workspace.waitForReport((r) => r.event === 'scheme-calls');
      const { results } = calls;
      passedTheGate(t, results.allowed);
      passedTheGate(t, results.bytes);
      t.assert.deepEqual(results.listen, { rejected: 'Command plugin:event|listen not allowed by ACL' });
      t.assert.deepEqual(results.updater, { rejected: 'Command plugin:updater|check not allowed by ACL' });
      t.assert.deepEqual(results.dialog, { rejected: 'Command plugin:dialog|message not allowed by ACL' });
      t.assert.deepEqual(results.confirm, { rejected: 'Command plugin:dialog|message not allowed by ACL' });
      t.assert.deepEqual(results.print, { rejected: 'Command plugin:webview|print not allowed by ACL' });
      t.assert.deepEqual(results.unknownService, { rejected: 'Command plugin:nope|x not allowed by ACL' });
      t.assert.deepEqual(results.appCommand, { rejected: 'Command app_command not found' });
      t.assert.deepEqual(calls.warnings, [], 'the custom scheme worked, so there was no fallback');
    });

    await t.step('raw requests with malformed headers get the exact status and text', async () => {
      const raw = await t.workspace.waitForReport((r) => r.event === 'raw', { timeoutMs: 30000 });
      const r = raw.rawResults;
      t.assert.deepEqual(r.noKey, { status: 500, text: 'missing Bridge-Invoke-Key header', bridge: null });
      t.assert.deepEqual(r.noCallback, { status: 500, text: 'missing Bridge-Callback header', bridge: null });
      t.assert.deepEqual(r.bigCallback, { status: 500, text: 'Bridge callback header value must be a numeric string', bridge: null });
      t.assert.deepEqual(r.textError, { status: 500, text: 'Bridge error header value must be a numeric string', bridge: null });
      t.assert.deepEqual(r.badType, { status: 500, text: 'unknown content type', bridge: null });
      t.assert.deepEqual(r.otherType, { status: 500, text: 'content type text/xml is not implemented', bridge: null });
      t.assert.equal(r.badJson.status, 500);
      t.assert.match(r.badJson.text, /parse error/);
      t.assert.deepEqual(r.put, { status: 405, text: 'only POST and OPTIONS are allowed', bridge: null });
      t.assert.equal(raw.wrongKey, 'pending', 'a call with a wrong key never settles');
      t.assert.ok(raw.errors.includes('missing field `cmd`'), JSON.stringify(raw.errors));
    });

    await t.step('a wrong key is reported on standard error with the received key only', async () => {
      await t.waitUntil(async () => app.stderr.includes('wrong-key-from-page!'), { what: 'the drop line', timeoutMs: 5000 });
      const lines = app.stderr.split('\n').filter((line) => line.includes('wrong-key-from-page!'));
      t.assert.equal(lines.length, 1);
      t.assert.match(lines[0], /invoke key/);
    });

    await t.step('under a policy that blocks the scheme, calls take the message handler', async () => {
      const csp = await t.workspace.waitForReport((r) => r.event === 'csp', { timeoutMs: 30000 });
      // The fetch is refused, so anything that settles went over the message handler. Calls already in flight
      // when the first refusal arrives (the notification script's own call at load, the page's first) each
      // warn; every later call goes straight to the handler.
      t.assert.ok(csp.warnings.length >= 1 && csp.warnings.length <= 2, JSON.stringify(csp.warnings));
      for (const warning of csp.warnings) {
        t.assert.equal(warning, 'IPC custom protocol failed, Bridge will now use the postMessage interface instead');
      }
      passedTheGate(t, csp.first);
      passedTheGate(t, csp.second);
      passedTheGate(t, csp.bytesCall);
      t.assert.deepEqual(csp.refused, { rejected: 'Command plugin:event|listen not allowed by ACL' });
      t.assert.equal(csp.wrongKey, 'pending');
      t.assert.ok(app.stderr.includes('wrong-key-over-handler'));
    });
  },
};
