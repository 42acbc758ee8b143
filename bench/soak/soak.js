#!/usr/bin/env node
'use strict';
// The soak: the real application (halvex_soak_app: the program's start-up, the test policy, and an update
// task whose clock runs --speedup times faster than real time) under Xvfb, with dunst on a private session
// bus and the loopback HTTPS workspace of the end-to-end tests, driven through --days simulated days.
//
// Simulated time is real time since the app started times the speedup, as the app's update clock counts it.
// The run is cut into slices of six simulated hours; each slice hands the page its share of the load (page.js
// makes the calls and checks every answer), and each simulated day kills the web process once, at least
// 21 real seconds after the last kill, so the crash guard (3 reloads in any 60 s) lets every crash reload.
// The update task checks on its own schedule; the feed offers a signed release 1.5.0 on every sixth check,
// and the harness answers the update dialog "Later" through the accessibility bus.
//
// At the end of each simulated day, at a quiet moment (the day's work answered, no dialog up, no update
// request for half a second), the UI process's VmRSS, open descriptors and threads are read ten times over
// three seconds: the median VmRSS and the fewest descriptors and threads count (threads also without those
// of GLib's shared pool, which GLib keeps for 15 s after their last task and ends on its own). The verdict compares
// the last day with the warm-up day (the tenth by default: resident memory climbs for the first days, as
// the caches and the allocator's arenas fill, and is flat from then on; the curve in bench/README.md shows
// it): resident memory may grow at most 2 MiB, descriptors and threads must be
// back at their warm-up counts, and every call, notification, message, navigation, crash reload and check
// must have been answered as expected. The table goes to standard output and to --out (soak.csv, soak.svg);
// the exit status is 0 when the verdict passes.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { Workspace, makeCertificate } = require('../../tests/e2e/lib/workspace');
const { startDesktop } = require('../../tests/e2e/lib/desktop');
const { App, makeHome, bundleCopy } = require('../../tests/e2e/lib/app');
const { NotificationBus } = require('../../tests/e2e/lib/bus_monitor');
const { oneDialog, shownDialogs, dialogWindow, clickButton } = require('../../tests/e2e/lib/dialogs');
const { runChecked, sleep, waitUntil, isAlive } = require('../../tests/e2e/lib/run_command');
const { soakPage } = require('./page');
const { writeSvg } = require('./plot');

const kHourMs = 3600 * 1000;
const kSliceHours = 6;
// The load of thirty simulated days (a shorter run gets its share), one crash a simulated day, and a release
// offered on every sixth check. --load changes any of them (crashes and offers: 1 or 0) to find which part
// of the load a trend follows.
const kMonth = { calls: 100000, notifications: 10000, messages: 1000, navigations: 500, crashes: 1, offers: 1 };
const kMaxMessageBytes = 1 << 20;
const kOfferEvery = 6;
const kMinCrashSpacingMs = 21000;
const kRssGrowthLimitKiB = 2048;
const kReadings = 10;
const kAvailable = '[halvex updater] 1.5.0 available (running 1.4.0)';

// Spreads `total` over `parts` as evenly as whole numbers allow.
const share = (total, parts, k) => Math.round(((k + 1) * total) / parts) - Math.round((k * total) / parts);

// A fixed pseudo-random sequence, so that every run sends the same message sizes.
function sizes(count) {
  let state = 0x2545f491;
  const next = () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
  // Every tenth message is the largest allowed; the rest from 1 byte to 1 MiB.
  return Array.from({ length: count }, (_, i) => (i % 10 === 9 ? kMaxMessageBytes : 1 + Math.floor(next() * kMaxMessageBytes)));
}

