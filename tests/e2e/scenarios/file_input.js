'use strict';
// A file input opens the native file chooser, and the chosen file reaches the page. A folder input opens the
// same chooser: WebKitGTK's file chooser request does not say that an input takes folders (README).
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { typeLocation } = require('../lib/dialogs');

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      `<input id="file" type="file" style="position: absolute; left: 40px; top: 40px; width: 400px; height: 60px">
       <input id="folder" type="file" webkitdirectory style="position: absolute; left: 40px; top: 140px; width: 400px; height: 60px">`,
      `for (const input of document.querySelectorAll('input')) {
         input.addEventListener('change', () => report({
           event: 'chosen', input: input.id, names: [...input.files].map((f) => f.name),
           paths: [...input.files].map((f) => f.webkitRelativePath), size: input.files[0] && input.files[0].size }));
         input.addEventListener('cancel', () => report({ event: 'cancelled', input: input.id }));
       }
       window.addEventListener('load', () => report({ event: 'load', folders: 'webkitdirectory' in HTMLInputElement.prototype }));`,
    ),
  },

  async run(t) {
    const app = t.launch();
    const id = await app.window();
    const loaded = await t.workspace.waitForReport((r) => r.event === 'load');
    const file = path.join(app.home, 'quarterly.csv');
    fs.writeFileSync(file, 'a,b\n1,2\n');

    await t.step('the chosen file reaches the page', async () => {
      // The input sits 40 px below the web view's top, under the menu bar. On a busy machine the first
      // click can land before the page is laid out, so it is repeated until the chooser shows.
      let chooser;
      for (let attempt = 0; !chooser && attempt < 4; ++attempt) {
        await app.click(id, 200, 95, 1);
        chooser = await app.window({ title: 'Open File', timeoutMs: 8000 }).catch(() => null);
      }
      t.assert.ok(chooser, 'the file chooser opened');
      await typeLocation(app, chooser, file);
      await app.key(chooser, 'Return');
      const chosen = await t.workspace.waitForReport((r) => r.event === 'chosen' && r.input === 'file');
      t.assert.deepEqual(chosen.names, ['quarterly.csv']);
      t.assert.equal(chosen.size, 8);
    });

    await t.step('a folder input (webkitdirectory) opens the same chooser of files, and the page gets the chosen file, not a folder', async () => {
      t.assert.equal(loaded.folders, true, 'the engine knows the attribute');
      let chooser;
      for (let attempt = 0; !chooser && attempt < 4; ++attempt) {
        await app.click(id, 200, 195, 1);
        chooser = await app.window({ title: 'Open File', timeoutMs: 8000 }).catch(() => null);
      }
      t.assert.ok(chooser, 'the file chooser opened');
      await typeLocation(app, chooser, file);
      await app.key(chooser, 'Return');
      const chosen = await t.workspace.waitForReport((r) => r.event === 'chosen' && r.input === 'folder');
      t.assert.deepEqual([chosen.names, chosen.paths, chosen.size], [['quarterly.csv'], [''], 8]);
    });
  },
};
