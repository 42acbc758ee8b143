'use strict';
// The update of the Debian package, as its users meet it: this build's .deb (1.4.0, made here with CPack)
// installed with dpkg, the app started as the unprivileged user nobody through /usr/bin/halvex, and a feed
// that holds both the release archive and the release's .deb (1.5.0, from the fixture test
// e2e_update_flow_release_1.5.0). The app must take the "-deb" entry and hand the package to the root
// helper, through the system's pkexec and a real polkitd, which installs it with apt-get: afterwards the app
// runs 1.5.0, dpkg says 1.5.0 and finds every file as the package shipped it, and a purge leaves nothing.
//
// Needs: root (dpkg, the polkit rule, the daemons), dpkg, apt, pkexec and polkitd (scripts/setup). The
// machine must have no halvex package: the scenario refuses to run rather than touch one it did not
// install. The polkit rule and action, and the system bus with polkitd, are the scenario's own (private
// copies in its mount namespace, lib/privileged.js), so no grant outlives it, a kill -9 included; the
// package, which goes through the machine's own dpkg, is purged at the end of every run that is not killed.
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { dialogWindow } = require('../lib/dialogs');
const { run, runChecked, stopPid } = require('../lib/run_command');
const { privateSystem } = require('../lib/privileged');

const kAvailable = '[halvex updater] 1.5.0 available (running 1.4.0)';
const kBundle = '/opt/Halvex';
const kAction = 'com.halvexre.desktop.update';
const kRuleName = '00-halvex-e2e-update-deb.rules';
const kAsNobody = ['/usr/bin/setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups', '--'];
const kPackageEnv = { PATH: '/usr/sbin:/usr/bin:/sbin:/bin', LC_ALL: 'C', DEBIAN_FRONTEND: 'noninteractive' };
const kAptHistory = '/var/log/apt/history.log';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this scenario through ctest (tests/CMakeLists.txt)`);
  return value;
}

const release = { manifest: '', archive: null, deb: null };
const requests = { feed: [], archive: [], deb: [] };
const served = (kind, contentType, body) => (req, res) => {
  requests[kind].push({ at: Date.now(), userAgent: req.headers['user-agent'] });
  res.writeHead(200, { 'Content-Type': contentType, 'Cache-Control': 'no-store' });
  res.end(body());
};

const updaterLines = (app) => app.stderr.split('\n').filter((line) => line.includes('[halvex updater]'));
const uidOf = (pid) => /^Uid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1];

// What dpkg knows of the package: "<version> <status>", or null when it has none (a purged package may
// stay known as not-installed).
async function packageState() {
  const shown = await run('dpkg-query', ['--show', '--showformat=${Version} ${db:Status-Status}', 'halvex'], { env: kPackageEnv });
  const state = shown.stdout.trim();
  return shown.code === 0 && state !== '' && !state.endsWith('not-installed') ? state : null;
}

// The package, installed with dpkg; the cleanup purges it (and only it) whatever state it reached.
async function installPackage(t, deb) {
  await t.runChecked('dpkg', ['--install', deb], { env: kPackageEnv, timeoutMs: 120000 });
}
async function purgePackage() {
  if (await packageState()) await runChecked('dpkg', ['--purge', 'halvex'], { env: kPackageEnv, timeoutMs: 120000 });
}

// The 1.5.0 release as published: the archive and the .deb, each signed by the release tool, in one feed.
async function publish(t, tool, releaseDir) {
  const archive = path.join(releaseDir, 'Halvex-1.5.0.tar.gz');
  const deb = path.join(releaseDir, 'halvex_1.5.0_amd64.deb');
  const built = setting('HALVEX_E2E_NEXT_DEB_DIR');
  fs.copyFileSync(path.join(built, fs.readdirSync(built).find((name) => name.endsWith('.deb'))), deb);
  await t.runChecked(tool, ['pack', setting('HALVEX_E2E_NEXT_BUNDLE'), '--output', archive], { timeoutMs: 120000 });
  for (const file of [archive, deb]) {
    await t.runChecked(tool, ['sign', file, '--secret-key', setting('HALVEX_E2E_SECRET_KEY'), '--version', '1.5.0'],
      { timeoutMs: 60000, input: '' });
  }
  const manifestFile = path.join(releaseDir, 'latest.json');
  await t.runChecked(tool, ['manifest', '--archive', archive, '--url', `${t.origin}/downloads/Halvex-1.5.0.tar.gz`,
    '--deb', deb, '--deb-url', `${t.origin}/downloads/halvex_1.5.0_amd64.deb`, '--version', '1.5.0',
    '--public-key', setting('HALVEX_E2E_PUBLIC_KEY'), '--output', manifestFile], { timeoutMs: 60000 });
  release.manifest = fs.readFileSync(manifestFile, 'utf8');
  release.archive = fs.readFileSync(archive);
  release.deb = fs.readFileSync(deb);
}

module.exports = {
  pages: {
    '/app': page('Workspace', 'workspace'),
    '/downloads/latest.json': served('feed', 'application/json', () => release.manifest),
    '/downloads/Halvex-1.5.0.tar.gz': served('archive', 'application/gzip', () => release.archive),
    '/downloads/halvex_1.5.0_amd64.deb': served('deb', 'application/vnd.debian.binary-package', () => release.deb),
  },

  async run(t) {
    if (process.getuid() !== 0) {
      await t.step('runs as root', async () => t.assert.fail('this scenario installs a package and starts polkitd: run it as root'));
      return;
    }
    const before = await packageState();
    if (before || fs.existsSync(kBundle)) {
      await t.step('the machine has no halvex package', async () =>
        t.assert.fail(`a halvex package (${before || `no package, but ${kBundle} exists`}) is on this machine; ` +
          'this scenario installs and purges its own and will not touch it'));
      return;
    }
    const tool = setting('HALVEX_E2E_RELEASE_TOOL');
    const cleanups = [];
    try {
      // The rule and the system bus are the scenario's own (lib/privileged.js), so that a run that is killed
      // leaves no grant behind; /opt and dpkg's database are the machine's, which the package goes through.
      const system = await privateSystem(t, { privateOpt: false });
      await t.step('1.4.0 is installed from its .deb with dpkg; 1.5.0 published as archive and .deb', async () => {
        const debDir = path.join(t.work, 'deb-1.4.0');
        await t.runChecked(setting('HALVEX_E2E_CPACK'), ['-G', 'DEB', '--config',
          path.join(setting('HALVEX_E2E_BUILD_DIR'), 'CPackConfig.cmake'), '-B', debDir], { timeoutMs: 300000 });
        const deb = fs.readdirSync(debDir).find((name) => name.endsWith('.deb'));
        cleanups.push(purgePackage);
        await installPackage(t, path.join(debDir, deb));
        t.assert.equal(await packageState(), '1.4.0 installed');
        t.assert.equal(fs.readFileSync(path.join(kBundle, '.halvex-package'), 'utf8'), `${kBundle}\n`);

        const releaseDir = path.join(t.work, 'release');
        fs.mkdirSync(releaseDir);
        await publish(t, tool, releaseDir);
        t.assert.deepEqual(Object.keys(JSON.parse(release.manifest).platforms).sort(),
          ['linux-x86_64', 'linux-x86_64-app', 'linux-x86_64-deb']);
      });

      system.addRule(kRuleName, `polkit.addRule(function(action, subject) {
  if (action.id == "${kAction}" && subject.user == "nobody") return polkit.Result.YES;
});
`);
      await system.startPolkit();

      // nobody's own home and session bus (a session bus admits only its own user).
      fs.chmodSync(t.work, 0o711);
      const home = t.makeHome('nobody');
      await runChecked('chown', ['-R', 'nobody:nogroup', home]);
      const busOut = await runChecked(kAsNobody[0], [...kAsNobody.slice(1), 'dbus-daemon', '--session', '--fork',
        '--print-address=1', '--print-pid=1'], { env: { ...t.desktopEnv, HOME: home } });
      const [busAddress, busPid] = busOut.trim().split('\n');
      cleanups.push(() => stopPid(Number(busPid)));

      const env = { DBUS_SESSION_BUS_ADDRESS: busAddress.trim(), SHELL: '/bin/sh' };
      const historyBefore = fs.existsSync(kAptHistory) ? fs.statSync(kAptHistory).size : 0;
      const app = t.launchBinary('/usr/bin/halvex', home, { wrapper: kAsNobody, env });
      cleanups.push(() => app.stop());
      let mainWindow;
      await t.step('the app runs as nobody from the package', async () => {
        mainWindow = await app.window({ timeoutMs: 60000 });
        t.assert.equal(uidOf(app.pid), '65534');
        t.assert.equal(fs.realpathSync(`/proc/${app.pid}/exe`), path.join(kBundle, 'halvex'));
      });

      await t.step('Install and restart: the .deb goes through pkexec and apt, the app restarts into 1.5.0', async () => {
        await t.waitUntil(() => updaterLines(app).length > 0, { timeoutMs: 90000, what: 'the available line' });
        t.assert.deepEqual(updaterLines(app), [kAvailable]);
        await app.key(await dialogWindow(app, 'Update Halvex', [mainWindow]), 'Return');
        await app.followRestart(path.join(kBundle, 'halvex'));
        await t.waitUntil(() => requests.feed.length >= 2, { timeoutMs: 180000, what: 'the check of the restarted app' });
        t.assert.equal(requests.feed[1].userAgent, 'halvex-updater/1.5.0');
        t.assert.ok(await app.window({ timeoutMs: 30000 }), 'the restarted app shows its window');
        t.assert.equal(uidOf(app.pid), '65534');
        t.assert.equal(fs.realpathSync(`/proc/${app.pid}/exe`), path.join(kBundle, 'halvex'));
        t.assert.deepEqual(updaterLines(app), [kAvailable], 'no failure line, and the next check finds nothing newer');
        t.assert.equal(requests.deb.length, 1);
        t.assert.equal(requests.archive.length, 0, 'the package install never fetches the archive');
      });

      await t.step('dpkg says 1.5.0, apt logs the upgrade, dpkg finds every file as shipped, nothing is left beside the bundle', async () => {
        t.assert.equal(await packageState(), '1.5.0 installed');
        // What the administrator finds in apt's log: an upgrade like any other.
        const history = fs.readFileSync(kAptHistory).subarray(historyBefore).toString('utf8');
        t.assert.match(history, /^Commandline: \/usr\/bin\/apt-get install .*\/halvex\.deb\nUpgrade: halvex:\w+ \(1\.4\.0, 1\.5\.0\)$/m);
        const verified = await run('dpkg', ['--verify', 'halvex'], { env: kPackageEnv });
        t.assert.deepEqual([verified.code, verified.stdout, verified.stderr], [0, '', '']);
        t.assert.equal((await runChecked(path.join(kBundle, 'halvex'), ['--version'])).trim(), '1.5.0');
        t.assert.deepEqual(fs.readdirSync('/opt').filter((name) => name.startsWith('bridge_')), []);
      });
      await app.stop();

      await t.step('a purge leaves nothing under /opt/Halvex', async () => {
        await runChecked('dpkg', ['--purge', 'halvex'], { env: kPackageEnv, timeoutMs: 120000 });
        t.assert.equal(await packageState(), null);
        t.assert.equal(fs.existsSync(kBundle), false, fs.existsSync(kBundle) ? fs.readdirSync(kBundle).join(', ') : '');
      });
    } finally {
      for (const cleanup of cleanups.reverse()) {
        try {
          await cleanup();
        } catch (error) {
          console.error(`cleanup failed: ${error.message}`);
        }
      }
    }
  },
};
