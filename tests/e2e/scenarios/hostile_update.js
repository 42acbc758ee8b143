'use strict';
// The update check against a hostile server (lib/hostile_server.js): one app per fault, all started at once
// so that the scenario waits for the first check (15 s after start, for real) once. A feed fault is served
// at the feed's own URL; an archive fault behind a feed that is right, whose release is signed with the test
// key and whose archive URL leads to the fault. Each app runs from a bundle folder of its own (one process
// per bundle checks for updates) with a temporary folder of its own; requests are traced to their process
// through the kernel's socket table (lib/peer_process.js).
//
// For every fault: exactly one line that names what went wrong (after the "available" line for an archive
// fault), nothing left on disk, and no second request to the feed for as long as the scenario runs (a
// failed check waits 6 hours, whatever a "Retry-After" says). The stall (a server that accepts and never
// answers, until the connect time-out of 30 s) also shows that the page's calls are answered while the
// check waits. The stalls that last until the low-speed time-out (60 s: headers and then nothing, one byte a
// second) run in the updater's unit tests with short time-outs instead (a_stalled_or_vast_feed_... and
// a_stalled_or_vast_archive_... in updater_check_test.cpp and updater_download_test.cpp).
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { bundleCopy } = require('../lib/app');
const { page } = require('../lib/workspace');
const { requestingProcess } = require('../lib/peer_process');
const hostile = require('../lib/hostile_server');

