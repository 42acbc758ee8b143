'use strict';
// The update flow end to end, as users meet it. This build is release 1.4.0, laid out with `cmake --install`
// as a bundle in a writable folder; release 1.5.0 is the same source built with HALVEX_VERSION=1.5.0 (the
// fixture test e2e_update_flow_release_1.5.0), packed with halvex-release and signed with the minisign
// command. The workspace serves the feed and the archive at the configured endpoint.
//
// The update task's first check comes 15 s after start, for real; so that the scenario waits for it once,
// six apps run at once, each from its own copy of the 1.4.0 bundle:
//   install   answers "Install and restart" (Return): the old process watches 1.5.0's first start, which
//             proves itself (its page loads), and leaves it running; nothing is kept beside the bundle
//   rollback  is offered a 1.5.0 that dies at every real start: the old process puts 1.4.0 back and starts
//             it again, once; its next check does not offer that release again
//   later     answers "Later": no line, nothing fetched again
//   tampered  is offered an archive that is not the one signed: the verification error, no dialog
//   refused   may not write beside its bundle, and the privileged step cannot help (no polkit to ask here,
//             and the helper refuses a bundle below the world-writable temporary folder): the install
//             fails, 1.4.0 runs on
//   second    is a second process of the tampered app's bundle: one line, and it never asks the feed
// Their requests carry nothing that tells them apart, so each request is traced to its process through the
// kernel's socket table (lib/peer_process.js); a page load comes from the app's WebKit network process, whose
// parent is the app.
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { requestingProcess } = require('../lib/peer_process');
const { oneDialog, shownDialogs, dialogWindow, clickButton } = require('../lib/dialogs');
const { signedRelease, crashingCopy, setting } = require('../lib/releases');

const kFirstWaitMs = 15000;
const kAvailable = '[halvex updater] 1.5.0 available (running 1.4.0)';
const kMessage = 'Halvex 1.5.0 is ready to install (you have 1.4.0).\n\nHalvex will restart to finish.';
const kRolledBack = '[halvex updater] 1.5.0 did not start (signal SIGABRT); 1.4.0 is back in place';
const kLockHeld =
  '[halvex updater] another Halvex process keeps this installation up to date; this one does not check for updates';

// What the workspace saw of each app, by process id; requests no app made are kept apart.
const apps = new Map();
const strayRequests = [];
const release = { manifest: '', tamperedManifest: '', archive: null, tamperedArchive: null, crashManifest: '', crashArchive: null };