// What each descriptor is open on, its numbers replaced by N ("socket:[N]", "anon_inode:[eventfd]").
function descriptorKinds(pid) {
  return fs.readdirSync(`/proc/${pid}/fd`).map((fd) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/fd/${fd}`).replace(/\d+/g, 'N');
    } catch {
      return 'closed while read';
    }
  }).sort();
}

function threadNames(pid) {
  return fs.readdirSync(`/proc/${pid}/task`).map((task) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
    } catch {
      return 'ended while read';
    }
  }).sort();
}

function sampleProcess(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const names = threadNames(pid);
  return {
    rssKiB: Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]),
    threads: Number(/^Threads:\s+(\d+)/m.exec(status)[1]),
    fds: fs.readdirSync(`/proc/${pid}/fd`).length,
    threadNames: names,
    // GLib's shared pool ("pool-halvex"): GLib keeps an idle worker for 15 s after its last task, and at
    // this speed the app's GLib work of every few real seconds keeps one alive most of the time.
    poolThreads: names.filter((name) => name.startsWith('pool-')).length,
    descriptorKinds: descriptorKinds(pid),
  };
}

// The entries of list `a` that `b` lacks, counted: "2 x socket:[N]".
function missingFrom(a, b) {
  const left = new Map();
  for (const x of b) left.set(x, (left.get(x) || 0) + 1);
  const missing = new Map();
  for (const x of a) {
    if (left.get(x) > 0) left.set(x, left.get(x) - 1);
    else missing.set(x, (missing.get(x) || 0) + 1);
  }
  return [...missing].map(([x, n]) => `${n} x ${x}`);
}

async function makeRelease(work, { tool, secretKey, publicKey, app, origin }) {
  const folder = path.join(work, 'release-1.5.0', 'Halvex');
  fs.mkdirSync(folder, { recursive: true });
  await runChecked('strip', ['-o', path.join(folder, 'halvex'), app]);
  fs.writeFileSync(path.join(folder, '.halvex-bundle'), '');
  const archive = path.join(work, 'Halvex-1.5.0.tar.gz');
  await runChecked(tool, ['pack', folder, '--output', archive, '--name', 'Halvex'], { timeoutMs: 120000 });
  const comment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:Halvex-1.5.0.tar.gz\tversion:1.5.0`;
  await runChecked('minisign', ['-S', '-s', secretKey, '-m', archive, '-x', `${archive}.sig`, '-t', comment],
    { timeoutMs: 60000, input: '' });
  const manifest = path.join(work, 'latest.json');
  await runChecked(tool, ['manifest', '--archive', archive, '--signature', `${archive}.sig`, '--version', '1.5.0',
    '--public-key', publicKey, '--url', `${origin}/downloads/Halvex-1.5.0.tar.gz`, '--output', manifest],
  { timeoutMs: 60000 });
  return { manifest: fs.readFileSync(manifest), archive: fs.readFileSync(archive) };
}

const kDunstConfig = `[global]
  notification_limit = 0
  idle_threshold = 0
  history_length = 20
[urgency_low]
  timeout = 1
[urgency_normal]
  timeout = 1
[urgency_critical]
  timeout = 1
`;

function formatTable(rows) {
  const lines = ['| simulated day | real time (s) | VmRSS (MiB) | open fds | threads | of them not GLib pool workers | page calls | notifications | channel messages | navigations | crashes | update checks |',
    '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|'];
  for (const r of rows) {
    lines.push(`| ${r.day} | ${r.realS} | ${(r.rssKiB / 1024).toFixed(1)} | ${r.fds} | ${r.threads} | ${r.ownThreads} | ${r.calls} | ` +
      `${r.notifications} | ${r.messages} | ${r.navigations} | ${r.crashes} | ${r.checks} |`);
  }
  return lines.join('\n');
}

async function main() {
  const { values } = parseArgs({
    options: {
      app: { type: 'string' },
      cert: { type: 'string' },
      'service-host': { type: 'string' },
      'release-tool': { type: 'string' },
      'secret-key': { type: 'string' },
      'public-key': { type: 'string' },
      days: { type: 'string', default: '30' },
      'warm-up-days': { type: 'string', default: '10' },
      speedup: { type: 'string', default: '3600' },
      out: { type: 'string' },
      load: { type: 'string', default: '' },
    },
  });
  const month = { ...kMonth };
  for (const item of values.load.split(',').filter(Boolean)) {
    const [key, value] = item.split('=');
    if (!(key in month) || !/^\d+$/.test(value || '')) throw new Error(`--load takes key=count for ${Object.keys(month)}: ${item}`);
    month[key] = Number(value);
  }
  for (const name of ['app', 'cert', 'service-host', 'release-tool', 'secret-key', 'public-key']) {
    if (!values[name]) {
      console.error(`usage: soak.js --app BIN --cert PEM --service-host HOST:PORT --release-tool BIN --secret-key KEY ` +
        `--public-key PUB [--days 30] [--warm-up-days 10] [--speedup 3600] [--out DIR] [--load calls=N,...]  (missing --${name})`);
      return 2;
    }
  }
  const days = Number(values.days);
  const warmUpDays = Number(values['warm-up-days']);
  const speedup = Number(values.speedup);
  if (!(days >= 1 && warmUpDays >= 0 && warmUpDays < days && speedup >= 1)) throw new Error('bad --days, --warm-up-days or --speedup');
  const [, host, port] = /^\[?([^\]]+?)\]?:(\d+)$/.exec(values['service-host']) || [];
  const slices = (days * 24) / kSliceHours;
  const sliceMs = (kSliceHours * kHourMs) / speedup;
  const total = Object.fromEntries(Object.entries(month).map(([k, v]) => [k, Math.round((v * days) / 30)]));
  const messageSizes = sizes(total.messages);

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'halvex-soak-'));
  const workspace = new Workspace();
  let desktop;
  let bus;
  let app;
  const failures = [];
  const fail = (what) => {
    failures.push(what);
    console.log(`FAILED: ${what}`);
  };
  try {
    // --- The workspace: the page, its work orders, the feed and the release.
    const pendingWork = new Map();
    const queuedWork = new Map();
    workspace.route('/app', soakPage());
    workspace.route('/work', (req, res, body, url) => {
      const visit = url.searchParams.get('visit');
      const answer = (order) => {
        res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
        res.end(JSON.stringify(order));
      };
      if (queuedWork.has(visit)) {
        answer(queuedWork.get(visit));
        queuedWork.delete(visit);
      } else {
        pendingWork.set(visit, answer);
      }
    });
    const give = (visit, order) => {
      if (pendingWork.has(visit)) {
        pendingWork.get(visit)(order);
        pendingWork.delete(visit);
      } else {
        queuedWork.set(visit, order);
      }
    };

    const updates = { checks: [], downloads: 0, laters: 0, busy: false, lastRequestAt: 0 };
    let release;
    let appStartedAt = 0;
    const simHours = (at) => ((at - appStartedAt) * speedup) / kHourMs;
    let mainWindow;
    const answerLater = async () => {
      try {
        const id = await dialogWindow(app, 'Update Halvex', [mainWindow]);
        await app.raise(id);
        // xdotool's mousemove --sync waits for the pointer to move: it must not already be on the button.
        await app.xdotool(['mousemove', '0', '0']);
        const dialog = await oneDialog(app, (d) => d.buttons.length === 2, 'the update dialog');
        await clickButton(app, dialog.buttons.find((b) => b.name === 'Later'));
        await waitUntil(async () => (await shownDialogs(app)).length === 0, { timeoutMs: 30000, what: 'the dialog to close' });
        updates.laters += 1;
        updates.checks[updates.checks.length - 1].answeredAt = Date.now();
      } catch (error) {
        fail(`answering "Later": ${error.message}`);
      } finally {
        updates.busy = false;
        updates.lastRequestAt = Date.now();
      }
    };
    workspace.route('/downloads/latest.json', (req, res) => {
      const offered = month.offers > 0 && (updates.checks.length + 1) % kOfferEvery === 0;
      updates.checks.push({ at: Date.now(), offered });
      updates.lastRequestAt = Date.now();
      if (!offered) {
        res.writeHead(204).end();
        return;
      }
      updates.busy = true;
      res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
      res.end(release.manifest);
      answerLater();
    });
    workspace.route('/downloads/Halvex-1.5.0.tar.gz', (req, res) => {
      updates.downloads += 1;
      updates.lastRequestAt = Date.now();
      res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': release.archive.length });
      res.end(release.archive);
    });

    const tls = await makeCertificate(path.resolve(values.cert), host);
    await workspace.listen({ host, port: Number(port), tls });
    release = await makeRelease(work, {
      tool: values['release-tool'], secretKey: values['secret-key'], publicKey: values['public-key'],
      app: path.resolve(values.app), origin: workspace.origin,
    });
    const dunstConfig = path.join(work, 'dunstrc');
    fs.writeFileSync(dunstConfig, kDunstConfig);
    desktop = await startDesktop(process.env, { backend: 'x11', dunstConfig });
    bus = await new NotificationBus(desktop.env).start();

    // --- The app, from a bundle of its own so that its update task runs.
    const bundle = path.join(work, 'installed', 'Halvex');
    const executable = bundleCopy(path.resolve(values.app), bundle);
    fs.writeFileSync(path.join(bundle, '.halvex-bundle'), '');
    app = new App(executable, desktop.env, makeHome(work, 'home'), desktop.driver);
    app.start({ env: { HALVEX_SOAK_SPEEDUP: String(speedup) } });
    appStartedAt = app.startedAt;
    mainWindow = await app.window({ timeoutMs: 60000 });
    // Each load reports a visit id of its own; the next load is the first report of a visit not seen yet.
    const visits = new Set();
    const nextLoad = async (since, what) => {
      const load = await workspace.waitForReport((r) => r.event === 'load' && !visits.has(r.visit),
        { timeoutMs: 60000, since, what });
      visits.add(load.visit);
      return load.visit;
    };
    let visit = await nextLoad(0, 'the first load');

    // --- Counters and samples.
    const done = { calls: 0, answered: 0, emits: 0, deliveries: 0, notifications: 0, notified: 0, messages: 0,
      streamed: 0, streamedBytes: 0, navigations: 0, crashes: 0 };
    let wrongSeen = 0;
    const rows = [];
    const startedAt = Date.now();
    const sample = async (day) => {
      // Ten readings 300 ms apart: the fewest threads and descriptors among them (a worker that is running
      // or a socket that is closing is not part of the process's steady state), and the median VmRSS.
      // An update check during the readings starts them again (five times at most): its download, dialog
      // and connections are not the process's steady state either.
      let readings = [];
      for (let attempt = 0; attempt < 5; attempt += 1) {
        await waitUntil(async () => !updates.busy && Date.now() - updates.lastRequestAt > 500,
          { timeoutMs: 120000, intervalMs: 100, what: 'a quiet moment of the update task' });
        const readingsStarted = Date.now();
        readings = [];
        for (let i = 0; i < kReadings; i += 1) {
          await sleep(300);
          readings.push(sampleProcess(app.pid));
        }
        if (!updates.busy && updates.lastRequestAt < readingsStarted) break;
      }
      const quietest = readings.reduce((a, b) => (b.threads + b.fds < a.threads + a.fds ? b : a));
      const s = {
        ...quietest,
        rssKiB: readings.map((r) => r.rssKiB).sort((a, b) => a - b)[kReadings >> 1],
        threads: Math.min(...readings.map((r) => r.threads)),
        ownThreads: Math.min(...readings.map((r) => r.threads - r.poolThreads)),
        fds: Math.min(...readings.map((r) => r.fds)),
        threadsSeen: `${Math.min(...readings.map((r) => r.threads))}-${Math.max(...readings.map((r) => r.threads))}`,
        fdsSeen: `${Math.min(...readings.map((r) => r.fds))}-${Math.max(...readings.map((r) => r.fds))}`,
      };
      const row = { day, simDays: (simHours(Date.now()) / 24).toFixed(2), realS: Math.round((Date.now() - startedAt) / 1000),
        ...s, calls: done.calls, notifications: done.notifications, messages: done.messages,
        navigations: done.navigations, crashes: done.crashes, checks: updates.checks.length };
      const previous = rows[rows.length - 1];
      rows.push(row);
      if (previous) {
        for (const key of ['threadNames', 'descriptorKinds']) {
          const gained = missingFrom(row[key], previous[key]);
          const lost = missingFrom(previous[key], row[key]);
          if (gained.length || lost.length) console.log(`  ${key} since day ${previous.day}: +[${gained.join(', ')}] -[${lost.join(', ')}]`);
        }
      }
      console.log(`day ${day} (simulated ${row.simDays} d, real ${row.realS} s): VmRSS ${(s.rssKiB / 1024).toFixed(1)} MiB, ` +
        `${s.fds} fds (${s.fdsSeen}), ${s.threads} threads (${s.threadsSeen}; ${s.ownThreads} not GLib's pool); ${row.calls} calls, ${row.notifications} notifications, ` +
        `${row.messages} messages, ${row.navigations} navigations, ${row.crashes} crashes, ${row.checks} checks`);
    };
    await sample(0);

    // --- The slices.
    let lastCrashAt = 0;
    let orderId = 0;
    let firstCall = 0;
    let firstNotification = 0;
    let firstMessage = 0;
    const runOrder = async (order) => {
      const since = Date.now();
      give(visit, order);
      const r = await workspace.waitForReport((x) => x.event === 'done' && x.id === order.id, { timeoutMs: 120000, since })
        .catch(() => {
          const stuck = workspace.reportsMatching((x) => x.event === 'stuck' && x.id === order.id).pop();
          const errors = workspace.reportsMatching((x) => x.event === 'page-error');
          const recent = workspace.requests.slice(-8).map((q) => q.path);
          throw new Error(`order ${order.id} unanswered after 120 s: ${JSON.stringify(stuck || errors)}; ` +
            `last requests ${JSON.stringify(recent)}; waiting ${[...pendingWork.keys()]}; queued ${[...queuedWork.keys()]}; ` +
            `app stderr: ${app.stderr.slice(-1500)}`);
        });
      done.calls += r.calls;
      done.answered += r.answered;
      done.emits += r.emits;
      done.deliveries += r.deliveries;
      done.notifications += order.notifications;
      done.notified += r.notified;
      done.messages += order.sizes.length;
      done.streamed += r.streamed;
      done.streamedBytes += r.streamedBytes;
      if (r.wrong.length && wrongSeen++ < 10) fail(`order ${order.id}: ${JSON.stringify(r.wrong)}`);
      if (order.then !== 'stay') {
        visit = await nextLoad(since, `the load after order ${order.id} (${order.then})`);
        done.navigations += 1;
      }
    };
    for (let k = 0; k < slices; k += 1) {
      const due = appStartedAt + (k * sliceMs);
      if (Date.now() < due) await sleep(due - Date.now());

      // Once a simulated day, at its middle: the web process dies and the page must come back.
      if (month.crashes > 0 && k % 4 === 2) {
        if (Date.now() - lastCrashAt < kMinCrashSpacingMs) await sleep(kMinCrashSpacingMs - (Date.now() - lastCrashAt));
        const victim = await waitUntil(() => app.webProcessPid(), { what: 'the web process' });
        const since = Date.now();
        process.kill(victim, 'SIGKILL');
        lastCrashAt = since;
        try {
          visit = await nextLoad(since, 'the reload after a crash');
          const replacement = await waitUntil(() => app.webProcessPid(), { what: 'a new web process' });
          assert.notEqual(replacement, victim);
          done.crashes += 1;
        } catch (error) {
          fail(`crash ${done.crashes + 1}: ${error.message}`);
          break;
        }
      }

      const navigations = share(total.navigations, slices, k);
      const parts = navigations + 1;
      const calls = share(total.calls, slices, k);
      const notifications = share(total.notifications, slices, k);
      const messages = share(total.messages, slices, k);
      const sliceSizes = messageSizes.slice(firstMessage, firstMessage + messages);
      firstMessage += messages;
      try {
        for (let part = 0; part < parts; part += 1) {
          orderId += 1;
          const order = {
            id: orderId,
            firstCall,
            calls: share(calls, parts, part),
            firstNotification,
            notifications: share(notifications, parts, part),
            sizes: sliceSizes.filter((_, i) => i % parts === part),
            then: part === parts - 1 ? 'stay' : (orderId % 2 ? 'reload' : 'navigate'),
          };
          firstCall += order.calls;
          firstNotification += order.notifications;
          await runOrder(order);
        }
      } catch (error) {
        fail(`slice ${k}: ${error.message}`);
        break;
      }
      if ((k + 1) % (24 / kSliceHours) === 0) {
        // At the day's end: the next slice is due then.
        const dayEnd = appStartedAt + ((k + 1) * sliceMs);
        if (Date.now() < dayEnd) await sleep(dayEnd - Date.now());
        await sample((k + 1) / (24 / kSliceHours));
      }
      if (!isAlive(app.pid)) {
        fail('the app ended');
        break;
      }
    }
    const realSeconds = Math.round((Date.now() - startedAt) / 1000);

    // --- What arrived, counted exactly.
    await waitUntil(() => bus.messages('Notify').filter((m) => m.kind === 'method call').length >= done.notifications,
      { timeoutMs: 60000, intervalMs: 1000, what: 'every Notify call on the bus' }).catch(() => {});
    const notifyCalls = bus.messages('Notify').filter((m) => m.kind === 'method call').length;
    const updaterLines = app.stderr.split('\n').filter((line) => line.includes('[halvex updater]'));
    const offers = updates.checks.filter((c) => c.offered).length;
    const counts = {
      'page calls made': [done.calls, total.calls],
      'page calls answered': [done.answered, total.calls],
      'events delivered back': [done.deliveries, done.emits],
      'notifications answered': [done.notified, total.notifications],
      'Notify calls on the bus': [notifyCalls, total.notifications],
      'channel messages received intact': [done.streamed, total.messages],
      'navigations and reloads': [done.navigations, total.navigations],
      'crashes reloaded': [done.crashes, month.crashes > 0 ? days : 0],
      '"available" lines': [updaterLines.filter((l) => l === kAvailable).length, offers],
      'other updater lines': [updaterLines.filter((l) => l !== kAvailable).length, 0],
      'downloads of the release': [updates.downloads, offers],
      '"Later" answers': [updates.laters, offers],
    };
    console.log('\nload:');
    for (const [what, [got, want]] of Object.entries(counts)) {
      console.log(`  ${what}: ${got} (expected ${want})`);
      if (got !== want) fail(`${what}: ${got}, expected ${want}`);
    }
    console.log(`  channel bytes: ${(done.streamedBytes / 2 ** 20).toFixed(0)} MiB; page calls made: ${done.calls}`);
    if (updaterLines.some((l) => l !== kAvailable)) console.log(`  updater lines: ${JSON.stringify([...new Set(updaterLines)])}`);
    // Whatever else the app wrote, each distinct line once with its count.
    const otherLines = new Map();
    for (const line of app.stderr.split('\n')) {
      if (line && !line.includes('[halvex updater]')) otherLines.set(line, (otherLines.get(line) || 0) + 1);
    }
    console.log(`the app's other standard error lines (${otherLines.size} distinct):`);
    for (const [line, n] of [...otherLines].slice(0, 20)) console.log(`  ${n} x ${line.slice(0, 300)}`);

    // The update schedule as the app ran it: the wait before each check, by what the previous check found.
    const gaps = { 'after nothing newer': [], 'after "Later"': [] };
    for (let i = 1; i < updates.checks.length; i += 1) {
      const gap = simHours(updates.checks[i].at) - simHours(updates.checks[i - 1].at);
      gaps[updates.checks[i - 1].offered ? 'after "Later"' : 'after nothing newer'].push(gap);
    }
    console.log(`update checks: ${updates.checks.length} (${offers} offered 1.5.0); first at ` +
      `${(simHours(updates.checks[0]?.at ?? 0) * 3600).toFixed(0)} simulated s`);
    for (const [what, list] of Object.entries(gaps)) {
      if (!list.length) continue;
      const mean = list.reduce((a, b) => a + b, 0) / list.length;
      console.log(`  simulated hours to the next check ${what}: mean ${mean.toFixed(2)}, ` +
        `min ${Math.min(...list).toFixed(2)}, max ${Math.max(...list).toFixed(2)} (${list.length})`);
    }

    // --- The verdict.
    console.log(`\n${formatTable(rows)}\n`);
    const warm = rows.find((r) => r.day === warmUpDays);
    const last = rows[rows.length - 1];
    if (!warm || last.day !== days) {
      fail(`the run did not reach day ${days}`);
    } else {
      const growth = last.rssKiB - warm.rssKiB;
      console.log(`from day ${warm.day} to day ${last.day}: VmRSS ${growth >= 0 ? '+' : ''}${(growth / 1024).toFixed(2)} MiB ` +
        `(limit +2 MiB), fds ${warm.fds} -> ${last.fds}, threads other than GLib's pool ${warm.ownThreads} -> ` +
        `${last.ownThreads} (all threads ${warm.threads} -> ${last.threads})`);
      for (const [what, key] of [['threads', 'threadNames'], ['descriptors', 'descriptorKinds']]) {
        const gained = missingFrom(last[key], warm[key]);
        const lost = missingFrom(warm[key], last[key]);
        if (gained.length || lost.length) {
          console.log(`  ${what} at day ${last.day} that day ${warm.day} did not have: ${gained.join(', ') || 'none'}; ` +
            `the reverse: ${lost.join(', ') || 'none'}`);
        }
      }
      if (growth > kRssGrowthLimitKiB) fail(`VmRSS grew ${growth} KiB after the warm-up`);
      if (last.fds !== warm.fds) fail(`open descriptors ${warm.fds} -> ${last.fds}`);
      if (last.ownThreads !== warm.ownThreads) fail(`threads other than GLib's pool ${warm.ownThreads} -> ${last.ownThreads}`);
    }
    console.log(`real time of the simulated days: ${realSeconds} s`);
    if (values.out) {
      fs.mkdirSync(values.out, { recursive: true });
      const csv = ['day,simulated_days,real_s,vmrss_kib,fds,threads,threads_not_glib_pool,page_calls,notifications,channel_messages,navigations,crashes,update_checks',
        ...rows.map((r) => [r.day, r.simDays, r.realS, r.rssKiB, r.fds, r.threads, r.ownThreads, r.calls, r.notifications, r.messages,
          r.navigations, r.crashes, r.checks].join(','))].join('\n');
      fs.writeFileSync(path.join(values.out, 'soak.csv'), `${csv}\n`);
      writeSvg(path.join(values.out, 'soak.svg'), rows, warmUpDays);
      console.log(`wrote ${path.join(values.out, 'soak.csv')} and soak.svg`);
    }
  } finally {
    if (app) await app.stop();
    if (bus) await bus.stop();
    if (desktop) await desktop.stop();
    await workspace.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(failures.length ? `verdict: FAIL (${failures.length} problems)` : 'verdict: PASS');
  return failures.length ? 1 : 0;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error.stack || String(error));
    process.exit(1);
  },
);