const kVersion = '999.0.0';
const kAvailable = /^\[halvex updater\] 999\.0\.0 available \(running [^)]+\)$/;
const kNoValidRelease = '[halvex updater] Could not fetch a valid release JSON from the remote';
const kOtherHost = 'halvex-updates.invalid';
const kArchiveName = `Halvex-${kVersion}.tar.gz`;

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this scenario through ctest (tests/CMakeLists.txt)`);
  return value;
}

// What the scenario serves and saw; filled in by run().
const release = { archive: null, signature: '', manifestFor: null };
const apps = new Map();  // process id -> app
const stray = [];

// The app among those started whose process (the app's own, or one of its WebKit processes) made `req`.
function appOf(req) {
  const owners = new Map();
  for (const app of apps.values()) for (const pid of [app.pid, ...app.helpers]) owners.set(pid, app);
  return owners.get(requestingProcess(req, [...owners.keys()])) || null;
}

// The feed: each app's case decides what it gets.
function feed(req, res) {
  const app = appOf(req);
  if (!app) {
    stray.push(req.url);
    res.writeHead(404);
    res.end();
    return;
  }
  app.feedRequests.push(Date.now());
  app.hostileCase.feedHandler(req, res);
}

// The archive path of a case served by the workspace itself.
const archivePath = (name) => `/downloads/${name}/${kArchiveName}`;

// The cases, by app name. `feed` or `archive` builds the fault's handler from the scenario's context; `line`
// is the failure line (or makes it from the context); `feedRequests` counts the requests of one check.
const cases = {
  'feed-cut': { feed: (c) => hostile.faults.cutMidBody({ body: c.manifest, contentType: 'application/json' }),
    line: '[halvex updater] transfer closed with outstanding read data remaining' },
  'feed-fewer-bytes': { feed: (c) => hostile.faults.fewerBytes({ body: c.manifest, contentType: 'application/json' }),
    line: '[halvex updater] transfer closed with 1000 bytes remaining to read' },
  'feed-more-bytes': { feed: (c) => hostile.faults.moreBytes({ body: c.manifest, contentType: 'application/json' }),
    // The body breaks off inside the signature's string, of which the line quotes the first bytes only.
    line: (c) => '[halvex updater] error decoding response body: syntax error while parsing value - invalid string: ' +
      `missing closing quote; last read: '"${release.signature.slice(0, 39)}...' at line 1 column ${c.manifest.length - 16}` },
  'feed-redirect-loop': { feed: () => hostile.faults.redirectLoop(), feedRequests: 11,
    line: '[halvex updater] Maximum (10) redirects followed' },
  'feed-redirect-http': { feed: (c) => hostile.faults.redirectTo({ location: c.plain.url('http', '/latest.json') }),
    line: '[halvex updater] Protocol "http" not supported or disabled in libcurl' },
  'feed-redirect-other-host': {
    feed: (c) => hostile.faults.redirectTo({ location: `https://${kOtherHost}:${new URL(c.origin).port}/downloads/latest.json` }),
    line: `[halvex updater] Could not resolve host: ${kOtherHost}` },
  'feed-500': { feed: () => hostile.faults.status({ status: 500 }), line: kNoValidRelease },
  'feed-503': { feed: () => hostile.faults.status({ status: 503 }), line: kNoValidRelease },
  'feed-503-retry-after': { feed: () => hostile.faults.status({ status: 503, headers: { 'Retry-After': '1' } }),
    line: kNoValidRelease },
  'feed-html': { feed: () => hostile.faults.htmlPage(),
    line: "[halvex updater] error decoding response body: syntax error while parsing value - invalid literal; last read: '<' at line 1 column 1" },
  'feed-wrong-types': {
    feed: (c) => hostile.faults.text({ text: JSON.stringify({ version: 999, url: ['x'], signature: 7, notes: {} }) }),
    line: '[halvex updater] invalid type: integer `999`, expected a string' },
  'feed-vast': { feed: () => hostile.faults.vast(), line: '[halvex updater] the update manifest is larger than 1048576 bytes' },
  'archive-silent': { archive: (c) => c.silent.url('https', `/${kArchiveName}`), line: '[halvex updater] SSL connection timeout', stall: true },
  'archive-cut': { archive: (c) => c.served('archive-cut',
    hostile.faults.cutMidBody({ body: release.archive, contentType: 'application/gzip' })),
    line: '[halvex updater] transfer closed with outstanding read data remaining' },
  'archive-503-retry-after': { archive: (c) => c.served('archive-503-retry-after',
    hostile.faults.status({ status: 503, headers: { 'Retry-After': '1' } })),
    line: '[halvex updater] `Download request failed with status: 503 Service Unavailable`' },
  'archive-other-host-certificate': { archive: (c) => c.otherHost.url('https', `/${kArchiveName}`),
    line: "[halvex updater] SSL: no alternative certificate subject name matches target host name '127.0.0.1'" },
  'archive-expired-certificate': { archive: (c) => c.expired.url('https', `/${kArchiveName}`),
    line: '[halvex updater] SSL certificate problem: certificate has expired' },
  'archive-vast': { archive: (c) => c.served('archive-vast', hostile.faults.vast()),
    line: '[halvex updater] the update archive is larger than 1073741824 bytes' },
};

// Routes for the archive cases the workspace serves, registered as run() builds them.
const archiveRoutes = new Map();

const updaterLines = (app) => app.lines.map((entry) => entry.line);

