'use strict';
// The update of a bundle that root owns, as users of the Debian package meet it: this build (1.4.0) laid out
// with `cmake --install` under /opt, every file root's, which also installs the polkit action of the
// updater's helper; the app runs as the unprivileged user nobody and updates to release 1.5.0 (the fixture
// test e2e_update_flow_release_1.5.0 builds it; update_flow.js uses the same one) through the system's
// /usr/bin/pkexec, asking a real polkitd, which a rule of this test lets authorize nobody without an agent.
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
const { dialogWindow } = require('../lib/dialogs');
const { runChecked, stopPid } = require('../lib/run_command');
const { privateSystem, whyNoPrivateSystem } = require('../lib/privileged');
const { onTheMachine } = require('../lib/isolation');

const kAvailable = '[halvex updater] 1.5.0 available (running 1.4.0)';
const kAction = 'com.halvexre.desktop.update';
const kActionFile = `/usr/share/polkit-1/actions/${kAction}.policy`;
const kRuleName = '00-halvex-e2e-update.rules';
const kAsNobody = ['/usr/bin/setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups', '--'];

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this scenario through ctest (tests/CMakeLists.txt)`);
  return value;
}

const release = { manifest: '', archive: null };
const requests = { feed: [], downloads: [] };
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

module.exports = {
  pages: {
    '/app': page('Workspace', 'workspace'),
    '/downloads/latest.json': served('feed', 'application/json', () => release.manifest),
    '/downloads/Halvex-1.5.0.tar.gz': served('downloads', 'application/gzip', () => release.archive),
  },

  async run(t) {
    const why = whyNoPrivateSystem();
    if (why) {
      await t.step('runs with a private copy of the system\'s polkit folders', async () => t.assert.fail(why));
      return;
    }
    const cmake = setting('HALVEX_E2E_CMAKE');
    const nextBundle = setting('HALVEX_E2E_NEXT_BUNDLE');
    const tool = setting('HALVEX_E2E_RELEASE_TOOL');
    const cleanups = [];
    try {
      const system = await privateSystem(t);
      const base = fs.mkdtempSync('/opt/halvex-e2e-');
      fs.chmodSync(base, 0o755);
      const bundle = path.join(base, 'Halvex');

      await t.step('1.4.0 is laid out under /opt, root\'s, with the polkit action; 1.5.0 packed and signed', async () => {
        await t.runChecked(cmake, ['--install', setting('HALVEX_E2E_BUILD_DIR'), '--prefix', bundle, '--component',
          'bundle', '--strip'], { timeoutMs: 120000 });
        t.assert.deepEqual(tree(bundle).owners, ['0:0']);
        const action = fs.readFileSync(kActionFile, 'utf8');
        t.assert.ok(action.includes(`<annotate key="org.freedesktop.policykit.exec.path">${bundle}/halvex-bundle-swap</annotate>`), action);
        t.assert.ok(action.includes('<message>Authentication is required to update Halvex</message>'), action);

        const releaseDir = path.join(t.work, 'release');
        const archive = path.join(releaseDir, 'Halvex-1.5.0.tar.gz');
        fs.mkdirSync(releaseDir);
        await t.runChecked(tool, ['pack', nextBundle, '--output', archive], { timeoutMs: 120000 });
        const comment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:Halvex-1.5.0.tar.gz\tversion:1.5.0`;
        await t.runChecked('minisign', ['-S', '-s', setting('HALVEX_E2E_SECRET_KEY'), '-m', archive, '-x',
          `${archive}.sig`, '-t', comment], { timeoutMs: 60000, input: '' });
        const manifestFile = path.join(releaseDir, 'latest.json');
        await t.runChecked(tool, ['manifest', '--archive', archive, '--signature', `${archive}.sig`, '--version',
          '1.5.0', '--public-key', setting('HALVEX_E2E_PUBLIC_KEY'), '--url',
          `${t.origin}/downloads/Halvex-1.5.0.tar.gz`, '--output', manifestFile], { timeoutMs: 60000 });
        release.manifest = fs.readFileSync(manifestFile, 'utf8');
        release.archive = fs.readFileSync(archive);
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
      const nobodyFolders = { HOME: home, XDG_RUNTIME_DIR: path.join(home, 'runtime'),
        XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config'),
        XDG_DATA_HOME: path.join(home, 'data') };
      const busOut = await runChecked(kAsNobody[0], [...kAsNobody.slice(1), 'dbus-daemon', '--session', '--fork',
        '--print-address=1', '--print-pid=1'], { env: { ...t.desktopEnv, ...nobodyFolders } });
      const [busAddress, busPid] = busOut.trim().split('\n');
      cleanups.push(() => stopPid(Number(busPid)));

      const env = { DBUS_SESSION_BUS_ADDRESS: busAddress.trim(), SHELL: '/bin/sh' };
      const app = t.launchBinary(path.join(bundle, 'halvex'), home, { wrapper: kAsNobody, env });
      let mainWindow;
      await t.step('the app runs as nobody from the root-owned bundle', async () => {
        mainWindow = await app.window({ timeoutMs: 60000 });
        t.assert.equal(uidOf(app.pid), '65534');
      });

      await t.step('Install and restart: pkexec runs the helper, the app restarts into 1.5.0 as nobody', async () => {
        await t.waitUntil(() => updaterLines(app).length > 0, { timeoutMs: 90000, what: 'the available line' });
        t.assert.deepEqual(updaterLines(app), [kAvailable]);
        await app.key(await dialogWindow(app, 'Update Halvex', [mainWindow]), 'Return');
        await t.waitUntil(() => requests.feed.length >= 2, { timeoutMs: 120000, what: 'the check of the restarted app' });
        t.assert.equal(requests.feed[1].userAgent, 'halvex-updater/1.5.0');
        t.assert.ok(await app.window({ timeoutMs: 30000 }), 'the restarted app shows its window');
        t.assert.equal(uidOf(app.pid), '65534');
        t.assert.equal(fs.realpathSync(`/proc/${app.pid}/exe`), path.join(bundle, 'halvex'));
        t.assert.deepEqual(updaterLines(app), [kAvailable], 'no failure line, and the next check finds nothing newer');
        t.assert.deepEqual(requests.downloads.length, 1);
      });

      await t.step('the bundle is 1.5.0, every file root\'s, and nothing is left beside it', async () => {
        const installed = tree(bundle);
        t.assert.deepEqual(installed.owners, ['0:0']);
        t.assert.deepEqual(installed.digest, tree(nextBundle).digest);
        t.assert.deepEqual(fs.readdirSync(base), ['Halvex']);
        t.assert.equal((await runChecked(path.join(bundle, 'halvex'), ['--version'])).trim(), '1.5.0');
      });
      await app.stop();
    } finally {
      for (const cleanup of cleanups.reverse()) await cleanup();
    }
  },
};
