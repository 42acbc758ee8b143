'use strict';
// The application under test: started with a private HOME and XDG directories, driven with xdotool, and
// stopped by its process id (together with the WebKit processes it started).
const fs = require('node:fs');
const path = require('node:path');
const { spawn, run, runChecked, waitUntil, isAlive, stopPid, childPids, sleep } = require('./run_command');

// A fresh home per scenario; pass the same one to a second launch to test what survives a restart.
function makeHome(root, name) {
  const home = fs.mkdtempSync(path.join(root, `${name}-`));
  for (const dir of ['data', 'cache', 'config', 'runtime']) fs.mkdirSync(path.join(home, dir), { mode: 0o700 });
  return home;
}

class App {
  constructor(binary, desktopEnv, home) {
    this.binary = binary;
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

  xdotool(args, options = {}) {
    return runChecked('xdotool', args, { env: this.env, ...options });
  }

  // The visible top-level window of this process titled `title` (--all: xdotool's default would accept a
  // window that has the process id or the title).
  async window({ title = 'Halvex', timeoutMs = 20000 } = {}) {
    return waitUntil(
      async () => {
        if (!isAlive(this.pid)) throw new Error(`the app ended before its window appeared: ${this.stderr}`);
        const result = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(this.pid), '--name', `^${title}$`], {
          env: this.env,
        });
        const ids = result.stdout.split('\n').filter(Boolean);
        return ids.length ? ids[0] : null;
      },
      { timeoutMs, intervalMs: 200, what: `a window titled "${title}"` },
    );
  }

  async windowCount() {
    const result = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(this.pid), '--name', '.'], {
      env: this.env,
    });
    return result.stdout.split('\n').filter(Boolean).length;
  }

  async windowName(id) {
    return (await this.xdotool(['getwindowname', id])).trim();
  }

  async geometry(id) {
    const shell = await this.xdotool(['getwindowgeometry', '--shell', id]);
    const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(shell)[1]);
    return { width: value('WIDTH'), height: value('HEIGHT'), x: value('X'), y: value('Y') };
  }

  // GTK ignores keys sent with --window; focus the window, then send a plain key.
  async key(id, keys) {
    await this.xdotool(['windowfocus', '--sync', id]);
    await this.xdotool(['key', '--clearmodifiers', keys]);
  }

  async click(id, x, y, button) {
    await this.xdotool(['mousemove', '--window', id, String(x), String(y)]);
    await this.xdotool(['click', String(button)]);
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

  async webProcessPid() {
    const children = await childPids(this.pid);
    const web = children.find((c) => c.name.startsWith('WebKitWebProces'));
    return web ? web.pid : null;
  }

  async stop() {
    this.stopped = true;
    await stopPid(this.pid);
    for (const pid of this.helpers) await stopPid(pid);
  }
}

module.exports = { App, makeHome };
