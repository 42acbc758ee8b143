'use strict';
// The built-in services that map straight onto the host, called from a page under a test policy that grants
// them: the app's identity, path functions and the XDG directories, the window's title, size, state and
// setters; commands this host does not implement are answered as missing. The built-in policy refuses them.
const path = require('node:path');
const { page } = require('../lib/workspace');

const state = { mode: 'test-policy' };

// [name, command, arguments]: each is called in turn and its outcome reported.
const calls = [
  ['version', 'plugin:app|version', {}],
  ['name', 'plugin:app|name', {}],
  ['identifier', 'plugin:app|identifier', {}],
  ['bridge-version', 'plugin:app|bridge_version', {}],
  ['bundle-type', 'plugin:app|bundle_type', {}],
  ['join', 'plugin:path|join', { paths: ['a', 'b/../c', '/d'] }],
  ['normalize', 'plugin:path|normalize', { path: '/a/./b//../c/' }],
  ['dirname', 'plugin:path|dirname', { path: '/srv/files/report.txt' }],
  ['extname', 'plugin:path|extname', { path: 'archive.tar.gz' }],
  ['basename', 'plugin:path|basename', { path: '/srv/report.txt', ext: '.txt' }],
  ['is-absolute', 'plugin:path|is_absolute', { path: 'relative/file' }],
  ['home', 'plugin:path|resolve_directory', { directory: 21 }],
  ['app-data', 'plugin:path|resolve_directory', { directory: 14, path: 'cache.db' }],
  ['no-such-directory', 'plugin:path|resolve_directory', { directory: 99 }],
  ['title', 'plugin:window|title', { label: 'main' }],
  ['set-title', 'plugin:window|set_title', { label: 'main', value: 'Renamed by the page' }],
  ['title-after', 'plugin:window|title', { label: 'main' }],
  ['inner-size', 'plugin:window|inner_size', { label: 'main' }],
  ['scale-factor', 'plugin:window|scale_factor', { label: 'main' }],
  ['is-visible', 'plugin:window|is_visible', { label: 'main' }],
  ['is-resizable', 'plugin:window|is_resizable', { label: 'main' }],
  ['set-resizable', 'plugin:window|set_resizable', { label: 'main', value: false }],
  ['is-resizable-after', 'plugin:window|is_resizable', { label: 'main' }],
  ['resizable-again', 'plugin:window|set_resizable', { label: 'main', value: true }],
  ['set-size', 'plugin:window|set_size', { label: 'main', value: { Logical: { width: 1000, height: 720 } } }],
  ['bad-size', 'plugin:window|set_size', { label: 'main', value: { Huge: { width: 1 } } }],
  ['all-windows', 'plugin:window|get_all_windows', {}],
  ['other-window', 'plugin:window|title', { label: 'settings' }],
  ['monitors', 'plugin:window|available_monitors', {}],
  ['print', 'plugin:webview|print', {}],
  ['image', 'plugin:image|new', { rgba: [], width: 0, height: 0 }],
  ['menu', 'plugin:menu|create_default', {}],
  ['close-resource', 'plugin:resources|close', { rid: 12345 }],
];

const script = () => `
  (async () => {
    const calls = ${JSON.stringify(calls)};
    const outcomes = {};
    for (const [name, command, args] of calls) {
      outcomes[name] = await window.__BRIDGE_INTERNALS__.invoke(command, args)
        .then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
    }
    await report({ event: 'outcomes', outcomes });
  })();`;

const builtInScript = `
  (async () => {
    const outcome = await window.__BRIDGE_INTERNALS__.invoke('plugin:window|set_title', { label: 'main', value: 'x' })
      .then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
    await report({ event: 'built-in', outcome });
  })();`;

