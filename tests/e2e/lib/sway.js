'use strict';
// A headless Wayland compositor for one test run, and the driver that works its windows and input.
//
// sway (wlroots) runs with the headless backend and the pixman renderer, so it needs no GPU, no seat and no
// input devices. It refuses to run as root: when the harness is root it runs as `nobody`, in a runtime
// folder of its own that the harness then opens up so that the app (even one started without
// CAP_DAC_OVERRIDE) can reach its socket. Every window floats, so it keeps the size its program asks for.
//
// Input: `swaymsg` focuses, resizes and closes; keys and clicks come from one virtual keyboard (with a full
// keymap) and one virtual pointer that live as long as the session (virtual_input.c; it says why not wtype).
// The compositor has no input devices of its own, so without them its seat has no pointer at all.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, run, runChecked, waitUntil, stopPid } = require('./run_command');

// The one output's size, which is the whole layout.
const kLayout = { width: 1920, height: 1080 };

const kConfig = `# written by the end-to-end harness
xwayland disable
output * resolution ${kLayout.width}x${kLayout.height} position 0 0 bg #336699 solid_color
default_border none
default_floating_border none
focus_follows_mouse no
for_window [title=".*"] floating enable
`;

function userIds(name) {
  const line = fs.readFileSync('/etc/passwd', 'utf8').split('\n').find((l) => l.startsWith(`${name}:`));
  if (!line) throw new Error(`the user ${name}, who runs the compositor when the tests run as root, does not exist`);
  const [, , uid, gid] = line.split(':');
  return { uid: Number(uid), gid: Number(gid) };
}