// The app among ours that `pid` is, or the nearest of its ancestors.
function appOf(pid) {
  for (let at = pid; at > 1;) {
    if (apps.has(at)) return apps.get(at);
    try {
      at = Number(/^PPid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${at}/status`, 'utf8'))[1]);
    } catch {
      return null;
    }
  }
  return null;
}
const allPids = () => fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number);

// Records the request for the app that made it, and answers with what `body(app)` gives.
function traced(kind, contentType, body) {
  return (req, res) => {
    const pid = requestingProcess(req, [...apps.keys()]);
    const seen = { at: Date.now(), userAgent: req.headers['user-agent'] };
    const app = apps.get(pid);
    if (!app) {
      strayRequests.push({ kind, ...seen });
      res.writeHead(404);
      res.end();
      return;
    }
    app[kind].push(seen);
    res.writeHead(200, { 'Content-Type': contentType, 'Cache-Control': 'no-store' });
    res.end(body(app));
  };
}

// Path -> sha256 of every file and link under `root`, for comparing bundles.
function treeDigest(root) {
  const digest = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      const rel = path.relative(root, full);
      if (entry.isDirectory()) walk(full);
      else if (entry.isSymbolicLink()) digest[rel] = `link ${fs.readlinkSync(full)}`;
      else digest[rel] = crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex');
    }
  };
  walk(root);
  return digest;
}

const updaterLines = (app) =>
  app.stderr
    .split('\n')
    .filter((line) => line.includes('[halvex updater]'));

const workspacePage = page('Workspace', 'workspace');

module.exports = {
  pages: {
    // Counted per app: its page loads.
    '/app': (req, res) => {
      const app = appOf(requestingProcess(req, allPids()));
      if (app) app.pageLoads.push(Date.now());
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(workspacePage);
    },
    '/downloads/latest.json': traced('feed', 'application/json', (app) =>
      ({ tampered: release.tamperedManifest, rollback: release.crashManifest })[app.name] ?? release.manifest,
    ),
    '/downloads/crash/Halvex-1.5.0.tar.gz': traced('downloads', 'application/gzip', () => release.crashArchive),
    '/downloads/Halvex-1.5.0.tar.gz': traced('downloads', 'application/gzip', () => release.archive),
    '/downloads/tampered/Halvex-1.5.0.tar.gz': traced('downloads', 'application/gzip', () => release.tamperedArchive),
  },

  async run(t) {
    const cmake = setting('HALVEX_E2E_CMAKE');
    const nextBundle = setting('HALVEX_E2E_NEXT_BUNDLE');
    const installed = path.join(t.work, 'installed-1.4.0', 'Halvex');

    await t.step('the 1.4.0 bundle is laid out with cmake --install; 1.5.0, and one that crashes, packed and signed', async () => {
      await t.runChecked(cmake, ['--install', setting('HALVEX_E2E_BUILD_DIR'), '--prefix', installed, '--component',
        'bundle', '--strip'], { timeoutMs: 120000 });
      const good = await signedRelease(t, { bundle: nextBundle, dir: path.join(t.work, 'release'), version: '1.5.0',
        urlPath: '/downloads/Halvex-1.5.0.tar.gz' });
      release.manifest = good.manifest;
      release.tamperedManifest = release.manifest.replaceAll('/downloads/Halvex-1.5.0.tar.gz',
        '/downloads/tampered/Halvex-1.5.0.tar.gz');
      t.assert.notEqual(release.tamperedManifest, release.manifest);
      release.archive = good.archive;
      release.tamperedArchive = Buffer.from(release.archive);
      release.tamperedArchive[release.tamperedArchive.length >> 1] ^= 0x01;
      t.assert.match(good.signature, /^trusted comment: .*\tversion:1\.5\.0$/m);

      const crashing = path.join(t.work, 'crashing-1.5.0', 'Halvex');
      fs.mkdirSync(path.dirname(crashing));
      await crashingCopy(t, nextBundle, crashing, '1.5.0');
      const crash = await signedRelease(t, { bundle: crashing, dir: path.join(t.work, 'crash-release'),
        version: '1.5.0', urlPath: '/downloads/crash/Halvex-1.5.0.tar.gz' });
      release.crashManifest = crash.manifest;
      release.crashArchive = crash.archive;
    });

    // One copy of the installed bundle per app, each alone in its folder.
    const bundleOf = {};
    for (const name of ['install', 'later', 'tampered', 'refused', 'rollback']) {
      bundleOf[name] = path.join(t.work, name, 'Halvex');
      fs.mkdirSync(path.dirname(bundleOf[name]));
      await t.runChecked('cp', ['-a', installed, bundleOf[name]]);
    }
    const installedDigest = treeDigest(installed);
    // Refused: the bundle's folder is read-only, and the app runs without the rights that let root write
    // there anyway; a pkexec on its PATH would not be used (only the system's is), so the PATH is empty.
    fs.chmodSync(path.dirname(bundleOf.refused), 0o555);
    const emptyBin = path.join(t.work, 'empty-bin');
    fs.mkdirSync(emptyBin);

    // Six processes of one application on one session bus: each must run on its own, not hand over to
    // the first (the restart into 1.5.0 keeps the setting, as it keeps the whole environment).
    const start = (name, bundle, { wrapper, env } = {}) => {
      const app = t.launchBinary(path.join(bundle, 'halvex'), t.makeHome(name),
        { wrapper, env: { ...env, HALVEX_MULTIPLE_INSTANCES: '1' } });
      app.name = name;
      app.feed = [];
      app.downloads = [];
      app.pageLoads = [];
      app.executable = fs.realpathSync(path.join(bundle, 'halvex'));
      apps.set(app.pid, app);
      return app;
    };
    // The app under test is the new version once the old one has started it.
    const followRestart = async (app) => {
      const watcher = await app.followRestart(app.executable, { timeoutMs: 60000 });
      apps.set(app.pid, app);
      return watcher;
    };
    const install = start('install', bundleOf.install);
    const later = start('later', bundleOf.later);
    const tampered = start('tampered', bundleOf.tampered);
    const refused = start('refused', bundleOf.refused, {
      wrapper: ['/usr/bin/setpriv', '--bounding-set', '-dac_override,-dac_read_search,-fowner', '--'],
      env: { PATH: emptyBin },
    });
    const rollback = start('rollback', bundleOf.rollback);
    const all = [install, later, tampered, refused, rollback];
    const mainWindow = {};
    let second;
    await t.step('six apps start from their bundles, the last a second process of the tampered one', async () => {
      for (const app of all) mainWindow[app.name] = await app.window({ timeoutMs: 60000 });
      // The tampered app's task holds its bundle's lock by now: it takes it as soon as the window is up.
      second = start('second', bundleOf.tampered);
      await second.window({ timeoutMs: 60000 });
    });

    await t.step('no request reaches the feed in the first 15 s; then each app checks once', async () => {
      await t.waitUntil(() => all.every((app) => app.feed.length > 0), { timeoutMs: 90000, what: 'a check of every app' });
      for (const app of all) {
        t.assert.ok(app.feed[0].at - app.startedAt >= kFirstWaitMs,
          `${app.name} checked ${app.feed[0].at - app.startedAt} ms after its start`);
        t.assert.equal(app.feed[0].userAgent, 'halvex-updater/1.4.0');
      }
    });

    // On Wayland GTK draws a dialog's title bar itself, and the accessibility bus reads its title first.
    const titleBar = t.backend === 'wayland' ? ['Update Halvex'] : [];
    await t.step('the available line, then the "Update Halvex" dialog with its message and two buttons', async () => {
      for (const app of [install, later, refused, rollback]) {
        await t.waitUntil(() => updaterLines(app).length > 0, { timeoutMs: 60000, what: `${app.name}'s line` });
        t.assert.deepEqual(updaterLines(app), [kAvailable], app.name);
        const dialog = await oneDialog(app, (d) => d.buttons.length === 2, `${app.name}'s update dialog`);
        t.assert.deepEqual(dialog.labels.filter(Boolean), [...titleBar, 'Update Halvex', kMessage]);
        t.assert.deepEqual(dialog.buttons.map((b) => b.name), ['Install and restart', 'Later']);
        t.assert.equal(app.downloads.length, 1, `${app.name} downloaded the release once before asking`);
      }
    });

    await t.step('a tampered archive: the available line, then the verification error; no dialog', async () => {
      await t.waitUntil(() => updaterLines(tampered).length >= 2, { timeoutMs: 60000, what: 'the error line' });
      t.assert.deepEqual(updaterLines(tampered), [kAvailable, '[halvex updater] The signature verification failed']);
      t.assert.deepEqual(await shownDialogs(tampered), []);
      t.assert.equal(tampered.downloads.length, 1);
    });

    await t.step('install refused (read-only folder, no privileged way): the failure line, and 1.4.0 runs on', async () => {
      await refused.key(await dialogWindow(refused, 'Update Halvex', [mainWindow.refused]), 'Return');
      await t.waitUntil(() => updaterLines(refused).length >= 2, { timeoutMs: 60000, what: 'the failure line' });
      t.assert.deepEqual(updaterLines(refused), [kAvailable, '[halvex updater] Failed to move the new app into place']);
      t.assert.equal(fs.realpathSync(`/proc/${refused.pid}/exe`), fs.realpathSync(path.join(bundleOf.refused, 'halvex')));
      t.assert.deepEqual(treeDigest(bundleOf.refused), installedDigest);
      t.assert.deepEqual(fs.readdirSync(path.dirname(bundleOf.refused)), ['Halvex']);
      t.assert.equal(await refused.window(), mainWindow.refused);
    });

    let laterAnsweredAt = 0;
    await t.step('Later: no line is written', async () => {
      const id = await dialogWindow(later, 'Update Halvex', [mainWindow.later]);
      await later.raise(id);
      const dialog = await oneDialog(later, (d) => d.buttons.length === 2, 'the dialog');
      await clickButton(later, dialog.buttons.find((b) => b.name === 'Later'));
      await t.waitUntil(async () => (await shownDialogs(later)).length === 0, { timeoutMs: 20000, what: 'the dialog to close' });
      laterAnsweredAt = Date.now();
      t.assert.deepEqual(updaterLines(later), [kAvailable]);
    });

    let rollbackPressedAt = 0;
    await t.step('Install and restart, twice: 1.5.0 proves itself; the one that crashes at start is rolled back', async () => {
      await rollback.key(await dialogWindow(rollback, 'Update Halvex', [mainWindow.rollback]), 'Return');
      rollbackPressedAt = Date.now();
      await install.key(await dialogWindow(install, 'Update Halvex', [mainWindow.install]), 'Return');
      await followRestart(install);
      const watcherEnd = await install.waitForExit(60000);
      t.assert.deepEqual(watcherEnd, { code: 0, signal: null }, 'the old process exits once 1.5.0 proved itself');
      t.assert.equal(install.pageLoads.length, 2, 'the old version\'s page load, then the new one\'s');
      t.assert.deepEqual(fs.readdirSync(path.dirname(bundleOf.install)), ['Halvex'], 'nothing left beside the bundle');
      t.assert.deepEqual(treeDigest(bundleOf.install), treeDigest(nextBundle));

      // The crashing release: 1.4.0 is back in the same process, its window shows, its page loads.
      await t.waitUntil(() => updaterLines(rollback).length >= 2 && rollback.pageLoads.length >= 2,
        { timeoutMs: 60000, what: 'the rollback and the page load of 1.4.0' });
      const tookMs = rollback.pageLoads[1] - rollbackPressedAt;
      console.log(`  (1.4.0 was back with its page loaded ${tookMs} ms after "Install and restart")`);
      t.assert.ok(tookMs < 60000, `rolled back in ${tookMs} ms`);
      t.assert.deepEqual(updaterLines(rollback), [kAvailable, kRolledBack]);
      t.assert.ok(await rollback.window({ timeoutMs: 30000 }), 'the old version shows its window again');
      t.assert.deepEqual(treeDigest(bundleOf.rollback), installedDigest, 'nothing of 1.5.0 is left');
      t.assert.deepEqual(fs.readdirSync(path.dirname(bundleOf.rollback)), ['Halvex']);
    });

    await t.step('their next checks: 1.5.0 says nothing is newer; 1.4.0 is not offered the crashing release again', async () => {
      await t.waitUntil(() => install.feed.length >= 2 && rollback.feed.length >= 2,
        { timeoutMs: 90000, what: 'the checks of the restarted apps' });
      t.assert.equal(install.feed[1].userAgent, 'halvex-updater/1.5.0');
      t.assert.ok(await install.window({ timeoutMs: 30000 }), 'the restarted app shows its window');
      t.assert.deepEqual(updaterLines(install), [kAvailable], 'no failure line');
      t.assert.equal(rollback.feed[1].userAgent, 'halvex-updater/1.4.0');
      t.assert.deepEqual(await shownDialogs(rollback), []);
      t.assert.deepEqual(fs.readFileSync(path.join(rollback.home, 'cache', 'com.halvexre.desktop', 'refused-release'),
        'utf8'), '1.5.0\n');
    });

    await t.step('every request counted: one check and one download each, Later fetched nothing again', async () => {
      // The restarted app's check came 15 s after its restart, which followed the Later answer.
      const quietMs = Date.now() - laterAnsweredAt;
      t.assert.ok(quietMs >= kFirstWaitMs, `watched ${quietMs} ms after Later`);
      console.log(`  (watched the Later app for ${quietMs} ms after its answer)`);
      const counts = Object.fromEntries([...all, second].map((app) => [app.name, [app.feed.length, app.downloads.length]]));
      t.assert.deepEqual(counts, { install: [2, 1], later: [1, 1], tampered: [1, 1], refused: [1, 1], rollback: [2, 1],
        second: [0, 0] });
      t.assert.deepEqual(strayRequests, []);
      t.assert.deepEqual(updaterLines(later), [kAvailable]);
      // Nothing more came after the check that did not offer the release: the line stayed one.
      t.assert.deepEqual(updaterLines(rollback), [kAvailable, kRolledBack]);
      t.assert.equal(rollback.pageLoads.length, 2);
    });

    await t.step('a second process of the same bundle writes one line and runs without updating', async () => {
      t.assert.deepEqual(updaterLines(second), [kLockHeld]);
      t.assert.ok(await second.window());
    });
  },
};
