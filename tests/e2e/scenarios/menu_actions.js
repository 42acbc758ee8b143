'use strict';
// The menu's actions stay inside the app: on the session bus, where the app owns com.halvexre.desktop,
// no object lists a menu action and activating one is refused; the menu's items and shortcuts still act.
const path = require('node:path');
const { page } = require('../lib/workspace');
const { run, runChecked, isAlive } = require('../lib/run_command');

const reader = path.join(__dirname, '..', 'lib', 'atspi_page.py');
const busName = 'com.halvexre.desktop';
const menuActions = ['about', 'quit', 'close', 'undo', 'redo', 'cut', 'copy', 'paste', 'select-all',
  'fullscreen', 'minimize', 'zoom'];

const body = `<h1>Workspace</h1>
  <p><input id="source" value="Quarterly figures" size="30"> <input id="target" size="30"></p>`;

const script = `
  const source = document.getElementById('source');
  const target = document.getElementById('target');
  target.addEventListener('input', () => report({ event: 'target', value: target.value }));
  source.focus();
  report({ event: 'load' });
`;

// The object paths under `root` that the app exports org.gtk.Actions at.
async function actionObjects(env, root) {
  const out = await runChecked('gdbus', ['introspect', '--session', '--dest', busName, '--object-path', root,
    '--recurse'], { env });
  const found = [];
  let current = null;
  for (const line of out.split('\n')) {
    const node = /^\s*node (\S+)/.exec(line);
    if (node) current = node[1].startsWith('/') ? node[1] : `${root}/${node[1]}`;
    if (/^\s*interface org\.gtk\.Actions /.test(line) && current) found.push(current);
  }
  return found;
}

module.exports = {
  pages: { '/app': page('Workspace', body, script) },

  async run(t) {
    const app = t.launch();
    const id = await app.window();
    await t.workspace.waitForReport((r) => r.event === 'load');
    const env = t.desktopEnv;

    await t.step('no object of the app on the session bus lists a menu action', async () => {
      const objects = await actionObjects(env, '/com/halvexre/desktop');
      t.assert.ok(objects.includes('/com/halvexre/desktop'), `the application's actions object: ${objects}`);
      for (const object of objects) {
        const out = await runChecked('gdbus', ['call', '--session', '--dest', busName, '--object-path', object,
          '--method', 'org.gtk.Actions.List'], { env });
        const listed = [...out.matchAll(/'([^']*)'/g)].map((m) => m[1]);
        t.assert.deepEqual(listed.filter((name) => menuActions.includes(name)), [], `${object} lists ${out.trim()}`);
      }
    });

    await t.step('activating quit or select-all over the bus is refused as unknown, and the app runs on', async () => {
      for (const action of ['quit', 'select-all']) {
        const result = await run('gdbus', ['call', '--session', '--dest', busName, '--object-path',
          '/com/halvexre/desktop', '--method', 'org.gtk.Actions.Activate', action, '[]', '{}'], { env });
        t.assert.notEqual(result.code, 0, `Activate ${action}: ${result.stdout}`);
        t.assert.match(result.stderr, /Unknown action/);
      }
      t.assert.ok(isAlive(app.pid), 'the app still runs');
    });

    await t.step('Ctrl+A and Ctrl+C copy a field\'s text, and the menu\'s Paste puts it into another', async () => {
      await app.key(id, 'ctrl+a');
      await app.key(id, 'ctrl+c');
      await app.key(id, 'Tab');
      t.assert.deepEqual(JSON.parse(await runChecked('/usr/bin/python3', [reader, String(app.pid), 'press', 'Paste'],
        { env: app.env, timeoutMs: 20000 })), { pressed: 'Paste' });
      await t.workspace.waitForReport((r) => r.event === 'target' && r.value === 'Quarterly figures',
        { what: 'the pasted text' });
    });

    await t.step('Ctrl+W still closes the window, and the app ends with status 0', async () => {
      await app.key(id, 'ctrl+w');
      t.assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
    });
  },
};
