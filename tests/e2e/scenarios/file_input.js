'use strict';
// A file input opens the native file chooser, and the chosen file reaches the page.
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { typeLocation } = require('../lib/dialogs');

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      `<input id="file" type="file" style="position: absolute; left: 40px; top: 40px; width: 400px; height: 60px">`,
      `const input = document.getElementById('file');
       input.addEventListener('change', () =>
         report({ event: 'chosen', names: [...input.files].map((f) => f.name), size: input.files[0] && input.files[0].size }));
       input.addEventListener('cancel', () => report({ event: 'cancelled' }));
       window.addEventListener('load', () => report({ event: 'load' }));`,
    ),
  },

  async run(t) {
    const app = t.launch();
    const id = await app.window();
    await t.workspace.waitForReport((r) => r.event === 'load');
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
      const chosen = await t.workspace.waitForReport((r) => r.event === 'chosen');
      t.assert.deepEqual(chosen.names, ['quarterly.csv']);
      t.assert.equal(chosen.size, 8);
    });
  },
};
