'use strict';
// Ending the app: every way of closing the main window, and Quit, ends the process with status 0.
const { page } = require('../lib/workspace');

module.exports = {
  pages: {
    '/app': page('Workspace', '<p>Workspace</p>', "report({ event: 'load' });"),
  },

  async run(t) {
    const cases = [
      ['Ctrl+W (Close Window) ends the process with status 0', (app, id) => app.key(id, 'ctrl+w')],
      ['the close button ends the process with status 0', (app, id) => t.closeWindow(app, id)],
      ['Ctrl+Q quits with status 0', (app, id) => app.key(id, 'ctrl+q')],
    ];
    for (const [description, close] of cases) {
      await t.step(description, async () => {
        const since = Date.now();
        const app = t.launch();
        const id = await app.window();
        await t.workspace.waitForReport((r) => r.event === 'load', { since });
        await close(app, id);
        t.assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
      });
    }
  },
};
