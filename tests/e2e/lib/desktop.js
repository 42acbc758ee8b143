'use strict';
// A private desktop for one test run: Xvfb on a display it picks itself, a session bus started after
// DISPLAY is known (GLib would otherwise autolaunch a bus that outlives the test), and dunst as the
// notification daemon. stop() ends each of them by process id.
const { spawn, runChecked, stopPid } = require('./run_command');

async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  xvfb.stderr.on('data', (chunk) => (errors += chunk));
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb gave no display: ${errors}`)), 15000);
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
  return { pid: xvfb.pid, display };
}

async function startDesktop(baseEnv) {
  const started = [];
  try {
    const xvfb = await startXvfb();
    started.push(xvfb.pid);
    const env = { ...baseEnv, DISPLAY: xvfb.display };
    const out = await runChecked('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], { env });
    const [address, pid] = out.trim().split('\n');
    started.push(Number(pid));
    env.DBUS_SESSION_BUS_ADDRESS = address.trim();
    const dunst = spawn('dunst', [], { env, stdio: 'ignore' });
    started.push(dunst.pid);
    return {
      env,
      display: xvfb.display,
      async stop() {
        for (const id of started.reverse()) await stopPid(id);
      },
    };
  } catch (error) {
    for (const id of started.reverse()) await stopPid(id);
    throw error;
  }
}

module.exports = { startDesktop };
