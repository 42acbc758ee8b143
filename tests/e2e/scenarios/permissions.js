'use strict';
// The engine's permission requests other than the camera and the microphone get the window's fixed answers:
// a page learns of each refusal through the web API it called, and no prompt opens. (The page's
// Notification is the bridge's own and never asks the engine.)
const { page } = require('../lib/workspace');

const probe = `
  const settle = (promise) => Promise.race([
    promise.then((value) => ({ value: String(value) }), (error) => ({ error: error.name })),
    new Promise((resolve) => setTimeout(() => resolve({ error: 'no answer' }), 10000)),
  ]);
  const position = () => new Promise((resolve, reject) =>
    navigator.geolocation.getCurrentPosition(resolve, (error) => reject({ name: 'code ' + error.code })));
  (async () => {
    report({
      event: 'permissions',
      geolocation: await settle(position()),
      clipboard: await settle(navigator.clipboard.readText()),
    });
  })();`;

module.exports = {
  pages: {
    '/app': page('Workspace', '<p>Workspace</p>', probe),
  },

  async run(t) {
    const app = t.launch();
    await app.window();
    await t.step('the location and reading the clipboard are refused to the page', async () => {
      const outcome = await t.workspace.waitForReport((r) => r.event === 'permissions', { timeoutMs: 40000 });
      t.assert.deepEqual(outcome.geolocation, { error: 'code 1' }, 'PERMISSION_DENIED');
      t.assert.deepEqual(outcome.clipboard, { error: 'NotAllowedError' });
    });
    await app.stop();
  },
};
