'use strict';
// The update of a bundle that root owns, as users of the Debian package meet it: this build (1.4.0) laid out
// with `cmake --install` under /opt, every file root's, which also installs the polkit action of the
// updater's helper; the app runs as the unprivileged user nobody and updates to release 1.5.0 (the fixture
// test e2e_update_flow_release_1.5.0 builds it; update_flow.js uses the same one) through the system's
// /usr/bin/pkexec, asking a real polkitd, which a rule of this test lets authorize nobody without an agent.
// 1.5.0 proves itself and the helper drops the bundle it kept; then 1.5.0 is offered a signed 1.6.0 that
// crashes at every real start, and the helper swaps 1.5.0 back (its "roll back" request, through pkexec).
// The rule names the helper's action: without the action file that pkexec finds by the helper's path,
// pkexec would ask for the generic action and nobody would be refused.
//
// Needs: root, the run's own mount namespace (run.js gives each scenario one) and the pkexec and polkitd
// packages (scripts/setup). The system's polkit rules and actions folders, its system bus folder and /opt
// are the scenario's private copies (lib/privileged.js), with a system bus and polkitd of its own: the
// rule, the action file and the bundle never reach the machine's folders, whatever ends the run.
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { dialogWindow, shownDialogs } = require('../lib/dialogs');
const { signedRelease, crashingCopy, setting } = require('../lib/releases');
const { runChecked, stopPid } = require('../lib/run_command');
const { privateSystem, whyNoPrivateSystem } = require('../lib/privileged');
const { onTheMachine } = require('../lib/isolation');

const kAvailable = '[halvex updater] 1.5.0 available (running 1.4.0)';
const kCrashAvailable = '[halvex updater] 1.6.0 available (running 1.5.0)';
const kRolledBack = '[halvex updater] 1.6.0 did not start (signal SIGABRT); 1.5.0 is back in place';
const kAction = 'com.halvexre.desktop.update';
const kActionFile = `/usr/share/polkit-1/actions/${kAction}.policy`;
const kRuleName = '00-halvex-e2e-update.rules';
const kAsNobody = ['/usr/bin/setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups', '--'];

const release = { manifest: '', archive: null, crashManifest: '', crashArchive: null };
const requests = { feed: [], downloads: [], pages: [] };
const served = (kind, contentType, body) => (req, res) => {
  requests[kind].push({ at: Date.now(), userAgent: req.headers['user-agent'] });
  res.writeHead(200, { 'Content-Type': contentType, 'Cache-Control': 'no-store' });
  res.end(body());
};

// Path -> sha256 (or link target) of every file under `root`, and every path's owner.
function tree(root) {
  const digest = {};
  const owners = new Set();
  const walk = (dir) => {
    owners.add(`${fs.lstatSync(dir).uid}:${fs.lstatSync(dir).gid}`);
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      const rel = path.relative(root, full);
      const info = fs.lstatSync(full);
      owners.add(`${info.uid}:${info.gid}`);
      if (entry.isDirectory()) walk(full);
      else if (entry.isSymbolicLink()) digest[rel] = `link ${fs.readlinkSync(full)}`;
      else digest[rel] = crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex');
    }
  };
  walk(root);
  return { digest, owners: [...owners].sort() };
}

const updaterLines = (app) => app.stderr.split('\n').filter((line) => line.includes('[halvex updater]'));
const uidOf = (pid) => /^Uid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1];

// A folder's files as the machine sees them, outside the scenario's mounts.
const machineFiles = (folder) => {
  const seen = onTheMachine(folder);
  return fs.readdirSync(seen).map((name) => ({ name, text: fs.readFileSync(path.join(seen, name), 'utf8') }));
};

const workspacePage = page('Workspace', 'workspace');

