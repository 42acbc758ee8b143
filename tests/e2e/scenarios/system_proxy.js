'use strict';
// The updater reaches the feed wherever the web view reaches the workspace: behind a proxy set in the
// desktop's settings, as an office network has one. The workspace answers only requests that come through
// a CONNECT proxy on the loopback interface. Two apps run at once, each with its own desktop proxy settings
// (GNOME's, kept by GSettings' keyfile backend in the app's own config folder):
//   office   its settings name the running proxy: the web view loads /app through it, and the update check
//            reaches the feed and the archive through it (the archive does not match its signature, which
//            ends the cycle with a line of its own)
//   stopped  its settings name a proxy that is no longer running: the check fails with one line naming it
// The first check comes 15 s after start, for real; both apps wait for it together.
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { bundleCopy } = require('../lib/app');
const { page } = require('../lib/workspace');
const { ConnectProxy } = require('../lib/connect_proxy');
const { requestingProcess } = require('../lib/peer_process');

const kAvailable = /^\[halvex updater\] 999\.0\.0 available \(running [^)]+\)$/;
const kVerificationFailed = '[halvex updater] The signature verification failed';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this scenario through ctest (tests/CMakeLists.txt)`);
  return value;
}

const office = new ConnectProxy();
const release = { manifest: '', archive: null };
// Requests that reached the workspace without a tunnel of the office proxy: there must be none.
const direct = [];
let officeApp = null;

// Serves `body()` only through the office proxy, noting each request in the log of its tunnel.
function throughProxy(contentType, body) {
  return (req, res) => {
    const tunnel = office.tunnelOf(req);
    if (!tunnel) {
      direct.push(req.url);
      res.writeHead(403);
      res.end();
      return;
    }
    // The client end of the tunnel belongs to the process that opened it: the app's own process for the
    // updater, a WebKit process for the web view.
    if (tunnel.opener === undefined && officeApp) {
      tunnel.opener = requestingProcess({ socket: tunnel.client }, [officeApp.pid]) === officeApp.pid ? 'app' : 'other';
    }
    tunnel.requests.push({ path: new URL(req.url, 'https://workspace').pathname, userAgent: req.headers['user-agent'] });
    res.writeHead(200, { 'Content-Type': contentType, 'Cache-Control': 'no-store' });
    res.end(body());
  };
}

// The GNOME proxy settings of one app: every URL, loopback included, through http://127.0.0.1:port.
function proxySettings(home, port) {
  const dir = path.join(home, 'config', 'glib-2.0', 'settings');
  fs.mkdirSync(dir, { recursive: true });
  const server = `host='127.0.0.1'\nport=${port}\n`;
  fs.writeFileSync(path.join(dir, 'keyfile'),
    `[system/proxy]\nmode='manual'\nignore-hosts=@as []\n\n[system/proxy/http]\n${server}\n[system/proxy/https]\n${server}`);
  return { XDG_CURRENT_DESKTOP: 'GNOME', GSETTINGS_BACKEND: 'keyfile' };
}

const updaterLines = (app) => app.stderr.split('\n').filter((line) => line.includes('[halvex updater]'));

module.exports = {
  pages: {
    '/app': throughProxy('text/html; charset=utf-8', () => page('Workspace', 'workspace')),
    '/downloads/latest.json': throughProxy('application/json', () => release.manifest),
    '/downloads/Halvex-999.0.0.tar.gz': throughProxy('application/gzip', () => release.archive),
  },

  async run(t) {
    await office.listen();
    const stopped = await new ConnectProxy().listen();
    await stopped.stop();

    await t.step('a release whose archive does not match its minisign signature', async () => {
      const file = path.join(t.work, 'Halvex-999.0.0.tar.gz');
      fs.writeFileSync(file, crypto.randomBytes(4096));
      await t.runChecked('minisign', ['-S', '-s', setting('HALVEX_E2E_SECRET_KEY'), '-m', file, '-x', `${file}.sig`,
        '-t', 'timestamp:0\tfile:Halvex-999.0.0.tar.gz'], { timeoutMs: 60000 });
      release.manifest = JSON.stringify({
        version: '999.0.0',
        url: `${t.origin}/downloads/Halvex-999.0.0.tar.gz`,
        signature: Buffer.from(fs.readFileSync(`${file}.sig`, 'utf8')).toString('base64'),
      });
      release.archive = fs.readFileSync(file);
      release.archive[0] ^= 0x01;
    });

    // Each app runs from a folder of its own: one process per bundle checks for updates (the bundle lock).
    const start = (name, port) => {
      const executable = bundleCopy(setting('HALVEX_E2E_APP'), path.join(t.work, `${name}-bundle`));
      const home = t.makeHome(name);
      // Two apps run at once, each with its own proxy settings: one process per user would hand the second
      // over to the first.
      return t.launchBinary(executable, home,
        { env: { ...proxySettings(home, port), HALVEX_MULTIPLE_INSTANCES: '1' } });
    };
    officeApp = start('office', office.port);
    const stoppedApp = start('stopped', stopped.port);

    await t.step('the web view loads /app through the proxy of the desktop settings', async () => {
      await officeApp.window({ timeoutMs: 60000 });
      await t.waitUntil(() => office.tunnels.some((tunnel) => tunnel.requests.some((r) => r.path === '/app')),
        { timeoutMs: 30000, what: '/app through the proxy' });
      const tunnel = office.tunnels.find((candidate) => candidate.requests.some((r) => r.path === '/app'));
      t.assert.equal(tunnel.target, new URL(t.origin).host);
      t.assert.equal(tunnel.opener, 'other', 'the web view, not the app process, opened the tunnel of /app');
      await stoppedApp.window({ timeoutMs: 60000 });
    });

    await t.step('the update check reaches the feed and the archive through the same proxy', async () => {
      await t.waitUntil(() => updaterLines(officeApp).length >= 2, { timeoutMs: 60000, what: 'the cycle to end' });
      const lines = updaterLines(officeApp);
      t.assert.equal(lines.length, 2, lines.join('\n'));
      t.assert.match(lines[0], kAvailable);
      t.assert.equal(lines[1], kVerificationFailed);
      const updater = office.tunnels.filter((tunnel) => tunnel.opener === 'app');
      const fetched = updater.flatMap((tunnel) => tunnel.requests.map((r) => r.path));
      t.assert.deepEqual(fetched, ['/downloads/latest.json', '/downloads/Halvex-999.0.0.tar.gz']);
      for (const tunnel of updater) {
        t.assert.equal(tunnel.target, new URL(t.origin).host);
        for (const request of tunnel.requests) t.assert.match(request.userAgent, /^halvex-updater\//);
      }
    });

    await t.step('with its proxy stopped, the check fails with one line that names the proxy', async () => {
      await t.waitUntil(() => updaterLines(stoppedApp).length >= 1, { timeoutMs: 60000, what: 'the failure line' });
      const prefix = `[halvex updater] could not reach the update server through the proxy http://127.0.0.1:${stopped.port}: `;
      const lines = updaterLines(stoppedApp);
      t.assert.equal(lines.length, 1, lines.join('\n'));
      t.assert.ok(lines[0].startsWith(prefix), lines[0]);
    });

    await t.step('nothing reached the workspace around the proxy', async () => {
      t.assert.deepEqual(direct, []);
      t.assert.deepEqual(updaterLines(officeApp).length, 2);
      await office.stop();
    });
  },
};
