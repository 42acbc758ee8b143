'use strict';
// The Edit menu's shortcuts act on the page's fields and selection, and the page sees the keys first.
const { page } = require('../lib/workspace');

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      `<style>input { position: absolute; left: 40px; width: 400px; height: 40px; font-size: 20px; }</style>
       <input id="source" style="top: 40px" value="copied text">
       <input id="target" style="top: 140px">`,
      `const source = document.getElementById('source');
       const target = document.getElementById('target');
       target.addEventListener('input', () => report({ event: 'target', value: target.value }));
       let order = 0;
       // What the field holds when the page sees the key tells whether the menu had already acted on it.
       document.addEventListener('keydown', (e) => {
         if (e.ctrlKey && ['a', 'c', 'v', 'z'].includes(e.key)) {
           report({ event: 'keydown', key: e.key, order: order++, target: target.value });
         }
       });
       window.addEventListener('load', () => { source.focus(); report({ event: 'load' }); });`,
    ),
  },

  async run(t) {
    const app = t.launch();
    const id = await app.window();
    await t.workspace.waitForReport((r) => r.event === 'load');

    await t.step('Ctrl+A, Ctrl+C and Ctrl+V copy the text of one field into another', async () => {
      await app.key(id, 'ctrl+a');
      await app.key(id, 'ctrl+c');
      // The target field sits 140 px below the web view's top; the menu bar is above the web view.
      await app.click(id, 200, 190, 1);
      await app.key(id, 'ctrl+v');
      const pasted = await t.workspace.waitForReport((r) => r.event === 'target' && r.value !== '');
      t.assert.equal(pasted.value, 'copied text');
    });

    await t.step('Ctrl+Z undoes the paste', async () => {
      // The next target report after the paste's, told apart by its place in the list: a time stamp could be
      // the paste report's own millisecond.
      const targets = () => t.workspace.reportsMatching((r) => r.event === 'target');
      const before = targets().length;
      await app.key(id, 'ctrl+z');
      await t.waitUntil(() => targets().length > before, { what: 'the report of the undo' });
      t.assert.equal(targets()[before].value, '');
    });

    await t.step('the page sees the editing keys before the menu acts on them', async () => {
      // Reports travel as separate requests and may arrive out of order: the page numbers them.
      await t.workspace.waitForReport((r) => r.event === 'keydown' && r.key === 'z', { timeoutMs: 30000 });
      const keys = t.workspace.reportsMatching((r) => r.event === 'keydown').sort((a, b) => a.order - b.order);
      t.assert.deepEqual(keys.map((r) => [r.order, r.key, r.target]),
        [[0, 'a', ''], [1, 'c', ''], [2, 'v', ''], [3, 'z', 'copied text']]);
    });
  },
};