module.exports = {
  pages: {
    '/app': (req, res) => {
      requests.pages.push(Date.now());
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(workspacePage);
    },
    // The first check finds 1.5.0; every later one the crashing 1.6.0.
    '/downloads/latest.json': served('feed', 'application/json',
      () => (requests.feed.length === 1 ? release.manifest : release.crashManifest)),
    '/downloads/Halvex-1.5.0.tar.gz': served('downloads', 'application/gzip', () => release.archive),
    '/downloads/crash/Halvex-1.6.0.tar.gz': served('downloads', 'application/gzip', () => release.crashArchive),
  },

  async run(t) {
    const why = whyNoPrivateSystem();
    if (why) {
      await t.step('runs with a private copy of the system\'s polkit folders', async () => t.assert.fail(why));
      return;
    }
    const cmake = setting('HALVEX_E2E_CMAKE');
    const nextBundle = setting('HALVEX_E2E_NEXT_BUNDLE');
    const cleanups = [];
    try {
      const system = await privateSystem(t);
      const base = fs.mkdtempSync('/opt/halvex-e2e-');
      fs.chmodSync(base, 0o755);
      const bundle = path.join(base, 'Halvex');

      await t.step('1.4.0 is laid out under /opt, root\'s, with the polkit action; 1.5.0 and a crashing 1.6.0 signed', async () => {
        await t.runChecked(cmake, ['--install', setting('HALVEX_E2E_BUILD_DIR'), '--prefix', bundle, '--component',
          'bundle', '--strip'], { timeoutMs: 120000 });
        t.assert.deepEqual(tree(bundle).owners, ['0:0']);
        const action = fs.readFileSync(kActionFile, 'utf8');
        t.assert.ok(action.includes(`<annotate key="org.freedesktop.policykit.exec.path">${bundle}/halvex-bundle-swap</annotate>`), action);
        t.assert.ok(action.includes('<message>Authentication is required to update Halvex</message>'), action);

        const good = await signedRelease(t, { bundle: nextBundle, dir: path.join(t.work, 'release'), version: '1.5.0',
          urlPath: '/downloads/Halvex-1.5.0.tar.gz' });
        release.manifest = good.manifest;
        release.archive = good.archive;
        // Its helper is 1.5.0's, as a real release's helper is its own build's.
        const crashing = path.join(t.work, 'crashing-1.6.0', 'Halvex');
        fs.mkdirSync(path.dirname(crashing));
        await crashingCopy(t, nextBundle, crashing, '1.6.0');
        const crash = await signedRelease(t, { bundle: crashing, dir: path.join(t.work, 'crash-release'),
          version: '1.6.0', urlPath: '/downloads/crash/Halvex-1.6.0.tar.gz' });
        release.crashManifest = crash.manifest;
        release.crashArchive = crash.archive;
      });

      // The bundle's path is this run's alone: it tells this run's rule and action from any other's.
      system.addRule(kRuleName, `// ${bundle}
polkit.addRule(function(action, subject) {
  if (action.id == "${kAction}" && subject.user == "nobody") return polkit.Result.YES;
});
`);
      await system.startPolkit();
      await t.step('the machine\'s own polkit folders hold neither the rule nor the action', async () => {
        t.assert.ok(fs.readFileSync(path.join(system.rulesFolder, kRuleName), 'utf8').includes(bundle));
        for (const folder of [system.rulesFolder, system.actionsFolder]) {
          const leaked = machineFiles(folder).filter((file) => file.text.includes(bundle)).map((file) => file.name);
          t.assert.deepEqual(leaked, [], folder);
        }
        t.assert.ok(!fs.readdirSync(onTheMachine('/opt')).includes(path.basename(base)), 'the bundle is not in /opt');
      });

      // nobody's own home and session bus (a session bus admits only its own user).
      fs.chmodSync(t.work, 0o711);
      const home = t.makeHome('nobody');
      await runChecked('chown', ['-R', 'nobody:nogroup', home]);
      // nobody's bus activates no services, so nobody's app runs without an accessibility bus: in this run's
      // namespaces WebKit's sandbox cannot bind that bus's socket for nobody's web process (bwrap: "Can't
      // mkdir parents"), which a user's own session does not meet, and this scenario reads no dialog through
      // it.
      const busConfig = path.join(t.work, 'nobody-session.conf');
      fs.writeFileSync(busConfig, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
`, { mode: 0o644 });
      const busEnv = { ...t.desktopEnv, HOME: home };
      for (const name of ['XDG_RUNTIME_DIR', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_STATE_HOME']) {
        delete busEnv[name];
      }
      const busOut = await runChecked(kAsNobody[0], [...kAsNobody.slice(1), 'dbus-daemon', `--config-file=${busConfig}`,
        '--fork', '--print-address=1', '--print-pid=1'], { env: busEnv });
      const [busAddress, busPid] = busOut.trim().split('\n');
      cleanups.push(() => stopPid(Number(busPid)));

      const env = { DBUS_SESSION_BUS_ADDRESS: busAddress.trim(), SHELL: '/bin/sh' };
      const app = t.launchBinary(path.join(bundle, 'halvex'), home, { wrapper: kAsNobody, env });
      let mainWindow;
      await t.step('the app runs as nobody from the root-owned bundle', async () => {
        mainWindow = await app.window({ timeoutMs: 60000 });
        t.assert.equal(uidOf(app.pid), '65534');
      });

      const expectBundleIs150 = async () => {
        const installed = tree(bundle);
        t.assert.deepEqual(installed.owners, ['0:0']);
        t.assert.deepEqual(installed.digest, tree(nextBundle).digest);
        t.assert.deepEqual(fs.readdirSync(base), ['Halvex'], 'nothing is left beside the bundle');
        t.assert.equal((await runChecked(path.join(bundle, 'halvex'), ['--version'])).trim(), '1.5.0');
      };
      await t.step('Install and restart: pkexec runs the helper, 1.5.0 proves itself as nobody, nothing is kept', async () => {
        await t.waitUntil(() => updaterLines(app).length > 0, { timeoutMs: 90000, what: 'the available line' });
        t.assert.deepEqual(updaterLines(app), [kAvailable]);
        await app.key(await dialogWindow(app, 'Update Halvex', [mainWindow]), 'Return');
        await app.followRestart(path.join(bundle, 'halvex'));
        // The old process exits once the new one proved itself and the helper dropped the kept 1.4.0.
        t.assert.deepEqual(await app.waitForExit(120000), { code: 0, signal: null });
        t.assert.equal(requests.pages.length, 2, '1.4.0\'s page load, then 1.5.0\'s');
        mainWindow = await app.window({ timeoutMs: 30000 });
        t.assert.equal(uidOf(app.pid), '65534');
        t.assert.equal(fs.realpathSync(`/proc/${app.pid}/exe`), path.join(bundle, 'halvex'));
        await expectBundleIs150();
        t.assert.deepEqual(updaterLines(app), [kAvailable], 'no failure line');
      });

      let pressedAt = 0;
      await t.step('a 1.6.0 that crashes at start: the helper swaps 1.5.0 back, which loads its page again', async () => {
        await t.waitUntil(() => updaterLines(app).length > 1, { timeoutMs: 90000, what: '1.6.0\'s available line' });
        t.assert.equal(requests.feed[1].userAgent, 'halvex-updater/1.5.0');
        t.assert.deepEqual(updaterLines(app), [kAvailable, kCrashAvailable]);
        await app.key(await dialogWindow(app, 'Update Halvex', [mainWindow]), 'Return');
        pressedAt = Date.now();
        await t.waitUntil(() => updaterLines(app).length > 2 && requests.pages.length > 2,
          { timeoutMs: 60000, what: 'the rollback and the page load of 1.5.0' });
        t.assert.ok(requests.pages[2] - pressedAt < 60000, `rolled back in ${requests.pages[2] - pressedAt} ms`);
        t.assert.deepEqual(updaterLines(app), [kAvailable, kCrashAvailable, kRolledBack]);
        t.assert.ok(await app.window({ timeoutMs: 30000 }), '1.5.0 shows its window again');
        t.assert.equal(fs.realpathSync(`/proc/${app.pid}/exe`), path.join(bundle, 'halvex'));
        await expectBundleIs150();
      });

      await t.step('the next check does not offer 1.6.0 again', async () => {
        await t.waitUntil(() => requests.feed.length >= 3, { timeoutMs: 90000, what: 'the check of the rolled-back app' });
        t.assert.equal(requests.feed[2].userAgent, 'halvex-updater/1.5.0');
        t.assert.deepEqual(await shownDialogs(app), []);
        t.assert.deepEqual(updaterLines(app), [kAvailable, kCrashAvailable, kRolledBack]);
        t.assert.equal(requests.downloads.length, 2);
        t.assert.equal(requests.pages.length, 3);
      });
      await app.stop();
    } finally {
      for (const cleanup of cleanups.reverse()) await cleanup();
    }
  },
};