async function startSway(baseEnv) {
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), 'halvex-sway-'));
  const asRoot = process.getuid() === 0;
  const owner = asRoot ? userIds('nobody') : null;
  fs.writeFileSync(path.join(runtime, 'sway.conf'), kConfig, { mode: 0o644 });
  if (owner) {
    fs.chownSync(runtime, owner.uid, owner.gid);
    fs.chownSync(path.join(runtime, 'sway.conf'), owner.uid, owner.gid);
  }
  fs.chmodSync(runtime, 0o700);
  const env = {
    PATH: baseEnv.PATH || '/usr/bin:/bin',
    HOME: runtime,
    XDG_RUNTIME_DIR: runtime,
    WLR_BACKENDS: 'headless',
    WLR_LIBINPUT_NO_DEVICES: '1',
    WLR_RENDERER: 'pixman',
  };
  const command = ['sway', '-c', path.join(runtime, 'sway.conf')];
  const wrapper = owner ? ['setpriv', `--reuid=${owner.uid}`, `--regid=${owner.gid}`, '--clear-groups'] : [];
  const [program, ...args] = [...wrapper, ...command];
  const sway = spawn(program, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  sway.stderr.on('data', (chunk) => (errors = (errors + chunk).slice(-4000)));
  let ended = false;
  sway.on('exit', () => (ended = true));
  try {
    const sockets = await waitUntil(
      () => {
        if (ended) throw new Error(`sway ended: ${errors}`);
        const names = fs.readdirSync(runtime);
        const display = names.find((n) => /^wayland-\d+$/.test(n));
        const ipc = names.find((n) => /^sway-ipc\..*\.sock$/.test(n));
        return display && ipc ? { display: path.join(runtime, display), ipc: path.join(runtime, ipc) } : null;
      },
      { timeoutMs: 15000, what: { toString: () => `sway's sockets (${errors.trim().split('\n').pop()})` } },
    );
    // Clients that run without the right to override file modes (an app started with fewer rights)
    // still reach the display through the folder.
    fs.chmodSync(runtime, 0o711);
    fs.chmodSync(sockets.display, 0o777);
    // GDK will not open a display without a runtime folder, even when it is given the socket's path.
    const clientEnv = { WAYLAND_DISPLAY: sockets.display, SWAYSOCK: sockets.ipc, XDG_RUNTIME_DIR: runtime };
    await waitUntil(async () => (await run('swaymsg', ['-t', 'get_outputs'], { env: { ...baseEnv, ...clientEnv } })).code === 0,
      { what: 'sway to answer' });
    return {
      pid: sway.pid,
      env: clientEnv,
      async stop() {
        await stopPid(sway.pid);
        fs.rmSync(runtime, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await stopPid(sway.pid);
    fs.rmSync(runtime, { recursive: true, force: true });
    throw error;
  }
}

// The session's keyboard and pointer (tests/e2e/virtual_input.c): one command a line, each answered "ok" once
// the compositor has taken it.
class VirtualInput {
  constructor(binary, layout, env) {
    this.child = spawn(binary, [`${layout.width}x${layout.height}`], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.pid = this.child.pid;
    this.output = '';
    this.errors = '';
    this.waiters = [];
    this.child.stderr.on('data', (chunk) => (this.errors += chunk));
    this.child.stdout.on('data', (chunk) => {
      this.output += chunk;
      let newline;
      while ((newline = this.output.indexOf('\n')) >= 0) {
        const line = this.output.slice(0, newline);
        this.output = this.output.slice(newline + 1);
        const waiter = this.waiters.shift();
        if (waiter) waiter(line);
      }
    });
    this.child.on('exit', () => {
      for (const waiter of this.waiters.splice(0)) waiter(`error: the input program ended: ${this.errors.trim()}`);
    });
  }

  nextLine() {
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  async ready() {
    const line = await this.nextLine();
    if (line !== 'ready') throw new Error(`the input program did not start: ${line} ${this.errors.trim()}`);
  }

  // Commands run one at a time, in the order they were given.
  send(command) {
    const answered = (this.queue || Promise.resolve()).then(async () => {
      const answer = this.nextLine();
      this.child.stdin.write(`${command}\n`);
      const line = await answer;
      if (line !== 'ok') throw new Error(`input: ${command}: ${line}`);
    });
    this.queue = answered.catch(() => {});
    return answered;
  }
}

// Windows are sway containers, named by their con_id.
class SwayDriver {
  constructor(env, input) {
    this.env = env;
    this.input = input;
    this.backend = 'wayland';
  }

  swaymsg(args) {
    return runChecked('swaymsg', args, { env: this.env });
  }

  // Every window of every program, shown or not.
  async views() {
    const tree = JSON.parse(await this.swaymsg(['-t', 'get_tree', '--raw']));
    const views = [];
    const walk = (node) => {
      if (node.pid) views.push(node);
      for (const child of [...(node.nodes || []), ...(node.floating_nodes || [])]) walk(child);
    };
    walk(tree);
    return views;
  }

  async view(id) {
    const view = (await this.views()).find((v) => String(v.id) === String(id));
    if (!view) throw new Error(`no window ${id}`);
    return view;
  }

  // The visible windows of process `pid` whose title matches `title` (a regular expression).
  async windows(pid, title) {
    const pattern = new RegExp(title);
    return (await this.views())
      .filter((v) => v.visible && v.pid === pid && pattern.test(v.name || ''))
      .map((v) => String(v.id));
  }

  async windowName(id) {
    return (await this.view(id)).name;
  }

  // "xdg_shell" for a Wayland window, "xwayland" for one that went through X.
  async windowSystem(id) {
    return (await this.view(id)).shell;
  }

  async geometry(id) {
    const { x, y, width, height } = (await this.view(id)).rect;
    return { x, y, width, height };
  }

  async focus(id) {
    await this.swaymsg([`[con_id=${id}]`, 'focus']);
  }

  async key(id, keys) {
    await this.focus(id);
    await this.input.send(`key ${keys}`);
  }

  async type(id, text) {
    await this.focus(id);
    await this.input.send(`type ${text}`);
  }

  // A click at (x, y) inside window `id`; `modifier` ("ctrl", "shift") is held around it.
  async click(id, x, y, button = 1, { modifier } = {}) {
    const { x: left, y: top } = await this.geometry(id);
    await this.focus(id);
    await this.input.send(`move ${left + x} ${top + y}`);
    if (modifier) await this.input.send(`press ${modifier}`);
    await this.input.send(`button ${button} down`);
    await this.input.send(`button ${button} up`);
    if (modifier) await this.input.send(`release ${modifier}`);
  }

  async resize(id, width, height) {
    await this.swaymsg([`[con_id=${id}]`, 'resize', 'set', 'width', `${width}px`, 'height', `${height}px`]);
  }

  async raise(id) {
    await this.focus(id);
  }

  // As the close button of a window's frame does: the compositor asks the window to close.
  async close(id) {
    await this.swaymsg([`[con_id=${id}]`, 'kill']);
  }

  async screenshot(file) {
    await runChecked('grim', [file], { env: this.env });
  }
}

module.exports = { startSway, SwayDriver, VirtualInput, kLayout };
