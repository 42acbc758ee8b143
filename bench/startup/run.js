#!/usr/bin/env node
'use strict';
// Start-up benchmark: the application against a minimal GTK + WebKitGTK program loading the same page in
// the same run, alternating, each start with a fresh home. The minimal program runs twice over: as it is,
// and with the engine features the application switches on (the web sandbox, spell checking), whose cost
// is the engine's: the second ratio is what the application's own work adds.
//
//   node bench/startup/run.js --app build/bench/src/app/halvex --minimal build/bench/bench/startup/startup_minimal \
//        [--cert build/bench/cert.pem] [--service-host 127.0.0.1:18443] [--runs 9]
//
// Time: from just before the process is spawned to the moment the workspace receives the page's load
// report (sent from the page's load event, i.e. when the main frame has finished loading). Memory: the sum
// of VmHWM (peak resident set) of the UI process and its WebKit web and network processes, read one second
// after the load. Both are reported as medians and as the ratios application / minimal (goals: time ≤ 1.02,
// memory ≤ 1.03).
// The application starts its update task once its window is up, so this measures start-up with the task
// running; the task must not touch the network in that time (its first check comes 15 s later), which the
// count of feed requests shows.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { Workspace, makeCertificate } = require('../../tests/e2e/lib/workspace');
const { startDesktop } = require('../../tests/e2e/lib/desktop');
const { spawn, sleep, stopPid, childPids } = require('../../tests/e2e/lib/run_command');

const demo = path.join(__dirname, '../../tools/demo-workspace');
const page = fs
  .readFileSync(path.join(demo, 'app.html'), 'utf8')
  .replace('</body>', "<script>addEventListener('load', () => fetch('/loaded', { method: 'POST' }));</script></body>");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function vmHwmKiB(pid) {
  try {
    const m = /^VmHWM:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

async function processTree(pid) {
  const all = [pid];
  for (const child of await childPids(pid)) all.push(...(await processTree(child.pid)));
  return all;
}

async function measure(command, args, env, workspace) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'halvex-bench-home-'));
  const loaded = new Promise((resolve) => (workspace.onLoaded = resolve));
  const started = performance.now();
  const child = spawn(command, args, {
    env: { ...env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CACHE_HOME: `${home}/cache`, XDG_CONFIG_HOME: `${home}/config` },
    stdio: 'ignore',
  });
  const timeout = sleep(60000).then(() => null);
  const at = await Promise.race([loaded, timeout]);
  if (at === null) throw new Error(`${command} did not load the page within 60 s`);
  await sleep(1000);
  const pids = await processTree(child.pid);
  const memoryKiB = pids.reduce((sum, pid) => sum + vmHwmKiB(pid), 0);
  for (const pid of pids.reverse()) await stopPid(pid);
  fs.rmSync(home, { recursive: true, force: true });
  return { ms: at - started, memoryKiB, processes: pids.length };
}

async function main() {
  const { values } = parseArgs({
    options: {
      app: { type: 'string' },
      minimal: { type: 'string' },
      cert: { type: 'string', default: path.resolve(__dirname, '../../build/bench/cert.pem') },
      'service-host': { type: 'string', default: '127.0.0.1:18443' },
      runs: { type: 'string', default: '9' },
    },
  });
  if (!values.app || !values.minimal) {
    console.error('usage: run.js --app BIN --minimal BIN [--cert PEM] [--service-host HOST:PORT] [--runs N]');
    return 2;
  }
  const [host, port] = values['service-host'].split(':');
  const url = `https://${values['service-host']}/app`;
  const tls = await makeCertificate(path.resolve(values.cert), host);
  const workspace = new Workspace();
  workspace.route('/app', page);
  for (const file of ['app.css', 'app.js']) workspace.route(`/${file}`, (req, res) => {
    res.writeHead(200, { 'Content-Type': file.endsWith('.css') ? 'text/css' : 'text/javascript' });
    res.end(fs.readFileSync(path.join(demo, file)));
  });
  workspace.route('/api/items', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end('[{"title":"Quarterly report","owner":"Mara","due":"Fri"}]');
  });
  let feedRequests = 0;
  workspace.route('/downloads/latest.json', (req, res) => {
    feedRequests += 1;
    res.writeHead(204);
    res.end();
  });
  workspace.route('/loaded', (req, res) => {
    const at = performance.now();
    res.writeHead(204);
    res.end();
    if (workspace.onLoaded) workspace.onLoaded(at);
  });
  await workspace.listen({ host, port: Number(port), tls });
  const desktop = await startDesktop(process.env);
  const programs = {
    app: [path.resolve(values.app), []],
    minimal: [path.resolve(values.minimal), [url, path.resolve(values.cert), host]],
    floor: [path.resolve(values.minimal), ['--engine-features', url, path.resolve(values.cert), host]],
  };
  const samples = { app: [], minimal: [], floor: [] };
  // Each round starts the three in another order, so that none is always first after the previous round.
  const orders = [['app', 'minimal', 'floor'], ['minimal', 'floor', 'app'], ['floor', 'app', 'minimal']];
  try {
    // One unmeasured start of each warms the file cache, so the first measured round is not penalised.
    for (const name of orders[0]) await measure(...programs[name], desktop.env, workspace);
    for (let i = 0; i < Number(values.runs); ++i) {
      for (const name of orders[i % orders.length]) {
        const sample = await measure(...programs[name], desktop.env, workspace);
        samples[name].push(sample);
        console.log(`${name.padEnd(8)} run ${i + 1}: ${sample.ms.toFixed(0)} ms, ${(sample.memoryKiB / 1024).toFixed(1)} MiB peak over ${sample.processes} processes`);
      }
    }
  } finally {
    await desktop.stop();
    await workspace.close();
  }
  const summary = (name) => ({
    ms: median(samples[name].map((s) => s.ms)),
    mib: median(samples[name].map((s) => s.memoryKiB)) / 1024,
  });
  const app = summary('app');
  const minimal = summary('minimal');
  const floor = summary('floor');
  const ratio = (a, b) => (a / b).toFixed(3);
  console.log('');
  console.log(`start → load finished, median: app ${app.ms.toFixed(0)} ms, minimal ${minimal.ms.toFixed(0)} ms, ` +
    `minimal with the engine features ${floor.ms.toFixed(0)} ms`);
  console.log(`  ratio to minimal ${ratio(app.ms, minimal.ms)}, to minimal with the engine features ${ratio(app.ms, floor.ms)}`);
  console.log(`peak memory (VmHWM sum), median: app ${app.mib.toFixed(1)} MiB, minimal ${minimal.mib.toFixed(1)} MiB, ` +
    `minimal with the engine features ${floor.mib.toFixed(1)} MiB`);
  console.log(`  ratio to minimal ${ratio(app.mib, minimal.mib)}, to minimal with the engine features ${ratio(app.mib, floor.mib)}`);
  console.log(`update feed requests while the app started: ${feedRequests} (goal: 0, the first check waits 15 s)`);
  const met = (value, goal) => (value <= goal ? 'met' : 'NOT met');
  console.log(`goals against minimal: time ≤ 1.02 ${met(app.ms / minimal.ms, 1.02)}, memory ≤ 1.03 ${met(app.mib / minimal.mib, 1.03)}`);
  console.log(`goals against minimal with the engine features: time ≤ 1.02 ${met(app.ms / floor.ms, 1.02)}, ` +
    `memory ≤ 1.03 ${met(app.mib / floor.mib, 1.03)}`);
  return 0;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error.stack || String(error));
    process.exit(1);
  },
);