module.exports = {
  pages: {
    '/app': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(page('Workspace', 'services', state.mode === 'test-policy' ? script() : builtInScript));
    },
  },

  async run(t) {
    const home = t.makeHome();
    const app = t.launch(home, { testPolicy: true });
    const id = await app.window();
    const { outcomes } = await t.workspace.waitForReport((r) => r.event === 'outcomes');
    const ok = (value) => ({ resolved: value });
    const refused = (text) => ({ rejected: text });

    await t.step('app answers the program\'s version, name and identifier', async () => {
      t.assert.deepEqual(outcomes.version, ok('1.4.0'));
      t.assert.deepEqual(outcomes.name, ok('Halvex'));
      t.assert.deepEqual(outcomes.identifier, ok('com.halvexre.desktop'));
      t.assert.deepEqual(outcomes['bridge-version'], ok('1.4.0'));
      t.assert.deepEqual(outcomes['bundle-type'], refused('Command bundle_type not found'));
    });

    await t.step('path answers its pure functions and the XDG directories of the session', async () => {
      t.assert.deepEqual(outcomes.join, ok('a/c/d'));
      t.assert.deepEqual(outcomes.normalize, ok('/a/c'));
      t.assert.deepEqual(outcomes.dirname, ok('/srv/files'));
      t.assert.deepEqual(outcomes.extname, ok('gz'));
      t.assert.deepEqual(outcomes.basename, ok('report'));
      t.assert.deepEqual(outcomes['is-absolute'], ok(false));
      t.assert.deepEqual(outcomes.home, ok(home));
      t.assert.deepEqual(outcomes['app-data'], ok(path.join(home, 'data', 'com.halvexre.desktop', 'cache.db')));
      t.assert.deepEqual(outcomes['no-such-directory'], refused('unknown directory 99'));
    });

    await t.step('window reads and sets the title, size and state of the main window', async () => {
      t.assert.deepEqual(outcomes.title, ok('Halvex'));
      t.assert.deepEqual(outcomes['set-title'], ok(null));
      t.assert.deepEqual(outcomes['title-after'], ok('Renamed by the page'));
      t.assert.equal(await app.windowName(id), 'Renamed by the page');
      t.assert.deepEqual(outcomes['inner-size'], ok({ width: 1360, height: 860 }));
      t.assert.deepEqual(outcomes['scale-factor'], ok(1));
      t.assert.deepEqual(outcomes['is-visible'], ok(true));
      t.assert.deepEqual(outcomes['is-resizable'], ok(true));
      t.assert.deepEqual(outcomes['is-resizable-after'], ok(false));
      t.assert.deepEqual(outcomes['set-size'], ok(null));
      const { width, height } = await t.waitUntil(async () => {
        const g = await app.geometry(id);
        return g.width === 1000 ? g : null;
      }, { what: 'the window at its new size' });
      t.assert.deepEqual([width, height], [1000, 720]);
      t.assert.deepEqual(outcomes['bad-size'], refused(
        'invalid args `value` for command `set_size`: unknown variant `Huge`, expected `Physical` or `Logical`'));
      t.assert.deepEqual(outcomes['all-windows'], ok(['main']));
      t.assert.deepEqual(outcomes['other-window'], refused('window not found'));
    });

    await t.step('commands the host does not implement are answered as missing', async () => {
      t.assert.deepEqual(outcomes.monitors, refused('Command available_monitors not found'));
      t.assert.deepEqual(outcomes.print, refused('Command print not found'));
      t.assert.deepEqual(outcomes.image, refused('Command new not found'));
      t.assert.deepEqual(outcomes.menu, refused('Command create_default not found'));
      t.assert.deepEqual(outcomes['close-resource'], refused('resource id 12345 is not open'));
    });
    await app.stop();

    state.mode = 'built-in';
    const plain = t.launch();
    const plainId = await plain.window();
    await t.step('under the built-in policy the window commands are refused', async () => {
      const report = await t.workspace.waitForReport((r) => r.event === 'built-in');
      t.assert.deepEqual(report.outcome, refused('Command plugin:window|set_title not allowed by ACL'));
      t.assert.equal(await plain.windowName(plainId), 'Halvex');
    });
  },
};
