'use strict';
// Watches the notification service's traffic on the private session bus with dbus-monitor: every method
// call to org.freedesktop.Notifications and every signal it sends, parsed into plain records.
const { spawn, run, stopPid, waitUntil } = require('./run_command');

// One dbus-monitor message: its header line, then its arguments, each line indented below it.
function parseMessages(text) {
  const messages = [];
  let current = null;
  for (const line of text.split('\n')) {
    if (/^(method call|signal|method return|error) /.test(line)) {
      const member = /member=(\w+)/.exec(line);
      const sender = /sender=(\S+)/.exec(line);
      const time = /time=(\d+\.\d+)/.exec(line);
      current = {
        kind: line.split(' time=')[0],
        member: member && member[1],
        sender: sender && sender[1],
        // Milliseconds since the epoch, as the bus stamped the message.
        time: time ? Number(time[1]) * 1000 : null,
        lines: [],
      };
      messages.push(current);
    } else if (current && line.startsWith(' ')) {
      current.lines.push(line);
    }
  }
  return messages;
}

// The arguments of a Notify call: app name, replaced id, icon, summary, body, actions and hints.
function parseNotify(message) {
  const top = message.lines.filter((line) => /^ {3}\S/.test(line)).map((line) => line.trim());
  const text = (i) => JSON.parse(top[i].replace(/^string /, ''));
  const hints = {};
  for (let i = 0; i < message.lines.length - 1; i++) {
    const key = /^\s+string "(.*)"$/.exec(message.lines[i]);
    const value = /^\s+variant\s+(\w+) (.*)$/.exec(message.lines[i + 1]);
    if (key && value) hints[key[1]] = value[1] === 'string' ? JSON.parse(value[2]) : value[2];
  }
  const start = message.lines.findIndex((line) => /^ {3}array \[/.test(line));
  const end = message.lines.findIndex((line, i) => i > start && /^ {3}\]/.test(line));
  const actions = message.lines.slice(start + 1, end).map((line) => JSON.parse(line.trim().replace(/^string /, '')));
  return { appName: text(0), summary: text(3), body: text(4), actions, hints, sender: message.sender, time: message.time };
}

function firstUint(message) {
  const line = message.lines.find((l) => /^\s+uint32 /.test(l));
  return line ? Number(line.trim().split(' ')[1]) : null;
}

class NotificationBus {
  constructor(env) {
    this.env = env;
    this.output = '';
  }

  async start() {
    this.child = spawn(
      'dbus-monitor',
      ['--session', "type='method_call',interface='org.freedesktop.Notifications'",
       "type='signal',interface='org.freedesktop.Notifications'"],
      { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    this.child.stdout.on('data', (chunk) => (this.output += chunk));
    // The monitor is ready once the bus has told it its own name.
    await waitUntil(async () => this.output.includes('NameAcquired'), { what: 'dbus-monitor to attach' });
    await waitUntil(async () => this.hasOwner(), { what: 'the notification daemon to own its name' });
    return this;
  }

  async hasOwner() {
    const result = await run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.Notifications'],
    { env: this.env });
    return /boolean true/.test(result.stdout);
  }

  messages(member) {
    return parseMessages(this.output).filter((m) => m.member === member);
  }

  notifyCalls() {
    return this.messages('Notify').filter((m) => m.kind === 'method call').map(parseNotify);
  }

  // Ids carried by CloseNotification calls, ActionInvoked and NotificationClosed signals.
  ids(member) {
    return this.messages(member).map(firstUint);
  }

  async stop() {
    if (this.child) await stopPid(this.child.pid);
  }
}

module.exports = { NotificationBus, parseMessages, parseNotify };
