'use strict';
// The app's native dialogs as a user meets them: read through the accessibility bus (atspi_dialogs.py),
// found as windows of the desktop, and pressed with the real pointer or keyboard (on Wayland, where no
// program knows screen positions, buttons are pressed through the accessibility bus).
const assert = require('node:assert/strict');
const path = require('node:path');
const { runChecked, waitUntil } = require('./run_command');

const reader = path.join(__dirname, 'atspi_dialogs.py');

// The dialogs the app shows now: [{ role, name, labels, buttons: [{ name, x, y, width, height }], fields }].
async function shownDialogs(app) {
  const out = await runChecked('/usr/bin/python3', [reader, String(app.pid)], { env: app.env, timeoutMs: 20000 });
  return JSON.parse(out);
}

// Waits until the app shows exactly one dialog and `match` accepts it; returns it. A reading that fails is
// taken again rather than taken for the dialog's state; the last reading and the last failure go into the
// time-out's message.
async function oneDialog(app, match = () => true, what = 'a dialog') {
  return (await readDialogs(app, (dialogs) => dialogs.length === 1 && match(dialogs[0]), what)).match;
}

// Reads the app's dialogs until `accept` (given every dialog shown) returns a truthy value, for up to
// `timeoutMs`. Resolves with { match, seen, error }: the accepted dialog (when `match` accepted one) and the last
// successful reading; throws at the deadline unless `orNull`.
async function readDialogs(app, accept, what, { timeoutMs = 20000, orNull = false } = {}) {
  let seen = null;
  let error = null;
  try {
    const match = await waitUntil(async () => {
      try {
        seen = await shownDialogs(app);
      } catch (failure) {
        error = failure;
        return null;
      }
      return accept(seen) ? seen[0] : null;
    }, {
      timeoutMs,
      intervalMs: 300,
      what: { toString: () => `${what}; last seen: ${JSON.stringify(seen)}${error ? `; last reading failed: ${error.message}` : ''}` },
    });
    return { match, seen, error };
  } catch (timeout) {
    if (!orNull) throw timeout;
    return { match: null, seen, error, timeout };
  }
}

// The window of the app's visible top-level titled `title`, other than the windows in `except`. Pass the
// main window there: while a modal dialog is up, xdotool's name search also reports the dialog's parent.
async function dialogWindow(app, title, except = []) {
  let seen = [];
  return waitUntil(
    async () => {
      const ids = (await app.driver.windows(app.pid, `^${title}$`)).filter((id) => !except.includes(id));
      seen = ids;
      return ids.length === 1 ? ids[0] : null;
    },
    { timeoutMs: 20000, intervalMs: 200, what: { toString: () => `one window titled "${title}" (seen: ${seen})` } },
  );
}

// Types `text` into the location field of the file chooser `id` and waits until the field holds it.
// Ctrl+L shows the location field and gives it the keyboard focus, but it toggles: pressed while the field has
// the focus, it hides the field again (GTK's location-toggle-popup). So it is pressed again only when a reading
// of the chooser taken after the press has shown, for the whole wait, no focused field; a reading that fails
// is taken again rather than answered with another press.
// It then waits until every button of the chooser is sensitive: the chooser resolves a typed path
// asynchronously and keeps its accept button insensitive meanwhile, and a Return that comes before then
// activates nothing (a fast typist on Wayland meets the same).
async function typeLocation(app, id, text) {
  const isFocused = (dialogs) => dialogs.length === 1 && dialogs[0].role === 'file chooser' && dialogs[0].focused !== null;
  let reading = null;
  for (let press = 0; press < 3 && !reading?.match; press += 1) {
    await app.key(id, 'ctrl+l');
    reading = await readDialogs(app, isFocused, 'the location field focused', { orNull: true });
    if (!reading.match && reading.seen === null) {
      throw new Error(`the file chooser could not be read after Ctrl+L: ${reading.error?.message}`);
    }
  }
  assert.ok(reading.match, `the location field never took the focus; last seen: ${JSON.stringify(reading.seen)}`);
  await app.type(id, text);
  await oneDialog(app, (d) => d.focused === text && d.buttons.every((b) => b.sensitive),
    `the location field holding ${text} and the chooser ready to accept it`);
}

// Presses a button that atspi_dialogs.py reported: a click at its middle on X11, its click action on Wayland.
async function clickButton(app, button) {
  if (app.driver.backend === 'wayland') {
    const out = await runChecked('/usr/bin/python3', [reader, String(app.pid), '--press', button.name], {
      env: app.env, timeoutMs: 20000,
    });
    assert.deepEqual(JSON.parse(out), { pressed: button.name });
    return;
  }
  const x = Math.round(button.x + button.width / 2);
  const y = Math.round(button.y + button.height / 2);
  await app.xdotool(['mousemove', '--sync', String(x), String(y)]);
  await app.xdotool(['click', '1']);
}

module.exports = { shownDialogs, oneDialog, dialogWindow, clickButton, typeLocation };
