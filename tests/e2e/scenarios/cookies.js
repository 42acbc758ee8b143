'use strict';
// The website data store is persistent: a cookie set by the page is there after a restart.
const { page } = require('../lib/workspace');

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      '<p>Workspace</p>',
      `const before = document.cookie;
       document.cookie = 'session=kept-' + Date.now() + '; Max-Age=86400; Secure; SameSite=Lax';
       report({ event: 'load', cookieBefore: before });`,
    ),
  },

  async run(t) {
    const home = t.makeHome();
    await t.step('a cookie set by the page survives a restart', async () => {
      const first = t.launch(home);
      const id = await first.window();
      const load = await t.workspace.waitForReport((r) => r.event === 'load');
      t.assert.equal(load.cookieBefore, '');
      await t.sleep(500);
      await first.key(id, 'ctrl+q');
      t.assert.equal((await first.waitForExit()).code, 0);

      const since = Date.now();
      const second = t.launch(home);
      await second.window();
      const reload = await t.workspace.waitForReport((r) => r.event === 'load', { since });
      t.assert.match(reload.cookieBefore, /^session=kept-\d+$/);
      await second.stop();
    });

    await t.step('a fresh home starts without the cookie', async () => {
      const since = Date.now();
      const app = t.launch(t.makeHome('fresh'));
      await app.window();
      const load = await t.workspace.waitForReport((r) => r.event === 'load', { since });
      t.assert.equal(load.cookieBefore, '');
      await app.stop();
    });
  },
};
