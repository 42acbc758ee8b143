'use strict';
// The application under test: started with a private HOME and XDG directories, driven through the desktop's
// driver (xdotool on X11, swaymsg and wtype on Wayland), and stopped by its process id (together with the
// WebKit processes it started).
const fs = require('node:fs');
const path = require('node:path');
const { spawn, runChecked, waitUntil, isAlive, stopPid, childPids, sleep } = require('./run_command');

// A fresh home per scenario; pass the same one to a second launch to test what survives a restart.
function makeHome(root, name) {
  const home = fs.mkdtempSync(path.join(root, `${name}-`));
  for (const dir of ['data', 'cache', 'config', 'runtime']) fs.mkdirSync(path.join(home, dir), { mode: 0o700 });
  return home;
}

// A bundle of the app's own in `folder` (made if missing): its executable, linked to `binary` where the file
// system allows and copied where not. One process per bundle checks for updates (the bundle lock), so apps
// that check at once each run from a bundle of their own. Returns the executable's path.
function bundleCopy(binary, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const executable = path.join(folder, 'halvex');
  try {
    fs.linkSync(binary, executable);
  } catch {
    fs.copyFileSync(binary, executable);
    fs.chmodSync(executable, 0o755);
  }
  return executable;
}

class App {
  // `driver` works the desktop's windows and input (lib/xdotool_driver.js, lib/sway.js).
  constructor(binary, desktopEnv, home, driver) {
    this.binary = binary;
    this.driver = driver;
    this.home = home;
    this.env = {
      ...desktopEnv,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    };
    delete this.env.XDG_CURRENT_DESKTOP;
    delete this.env.BROWSER;
    this.stderr = '';
    this.helpers = new Set();
  }

  // `wrapper` is a command that runs the app in its place (for example setpriv, to start it with fewer
  // rights); it must exec the app, so that the process id stays the app's. `env` adds to or overrides the
  // app's environment (not that of the tools that drive it).
  start({ wrapper = [], env = {} } = {}) {
    const [command, ...args] = [...wrapper, this.binary];
    this.startedAt = Date.now();
    this.child = spawn(command, args, { env: { ...this.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
    this.pid = this.child.pid;
    this.child.stderr.on('data', (chunk) => (this.stderr += chunk));
    this.exited = new Promise((resolve) =>
      this.child.on('exit', (code, signal) => resolve({ code, signal })),
    );
    this.watchHelpers();
    return this;
  }

  // Remembers the WebKit processes as they appear, so stop() can end them even if they were orphaned.
  async watchHelpers() {
    while (isAlive(this.pid) && !this.stopped) {
      for (const child of await childPids(this.pid)) this.helpers.add(child.pid);
      await sleep(250);
    }
  }

  // xdotool itself, for the scenarios that run on X11 only.
  xdotool(args, options = {}) {
    if (this.driver.backend !== 'x11') throw new Error(`xdotool needs the X11 desktop, not ${this.driver.backend}`);
    return runChecked('xdotool', args, { env: this.env, ...options });
  }

  // The visible top-level window of this process titled `title`.
  async window({ title = 'Halvex', timeoutMs = 20000 } = {}) {
    return waitUntil(
      async () => {
        if (!isAlive(this.pid)) throw new Error(`the app ended before its window appeared: ${this.stderr}`);
        const ids = await this.driver.windows(this.pid, `^${title}$`);
        return ids.length ? ids[0] : null;
      },
      { timeoutMs, intervalMs: 200, what: `a window titled "${title}"` },
    );
  }

  async windowCount() {
    return (await this.driver.windows(this.pid, '.')).length;
  }

  windowName(id) {
    return this.driver.windowName(id);
  }

  // "x11" for an X window, "xdg_shell" for a Wayland one.
  windowSystem(id) {
    return this.driver.windowSystem(id);
  }

  geometry(id) {
    return this.driver.geometry(id);
  }

  // Keys as xdotool writes them ("Escape", "ctrl+q"), pressed in the focused window `id`.
  key(id, keys) {
    return this.driver.key(id, keys);
  }

  type(id, text) {
    return this.driver.type(id, text);
  }

  // `modifier` ("ctrl", "shift") is held during the click.
  click(id, x, y, button, { modifier } = {}) {
    return this.driver.click(id, x, y, button, { modifier });
  }

  resize(id, width, height) {
    return this.driver.resize(id, width, height);
  }

  raise(id) {
    return this.driver.raise(id);
  }

  // Resolves with { code, signal } when the process ends, or throws after the deadline.
  async waitForExit(timeoutMs = 15000) {
    let timer;
    const deadline = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the app did not exit within ${timeoutMs} ms`)), timeoutMs);
    });
    try {
      return await Promise.race([this.exited, deadline]);
    } finally {
      clearTimeout(timer);
    }
  }

  // After "Install and restart" the old process starts the new version, `executable`, as its child and
  // watches its first start (the old one exits once the new one has proved itself): from then on the app
  // under test is that child. Returns the old process's id.
  async followRestart(executable, { timeoutMs = 120000 } = {}) {
    const watcher = this.pid;
    const isNewVersion = (pid) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/exe`) === executable;
      } catch {
        return false;
      }
    };
    const child = await waitUntil(async () => (await childPids(watcher)).find((c) => isNewVersion(c.pid)),
      { timeoutMs, intervalMs: 50, what: 'the new version started by the old one' });
    this.pid = child.pid;
    this.watchHelpers();
    return watcher;
  }

  // The web content process runs under bubblewrap, two processes below the app; unconfined it is a child.
  async webProcessPid(parent = this.pid) {
    for (const child of await childPids(parent)) {
      if (child.name.startsWith('WebKitWebProces')) return child.pid;
      if (child.name === 'bwrap') {
        const below = await this.webProcessPid(child.pid);
        if (below) return below;
      }
    }
    return null;
  }

  async stop() {
    this.stopped = true;
    await stopPid(this.pid);
    for (const pid of this.helpers) await stopPid(pid);
  }
}

module.exports = { App, makeHome, bundleCopy };
