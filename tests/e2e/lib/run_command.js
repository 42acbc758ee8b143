'use strict';
// Small helpers around child processes: every command has a deadline, and every long-lived process the
// harness starts is recorded so it can be stopped by its process id.
const { spawn, execFile } = require('node:child_process');

function run(command, args, { env = process.env, timeoutMs = 15000, input } = {}) {
  return new Promise((resolve) => {
    const child = execFile(command, args, { env, timeout: timeoutMs, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
      resolve({ code: error ? (typeof error.code === 'number' ? error.code : -1) : 0, stdout, stderr });
    });
    if (input !== undefined) {
      // A command that ends without reading its input closes the pipe first (EPIPE); its exit status says
      // whether it worked.
      child.stdin.on('error', () => {});
      child.stdin.end(input);
    }
  });
}

async function runChecked(command, args, options) {
  const result = await run(command, args, options);
  if (result.code !== 0) {
    throw new Error(`${command} ${args.join(' ')} failed (${result.code}): ${result.stderr.trim()}`);
  }
  return result.stdout;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns a truthy value or the deadline passes.
async function waitUntil(probe, { timeoutMs = 15000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await sleep(intervalMs);
  }
}

function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Stops one process by id: SIGTERM, then SIGKILL if it is still there after a grace period.
async function stopPid(pid, graceMs = 2000) {
  if (!pid || !isAlive(pid)) return;
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    return;
  }
  const deadline = Date.now() + graceMs;
  while (isAlive(pid) && Date.now() < deadline) await sleep(50);
  if (isAlive(pid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
}

// The ids of the direct children of `pid` (the web and network processes of the app, for example).
async function childPids(pid) {
  const { stdout } = await run('ps', ['-o', 'pid=,comm=', '--ppid', String(pid)]);
  return stdout
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean)
    .map((line) => {
      const [id, ...name] = line.split(/\s+/);
      return { pid: Number(id), name: name.join(' ') };
    });
}

module.exports = { spawn, run, runChecked, sleep, waitUntil, isAlive, stopPid, childPids };
