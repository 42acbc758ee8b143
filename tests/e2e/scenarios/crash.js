'use strict';
// After the web content process dies, the page comes back by itself; a page whose process keeps dying is
// left alone after three reloads in a minute, with one line that says how it ended.
const { page } = require('../lib/workspace');

const kLoopLine = "The page's content process keeps ending (it crashed); the page is not reloaded again.";

module.exports = {
  pages: {
    '/app': page('Workspace', '<p>Workspace</p>', "report({ event: 'load' });"),
  },

  async run(t) {
    const app = t.launch();
    await app.window();
    await t.workspace.waitForReport((r) => r.event === 'load');

    const killAndWaitForReload = async () => {
      const victim = await t.waitUntil(() => app.webProcessPid(), { what: 'the WebKit web process' });
      const since = Date.now();
      process.kill(victim, 'SIGKILL');
      await t.workspace.waitForReport((r) => r.event === 'load', { since, timeoutMs: 30000 });
      const replacement = await t.waitUntil(() => app.webProcessPid(), { what: 'a new web process' });
      t.assert.notEqual(replacement, victim);
    };

    await t.step('the page reloads after its web process is killed', killAndWaitForReload);

    await t.step('the fourth death within a minute is not reloaded, and says so once', async () => {
      await killAndWaitForReload();
      await killAndWaitForReload();
      t.assert.ok(!app.stderr.includes(kLoopLine), app.stderr);
      const victim = await t.waitUntil(() => app.webProcessPid(), { what: 'the WebKit web process' });
      process.kill(victim, 'SIGKILL');
      await t.waitUntil(() => app.stderr.includes(kLoopLine), { what: 'the crash-loop line' });
      // Written in the handler that would otherwise have scheduled the reload.
      t.assert.equal(app.stderr.split(kLoopLine).length - 1, 1, app.stderr);
    });
    await app.stop();
  },
};
