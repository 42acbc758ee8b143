'use strict';
// A headless Wayland compositor for one test run, and the driver that works its windows and input.
//
// sway (wlroots) runs with the headless backend and the pixman renderer, so it needs no GPU, no seat and no
// input devices. It refuses to run as root: when the harness is root it runs as `nobody`, in a runtime
// folder of its own that the harness then opens up so that the app (even one started without
// CAP_DAC_OVERRIDE) can reach its socket. Every window floats, so it keeps the size its program asks for.
//
// Input: `swaymsg` focuses, resizes, closes and clicks (its seat commands move and press the pointer);
// `wtype` types through the virtual-keyboard protocol. Every wtype run brings its own virtual keyboard,
// and a headless seat has no other: the seat gains its keyboard when wtype starts and loses it when wtype
// ends, and GTK answers each gain by binding a new wl_keyboard. wtype's first key goes out before that
// binding is made, so the client meets the key only as "already held" in the keyboard's enter event and
// never gets its press (a bare GTK window, tests/e2e/key_echo.c, shows it as well). A keyboard kept alive
// for the whole session (a wtype that only sleeps) keeps the seat's keyboard, and each later wtype then only
// switches the keymap, which reaches the client before the key.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, run, runChecked, waitUntil, stopPid } = require('./run_command');

const kConfig = `# written by the end-to-end harness
xwayland disable
output * resolution 1920x1080 position 0 0 bg #336699 solid_color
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

// Modifier names as xdotool writes them, with their key and wtype's name for the modifier.
const kModifiers = {
  ctrl: { key: 'Control_L', mod: 'ctrl' },
  shift: { key: 'Shift_L', mod: 'shift' },
  alt: { key: 'Alt_L', mod: 'alt' },
  super: { key: 'Super_L', mod: 'logo' },
};

// wtype arguments for keys written as xdotool writes them ("Escape", "shift", "ctrl+a"). As xdotool does,
// the keys are let go in the order they were pressed.
function wtypeKeys(keys) {
  const parts = keys.split('+');
  if (parts.length === 1) {
    const modifier = kModifiers[parts[0].toLowerCase()];
    return ['-k', modifier ? modifier.key : parts[0]];
  }
  const press = [];
  const release = [];
  for (const part of parts) {
    const modifier = kModifiers[part.toLowerCase()];
    if (modifier) {
      press.push('-M', modifier.mod, '-P', modifier.key);
      release.push('-m', modifier.mod, '-p', modifier.key);
    } else {
      press.push('-P', part);
      release.push('-p', part);
    }
  }
  return [...press, ...release];
}

// Windows are sway containers, named by their con_id.
class SwayDriver {
  constructor(env) {
    this.env = env;
    this.backend = 'wayland';
  }

  swaymsg(args) {
    return runChecked('swaymsg', args, { env: this.env });
  }

  async views() {
    const tree = JSON.parse(await this.swaymsg(['-t', 'get_tree', '--raw']));
    const views = [];
    const walk = (node) => {
      if (node.pid && node.visible) views.push(node);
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
    return (await this.views()).filter((v) => v.pid === pid && pattern.test(v.name || '')).map((v) => String(v.id));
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
    await runChecked('wtype', wtypeKeys(keys), { env: this.env });
  }

  async type(id, text) {
    await this.focus(id);
    await runChecked('wtype', ['-d', '20', '--', text], { env: this.env });
  }

  // A click at (x, y) inside window `id`; `modifier` ("ctrl", "shift") is held around it.
  async click(id, x, y, button = 1, { modifier } = {}) {
    const { x: left, y: top } = await this.geometry(id);
    await this.focus(id);
    await this.swaymsg(['seat', '-', 'cursor', 'set', String(left + x), String(top + y)]);
    let holder;
    if (modifier) {
      const { key, mod } = kModifiers[modifier];
      // The modifier stays down until this wtype ends, which is after the click.
      holder = spawn('wtype', ['-M', mod, '-P', key, '-s', '1500', '-p', key, '-m', mod], { env: this.env, stdio: 'ignore' });
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    await this.swaymsg(['seat', '-', 'cursor', 'press', `button${button}`]);
    await this.swaymsg(['seat', '-', 'cursor', 'release', `button${button}`]);
    if (holder) await new Promise((resolve) => (holder.exitCode !== null ? resolve() : holder.on('exit', resolve)));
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

module.exports = { startSway, SwayDriver, wtypeKeys };
