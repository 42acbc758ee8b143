'use strict';
// After the web content process dies, the page comes back by itself.
const { page } = require('../lib/workspace');

module.exports = {
  pages: {
    '/app': page('Workspace', '<p>Workspace</p>', "report({ event: 'load' });"),
  },

  async run(t) {
    const app = t.launch();
    await app.window();
    await t.workspace.waitForReport((r) => r.event === 'load');

    await t.step('the page reloads after its web process is killed', async () => {
      const victim = await t.waitUntil(() => app.webProcessPid(), { what: 'the WebKit web process' });
      const since = Date.now();
      process.kill(victim, 'SIGKILL');
      await t.workspace.waitForReport((r) => r.event === 'load', { since, timeoutMs: 30000 });
      const replacement = await t.waitUntil(() => app.webProcessPid(), { what: 'a new web process' });
      t.assert.notEqual(replacement, victim);
    });
  },
};