module.exports = {
  pages: {
    '/app': page('Workspace', 'workspace', `
      (async () => {
        // One page call a second, each reported with when it was made and when it was answered.
        const internals = window.__BRIDGE_INTERNALS__;
        for (;;) {
          const calledAt = Date.now();
          const outcome = await internals.invoke('plugin:notification|is_permission_granted', {})
            .then((value) => ({ resolved: value }), (error) => ({ rejected: String(error) }));
          await fetch('/alive', { method: 'POST', body: JSON.stringify({ calledAt, answeredAt: Date.now(), outcome }) });
          await new Promise((resolve) => setTimeout(resolve, 1000));
        }
      })();`),
    '/alive': (req, res, body) => {
      const app = appOf(req);
      if (app) app.answers.push({ ...JSON.parse(body.toString('utf8')), receivedAt: Date.now() });
      res.writeHead(204);
      res.end();
    },
    '/downloads/latest.json': feed,
  },

  async run(t) {
    const peers = [];
    const peer = async (started) => {
      const made = await started;
      peers.push(made);
      return made;
    };
    const context = { origin: t.origin };
    const archiveRequests = {};

    await t.step('a release signed with the test key, and the peers of the faults that need their own', async () => {
      const file = path.join(t.work, kArchiveName);
      release.archive = crypto.randomBytes(256 * 1024);
      fs.writeFileSync(file, release.archive);
      await t.runChecked('minisign', ['-S', '-s', setting('HALVEX_E2E_SECRET_KEY'), '-m', file, '-x', `${file}.sig`,
        '-t', `timestamp:0\tfile:${kArchiveName}`], { timeoutMs: 60000 });
      release.signature = Buffer.from(fs.readFileSync(`${file}.sig`, 'utf8')).toString('base64');
      release.manifestFor = (url) => Buffer.from(JSON.stringify({ version: kVersion, url, signature: release.signature }));
      context.manifest = release.manifestFor(`${t.origin}${archivePath('unused')}`);

      const ca = { certFile: setting('HALVEX_E2E_TRUSTED_CERT') };
      ca.keyFile = ca.certFile.replace(/\.pem$/, '-key.pem');
      const now = Date.now();
      const day = 24 * 3600 * 1000;
      const otherHost = await hostile.issueCertificate(t.work, 'other-host', ca, { subjectAltName: `DNS:${kOtherHost}`,
        startDate: hostile.opensslDate(new Date(now - day)), endDate: hostile.opensslDate(new Date(now + day)) });
      const expired = await hostile.issueCertificate(t.work, 'expired', ca, { subjectAltName: 'IP:127.0.0.1',
        startDate: hostile.opensslDate(new Date(now - 3 * day)), endDate: hostile.opensslDate(new Date(now - day)) });
      const servesArchive = (name) => (req, res) => {
        archiveRequests[name] = (archiveRequests[name] || 0) + 1;
        res.writeHead(200, { 'Content-Type': 'application/gzip' });
        res.end(release.archive);
      };
      context.silent = await peer(hostile.silentPeer());
      context.plain = await peer(hostile.plainPeer((req, res) => res.end(context.manifest)));
      context.otherHost = await peer(hostile.tlsPeer(otherHost, servesArchive('archive-other-host-certificate')));
      context.expired = await peer(hostile.tlsPeer(expired, servesArchive('archive-expired-certificate')));
      context.served = (name, handler) => {
        t.workspace.route(archivePath(name), (req, res) => {
          archiveRequests[name] = (archiveRequests[name] || 0) + 1;
          handler(req, res);
        });
        return `${t.origin}${archivePath(name)}`;
      };
    });
    // Each case's feed handler: its fault, or the right feed leading to its archive fault.
    for (const [name, hostileCase] of Object.entries(cases)) {
      if (hostileCase.feed) {
        hostileCase.feedHandler = hostileCase.feed(context);
      } else {
        const manifest = release.manifestFor(hostileCase.archive(context));
        hostileCase.feedHandler = (req, res) => {
          res.writeHead(200, { 'Content-Type': 'application/json' });
          res.end(manifest);
        };
      }
      hostileCase.name = name;
    }

    const start = (name) => {
      const bundle = path.join(t.work, 'bundles', name, 'Halvex');
      const executable = bundleCopy(setting('HALVEX_E2E_APP'), bundle);
      const home = t.makeHome(name);
      const tmp = path.join(home, 'tmp');
      fs.mkdirSync(tmp);
      const app = t.launchBinary(executable, home,
        { env: { HALVEX_MULTIPLE_INSTANCES: '1', TMPDIR: tmp } });
      Object.assign(app, { name, bundle, tmp, feedRequests: [], answers: [], lines: [] });
      app.hostileCase = cases[name];
      let partial = '';
      app.child.stderr.on('data', (chunk) => {
        const lines = (partial + chunk).split('\n');
        partial = lines.pop();
        for (const line of lines) if (line.includes('[halvex updater]')) app.lines.push({ line, at: Date.now() });
      });
      apps.set(app.pid, app);
      return app;
    };
    const all = Object.keys(cases).map(start);

    await t.step(`${all.length} apps start, one per fault`, async () => {
      for (const app of all) await app.window({ timeoutMs: 120000 });
    });

    const expectedLines = (app) => (app.hostileCase.archive ? 2 : 1);
    await t.step('every fault ends its check with one line that says what went wrong', async () => {
      await t.waitUntil(() => all.every((app) => app.lines.length >= expectedLines(app)),
        { timeoutMs: 120000, intervalMs: 250, what: 'a line from every app' });
      const seen = {};
      for (const app of all) {
        seen[app.name] = updaterLines(app);
        console.log(`  ${app.name}: ${JSON.stringify(seen[app.name])} ${app.lines.at(-1).at - app.feedRequests[0]} ms after the feed request`);
      }
      for (const app of all) {
        const lines = updaterLines(app);
        t.assert.equal(lines.length, expectedLines(app), `${app.name}: ${lines.join(' | ')}`);
        if (app.hostileCase.archive) t.assert.match(lines[0], kAvailable, app.name);
        const { line } = app.hostileCase;
        t.assert.equal(lines.at(-1), typeof line === 'function' ? line(context) : line, app.name);
      }
    });

    await t.step('the page\'s calls are answered while the check stalls', async () => {
      for (const app of all.filter((candidate) => candidate.hostileCase.stall)) {
        const stalledFrom = app.feedRequests[0];
        const stalledUntil = app.lines.at(-1).at;
        const during = app.answers.filter((a) => a.calledAt > stalledFrom && a.answeredAt < stalledUntil);
        t.assert.ok(during.length > 0, `${app.name}: no call answered during ${stalledUntil - stalledFrom} ms`);
        for (const answer of during) t.assert.deepEqual(answer.outcome, { resolved: true });
        console.log(`  ${app.name}: ${during.length} calls answered during the ${stalledUntil - stalledFrom} ms stall`);
      }
    });

    await t.step('one check each and one download per archive fault; nothing left on disk', async () => {
      // The stall ended last: the other apps have had all that time to ask again.
      const counts = Object.fromEntries(all.map((app) => [app.name, app.feedRequests.length]));
      const expected = Object.fromEntries(all.map((app) => [app.name, app.hostileCase.feedRequests || 1]));
      t.assert.deepEqual(counts, expected);
      t.assert.deepEqual(archiveRequests, { 'archive-cut': 1, 'archive-503-retry-after': 1, 'archive-vast': 1 });
      // One connection each, refused in the TLS handshake: no request reached them.
      t.assert.deepEqual([context.silent, context.otherHost, context.expired].map((p) => p.connections), [1, 1, 1]);
      t.assert.equal(context.plain.connections, 0, 'the plain-http end of the redirect is never asked');
      t.assert.deepEqual(stray, []);
      for (const app of all) {
        t.assert.deepEqual(fs.readdirSync(path.dirname(app.bundle)), ['Halvex'], app.name);
        t.assert.deepEqual(fs.readdirSync(app.bundle), ['halvex'], app.name);
        t.assert.deepEqual(fs.readdirSync(app.tmp), [], app.name);
        t.assert.equal(app.lines.length, expectedLines(app), app.name);
      }
      const watched = Math.min(...all.filter((app) => !app.hostileCase.stall).map((app) => Date.now() - app.lines.at(-1).at));
      console.log(`  (watched every fast fault's app for at least ${watched} ms after its line)`);
    });

    // Eighteen apps end faster together than one after the other (as the harness would stop them).
    const stopping = Date.now();
    await Promise.all(all.map((app) => app.stop()));
    console.log(`  (stopped the apps in ${Date.now() - stopping} ms)`);
    for (const made of peers) await made.close();
  },
};
