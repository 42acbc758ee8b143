'use strict';
// The machine's system folders as a privileged scenario needs them, private to the scenario: polkit's rules
// and actions folders hold copies of the machine's own files plus what the scenario adds, the system bus's
// folder and /opt start empty, and a system bus and polkitd of the scenario's own run on them. All of it is
// mounted in the scenario's own mount namespace (lib/isolation.js), so whatever ends the run (a kill -9
// included) nothing of it reaches the machine's folders: the mounts end with the namespace's last process,
// and the run kills whatever it left in its namespace.
//
//   const system = await privateSystem(t);          // the folders, mounted
//   ... cmake --install --prefix /opt/... (its polkit action lands in the private actions folder) ...
//   system.addRule('00-halvex-e2e-update.rules', 'polkit.addRule(...)');
//   await system.startPolkit();                     // the system bus and polkitd, on those folders
//   ... /usr/bin/pkexec ...
// The daemons are stopped and the folders unmounted when the scenario ends (t.atExit), or by system.stop().
//
// Needs root and the run's own mount namespace; refuses otherwise, before it changes anything.
const fs = require('node:fs');
const path = require('node:path');
const { spawn, run, runChecked, stopPid, waitUntil } = require('./run_command');
const { hasPrivateMounts } = require('./isolation');

const kRules = '/etc/polkit-1/rules.d';
const kActions = '/usr/share/polkit-1/actions';
const kSystemBusFolder = '/run/dbus';
const kPolkitd = '/usr/lib/polkit-1/polkitd';

const systemBus = (...args) =>
  run('dbus-send', ['--system', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', ...args]);
const polkitRuns = async () =>
  (await systemBus('org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.PolicyKit1')).stdout.includes('boolean true');

// Why the privileged scenarios cannot run here, or null.
function whyNoPrivateSystem() {
  if (process.getuid() !== 0) return 'it needs root (to mount over the system folders and start polkitd)';
  if (!hasPrivateMounts()) {
    return 'the run has no mount namespace of its own (lib/isolation.js): mounting here would change the machine';
  }
  for (const needed of [kRules, kActions, kPolkitd, '/usr/bin/pkexec']) {
    if (!fs.existsSync(needed)) return `${needed} is missing: install pkexec and polkitd (scripts/setup)`;
  }
  return null;
}

// `copies` are more system folders to give the scenario copies of (the dpkg database for a package's install,
// say), `empties` more to give it empty, root's own; each must exist on the machine. `privateOpt` false leaves
// the machine's /opt in place, for a scenario that installs there through the machine's own dpkg.
async function privateSystem(t, { copies = [], empties = [], privateOpt = true } = {}) {
  const why = whyNoPrivateSystem();
  if (why) throw new Error(`a privileged scenario cannot run here: ${why}`);
  const mounted = [];
  const started = [];
  const stop = async () => {
    for (const pid of started.splice(0).reverse()) await stopPid(pid);
    for (const target of mounted.splice(0).reverse()) await run('umount', ['--lazy', target]);
  };
  t.atExit(stop);
  const mount = async (args, target) => {
    await runChecked('mount', [...args, target]);
    mounted.push(target);
  };
  try {
    // The copies are read by polkitd as its own user: the folders on the way must let it through.
    fs.chmodSync(t.work, 0o711);
    const copyRoot = fs.mkdtempSync(path.join(t.work, 'system-'));
    fs.chmodSync(copyRoot, 0o755);
    for (const [index, folder] of [kRules, kActions, ...copies].entries()) {
      const copy = path.join(copyRoot, String(index));
      // cp -a keeps the owners and modes (the rules folder is polkitd's to read, no one else's).
      await runChecked('cp', ['-a', folder, copy]);
      await mount(['--bind', copy], folder);
    }
    // An empty system bus folder: the system bus here is the scenario's own, whether or not the machine
    // runs one. Where the machine has no /run/dbus, /run itself is covered, to make no folder on the machine.
    if (fs.existsSync(kSystemBusFolder)) {
      await mount(['-t', 'tmpfs', '-o', 'mode=0755', 'halvex-e2e'], kSystemBusFolder);
    } else {
      await mount(['-t', 'tmpfs', '-o', 'mode=0755', 'halvex-e2e'], '/run');
      fs.mkdirSync(kSystemBusFolder, { mode: 0o755 });
    }
    // /opt, where the scenario lays out root's bundles: empty, and root's alone as the root helper requires.
    for (const folder of [...(privateOpt ? ['/opt'] : []), ...empties]) {
      await mount(['-t', 'tmpfs', '-o', 'mode=0755,uid=0,gid=0', 'halvex-e2e'], folder);
    }
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    rulesFolder: kRules,
    actionsFolder: kActions,
    // Adds a rule file (polkitd also reads its rules again when the folder changes).
    addRule(name, text) {
      fs.writeFileSync(path.join(kRules, name), text, { mode: 0o644 });
    },
    async startPolkit() {
      const bus = await runChecked('dbus-daemon', ['--system', '--fork', '--print-pid=1']);
      started.push(Number(bus.trim()));
      await waitUntil(async () => (await systemBus('org.freedesktop.DBus.GetId')).code === 0,
        { timeoutMs: 20000, what: 'the system bus' });
      const polkitd = spawn(kPolkitd, ['--no-debug'], { stdio: 'ignore' });
      started.push(polkitd.pid);
      await waitUntil(polkitRuns, { timeoutMs: 20000, what: 'polkitd on the system bus' });
    },
    stop,
  };
}

module.exports = { privateSystem, whyNoPrivateSystem };
