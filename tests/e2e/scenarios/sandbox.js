'use strict';
// The page's content process runs in WebKit's bubblewrap sandbox: in a mount namespace of its own, where the
// user's home and its ~/.ssh are not there, while the page loads and its calls are answered. Where
// bubblewrap cannot start, the app says so in one line on standard error and shows the page unconfined:
// never a window without its page.
//
// The failure is made the way a system that denies namespaces makes it: /usr/bin/bwrap (the path WebKit
// has compiled in) fails with bubblewrap's own complaint. A bind mount over it in a private mount
// namespace of the app's own does that without touching the machine's file, which needs root.
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');

const kFallbackLine = /^\[halvex\] the web content sandbox cannot start \((.+)\); pages run unconfined$/;
const kDenied =
  'bwrap: No permissions to create a new namespace, likely because the kernel does not allow non-privileged user namespaces.';

function mountNamespace(pid) {
  return fs.readlinkSync(`/proc/${pid}/ns/mnt`);
}

// What the process `pid` sees at `file` (an absolute path), through its own root.
function visibleTo(pid, file) {
  return fs.existsSync(`/proc/${pid}/root${file}`);
}

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      '<p>Workspace</p>',
      `(async () => {
         let answer;
         try {
           answer = { resolved: await window.__BRIDGE_INTERNALS__.invoke('plugin:notification|is_permission_granted') };
         } catch (error) {
           answer = { rejected: String(error) };
         }
         report({ event: 'load', answer });
       })();`,
    ),
  },

  async run(t) {
    const home = t.makeHome();
    const planted = path.join(home, 'planted-secret.txt');
    const key = path.join(home, '.ssh', 'id_ed25519');
    fs.writeFileSync(planted, 'not for the page\n');
    fs.mkdirSync(path.dirname(key), { mode: 0o700 });
    fs.writeFileSync(key, 'private key\n', { mode: 0o600 });

    const app = t.launch(home);
    await app.window();
    const load = await t.workspace.waitForReport((r) => r.event === 'load');
    const web = await t.waitUntil(() => app.webProcessPid(), { what: 'the WebKit web process' });

    await t.step('the page loads and its call is answered from inside the sandbox', async () => {
      t.assert.deepEqual(load.answer, { resolved: true });
      t.assert.equal(app.stderr.match(/sandbox/), null, app.stderr);
    });

    await t.step('the web process runs in a mount namespace other than the app\'s', async () => {
      t.assert.notEqual(mountNamespace(web), mountNamespace(app.pid));
    });

    await t.step('a file in the home and ~/.ssh are not there for the web process', async () => {
      // The same look through the app's own root finds both, so an absent file means a confined view.
      t.assert.ok(visibleTo(app.pid, planted) && visibleTo(app.pid, key));
      t.assert.equal(visibleTo(web, planted), false);
      t.assert.equal(visibleTo(web, key), false);
      t.assert.equal(visibleTo(web, path.dirname(key)), false);
    });
    await app.stop();

    await t.step('where bubblewrap cannot start: one line, and the window shows its page unconfined', async () => {
      if (process.getuid() !== 0) t.assert.fail('hiding /usr/bin/bwrap takes a mount namespace: run this as root');
      const failing = path.join(t.work, 'bwrap-denied');
      fs.writeFileSync(failing, `#!/bin/sh\necho '${kDenied}' >&2\nexit 1\n`, { mode: 0o755 });
      const since = Date.now();
      const denied = t.launchBinary(app.binary, t.makeHome('denied'), {
        wrapper: ['unshare', '--mount', '--propagation', 'private', '/bin/sh', '-c',
          'mount --bind "$0" /usr/bin/bwrap && exec "$@"', failing],
      });
      await denied.window();
      const reload = await t.workspace.waitForReport((r) => r.event === 'load', { since });
      t.assert.deepEqual(reload.answer, { resolved: true });
      const unconfined = await t.waitUntil(() => denied.webProcessPid(), { what: 'the WebKit web process' });
      t.assert.equal(mountNamespace(unconfined), mountNamespace(denied.pid));
      const lines = denied.stderr.split('\n').filter((line) => line.includes('sandbox'));
      t.assert.equal(lines.length, 1, denied.stderr);
      t.assert.equal(kFallbackLine.exec(lines[0])?.[1], kDenied, lines[0]);
      t.assert.ok(!denied.child.exitCode && !denied.child.signalCode, 'the app is still running');
      await denied.stop();
    });
  },
};
