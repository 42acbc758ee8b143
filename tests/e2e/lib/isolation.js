'use strict';
// Where a scenario runs: in network and mount namespaces of its own, so that nothing else on the machine
// can reach it or be reached (its workspace listens on the build's fixed service host, 127.0.0.1:18443,
// in a network with nothing but its own loopback; abstract sockets, such as its session bus's, are private
// too), and whatever a privileged scenario mounts over the system's folders (lib/privileged.js) exists
// only there. Its home, runtime, cache, config, data and state folders are its own as well, for everything
// the desktop's daemons create (the accessibility bus, dconf, fontconfig's and Mesa's caches).
//
// run.js starts itself again inside the namespaces (runIsolated) and, once that run ends however it ends,
// kills whatever is left in its network namespace (a daemon that forked away from the harness), so
// nothing of the scenario outlives it.
// - As root: `unshare --net --mount`; the scenario is root, as the privileged scenarios need.
// - Otherwise, through an unprivileged user namespace: `unshare --map-root-user --net --mount` brings the
//   loopback up, and a nested user namespace maps the invoking user back to itself, so that the scenario
//   runs as the user it was started by (not as a root of a user namespace, which could neither become
//   nobody nor use pkexec): the scenarios that need root fail as they do outside.
// - Where neither works (no root and user namespaces disabled): under CI (CI set) the scenario fails with
//   the reason; elsewhere it runs in the machine's network, one at a time (a lock file in the system's
//   temporary folder), after a warning, with a private home all the same; the privileged scenarios then
//   refuse to run, since their mounts would reach the machine.
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// Set in the environment of the run inside the namespaces: "namespaces", or "shared" for the fallback.
const kMarker = 'HALVEX_E2E_ISOLATION';
// The mount namespace of the machine, as seen before the run entered its own, and a process that stays in it
// while the run goes on (the one that started the run).
const kHostMounts = 'HALVEX_E2E_HOST_MOUNT_NAMESPACE';
const kHostPid = 'HALVEX_E2E_HOST_PID';

const namespaceOf = (pid, kind) => {
  try {
    return fs.readlinkSync(`/proc/${pid}/ns/${kind}`);
  } catch {
    return null;
  }
};

function ipCommand() {
  return ['/usr/sbin/ip', '/sbin/ip', '/usr/bin/ip', '/bin/ip'].find((candidate) => fs.existsSync(candidate));
}

// The command that runs `argv` inside new namespaces with the loopback up, or the reason there is none.
function namespaceCommand(argv) {
  const ip = ipCommand();
  if (!ip) return { why: 'the ip command (package iproute2, see scripts/setup) is missing' };
  const common = ['--net', '--mount', '--propagation', 'private'];
  // X servers' sockets are paths as well as abstract names, and the web content sandbox can only use the
  // path: a folder of the run's own keeps one run's Xvfb from taking another's socket path.
  const lo = `${ip} link set lo up && mkdir -p -m 1777 /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix`;
  const inside = (args) => (process.getuid() === 0
    ? ['unshare', ...common, '--', 'sh', '-c', `${lo} && exec "$@"`, 'sh', ...args]
    : ['unshare', '--map-root-user', ...common, '--', 'sh', '-c',
      `${lo} && exec unshare --map-user=${process.getuid()} --map-group=${process.getgid()} -- "$@"`, 'sh', ...args]);
  const probe = spawnSync('unshare', inside(['true']).slice(1), { encoding: 'utf8' });
  if (probe.status !== 0) {
    const why = (probe.stderr || String(probe.error || '')).trim();
    return {
      why: process.getuid() === 0
        ? `unshare --net --mount failed as root: ${why}`
        : `not root, and unprivileged user namespaces are not available here (${why})`,
    };
  }
  return { command: inside(argv) };
}

// Kills every process that is still in the network namespace `netns` (never this process).
function reap(netns) {
  let reaped = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    if (namespaceOf(entry, 'net') !== netns) continue;
    try {
      process.kill(Number(entry), 'SIGKILL');
      reaped += 1;
    } catch {}
  }
  return reaped;
}

// Runs this program (process.argv) again in namespaces of its own and resolves with its exit status; null
// when this process is already that run.
async function runIsolated() {
  if (process.env[kMarker]) return null;
  const argv = [process.execPath, ...process.argv.slice(1)];
  const env = { ...process.env, [kHostMounts]: namespaceOf('self', 'mnt') || '', [kHostPid]: String(process.pid) };
  const { command, why } = namespaceCommand(argv);
  let child;
  if (command) {
    child = spawn(command[0], command.slice(1), { env: { ...env, [kMarker]: 'namespaces' }, stdio: 'inherit' });
  } else if (process.env.CI) {
    console.error(`not ok - the scenario runs in a private network namespace\n  ${why}`);
    return 1;
  } else {
    console.error(`warning: ${why}; the scenario runs in this machine's network, one at a time`);
    const lock = path.join(os.tmpdir(), 'halvex-e2e-shared-network.lock');
    child = spawn('flock', [lock, ...argv], { env: { ...env, [kMarker]: 'shared' }, stdio: 'inherit' });
  }
  // The namespace is the child's once unshare has entered it (it then executes the shell, which executes
  // the scenario: one process id throughout).
  const ownNetwork = namespaceOf('self', 'net');
  let netns = null;
  const watch = setInterval(() => {
    const found = namespaceOf(child.pid, 'net');
    if (found && found !== ownNetwork) {
      netns = found;
      clearInterval(watch);
    }
  }, 20);
  const forward = (signal) => child.kill(signal);
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, forward);
  const status = await new Promise((resolve) =>
    child.on('exit', (code, signal) => resolve(code ?? 128 + (os.constants.signals[signal] || 0))));
  clearInterval(watch);
  if (command && netns) {
    const reaped = reap(netns);
    if (reaped) console.log(`# stopped ${reaped} process(es) the scenario left in its namespace`);
  }
  return status;
}

// Whether this run is in a mount namespace of its own (not the machine's): the condition for mounting.
function hasPrivateMounts() {
  return process.env[kMarker] === 'namespaces' && Boolean(process.env[kHostMounts]) &&
    namespaceOf('self', 'mnt') !== process.env[kHostMounts];
}

// The path at which this run reaches `file` as the machine sees it, outside the run's mounts.
function onTheMachine(file) {
  if (!hasPrivateMounts()) return file;
  return path.join(`/proc/${process.env[kHostPid]}/root`, file);
}

// A home of the run's own under `root` and the environment that points the desktop's programs at it.
function privateSession(root) {
  const home = path.join(root, 'session');
  const dirs = { XDG_CACHE_HOME: 'cache', XDG_CONFIG_HOME: 'config', XDG_DATA_HOME: 'data',
    XDG_STATE_HOME: 'state', XDG_RUNTIME_DIR: 'runtime' };
  fs.mkdirSync(home, { mode: 0o700 });
  const env = { HOME: home };
  for (const [name, dir] of Object.entries(dirs)) {
    env[name] = path.join(home, dir);
    fs.mkdirSync(env[name], { mode: 0o700 });
  }
  return env;
}

module.exports = { runIsolated, hasPrivateMounts, onTheMachine, privateSession };
