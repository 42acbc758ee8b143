'use strict';
// A private desktop for one test run: a display (Xvfb on a display it picks itself, or a headless sway
// for Wayland), a session bus started after the display is known (GLib would otherwise autolaunch a bus
// that outlives the test), and dunst as the notification daemon. stop() ends each of them by process id.
const { spawn, runChecked, stopPid } = require('./run_command');
const { startSway, SwayDriver, VirtualInput, kLayout } = require('./sway');
const { XdotoolDriver } = require('./xdotool_driver');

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

// The display of `backend` ("x11" or "wayland"): the environment its clients need, and what to stop.
async function startDisplay(baseEnv, backend, started, stoppers) {
  if (backend === 'x11') {
    const xvfb = await startXvfb();
    started.push(xvfb.pid);
    return { DISPLAY: xvfb.display };
  }
  if (backend === 'wayland') {
    const sway = await startSway(baseEnv);
    stoppers.push(() => sway.stop());
    // GTK would take an X display if it found one; the app must meet Wayland.
    return { ...sway.env, GDK_BACKEND: 'wayland', XDG_SESSION_TYPE: 'wayland' };
  }
  throw new Error(`unknown desktop backend ${backend}`);
}

// `closeHelper` plays an X window manager's close button (there is none under Xvfb); `input` is the
// Wayland session's keyboard and pointer program (virtual_input.c); `dunstConfig` is a configuration file
// for dunst (its own defaults otherwise).
async function startDesktop(baseEnv, { backend = 'x11', closeHelper, input: inputProgram, dunstConfig } = {}) {
  const started = [];
  const stoppers = [];
  const stopAll = async () => {
    for (const id of started.reverse()) await stopPid(id);
    for (const stop of stoppers.reverse()) await stop();
  };
  try {
    const env = { ...baseEnv };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    Object.assign(env, await startDisplay(baseEnv, backend, started, stoppers));
    let input;
    if (backend === 'wayland') {
      if (!inputProgram) throw new Error('the Wayland desktop needs its input program (--input)');
      input = new VirtualInput(inputProgram, kLayout, env);
      started.push(input.pid);
      await input.ready();
    }
    // The bus and the services it starts (the accessibility bus among them, which puts its socket in the
    // runtime folder) keep to the run's own runtime folder, not the compositor's, which belongs to the
    // compositor's user: an app with fewer rights could not reach that socket, and WebKit's sandbox, which
    // binds it, would stop the app.
    const busEnv = { ...env, XDG_RUNTIME_DIR: baseEnv.XDG_RUNTIME_DIR || env.XDG_RUNTIME_DIR };
    const out = await runChecked('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'],
      { env: busEnv });
    const [address, pid] = out.trim().split('\n');
    started.push(Number(pid));
    env.DBUS_SESSION_BUS_ADDRESS = address.trim();
    const dunst = spawn('dunst', dunstConfig ? ['-config', dunstConfig] : [], { env, stdio: 'ignore' });
    started.push(dunst.pid);
    const driver = backend === 'wayland' ? new SwayDriver(env, input) : new XdotoolDriver(env, { closeHelper });
    return { backend, env, driver, stop: stopAll };
  } catch (error) {
    await stopAll();
    throw error;
  }
}

module.exports = { startDesktop };
