'use strict';
// Works the windows and input of an X display with xdotool; windows are X window ids. There is no window
// manager, so the close button is played by a helper that sends WM_DELETE_WINDOW.
const { run, runChecked } = require('./run_command');

class XdotoolDriver {
  constructor(env, { closeHelper } = {}) {
    this.env = env;
    this.closeHelper = closeHelper;
    this.backend = 'x11';
  }

  xdotool(args) {
    return runChecked('xdotool', args, { env: this.env });
  }

  // The visible top-level windows of process `pid` whose title matches `title` (--all: xdotool's default
  // would accept a window that has the process id or the title).
  async windows(pid, title) {
    const result = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', title], {
      env: this.env,
    });
    return result.stdout.split('\n').filter(Boolean);
  }

  async windowName(id) {
    return (await this.xdotool(['getwindowname', id])).trim();
  }

  async windowSystem() {
    return 'x11';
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

  async type(id, text) {
    await this.xdotool(['windowfocus', '--sync', id]);
    await this.xdotool(['type', '--delay', '20', text]);
  }

  // xdotool's modifiers are held at the X server, so the program sees them on the button event.
  async click(id, x, y, button = 1, { modifier } = {}) {
    await this.xdotool(['mousemove', '--window', id, String(x), String(y),
      ...(modifier ? ['keydown', modifier] : []), 'click', String(button), ...(modifier ? ['keyup', modifier] : [])]);
  }

  async resize(id, width, height) {
    await this.xdotool(['windowsize', id, String(width), String(height)]);
  }

  async raise(id) {
    await this.xdotool(['windowraise', id]);
  }

  async close(id) {
    if (!this.closeHelper) throw new Error('no --close-helper given');
    await runChecked(this.closeHelper, [id], { env: this.env });
  }

  async screenshot(file) {
    await runChecked('/usr/bin/import', ['-window', 'root', file], { env: this.env });
  }
}

module.exports = { XdotoolDriver };
