'use strict';
// The back and forward mouse buttons: the page sees mousedown and mouseup with button 3, then the window
// goes back in history unless the page cancelled the mouseup.
const { page } = require('../lib/workspace');

const second = `
  for (const type of ['mousedown', 'mouseup']) {
    document.addEventListener(type, (e) => {
      if (location.search.includes('cancel') && type === 'mouseup') e.preventDefault();
      report({ event: 'mouse', type, button: e.button, detail: e.detail, search: location.search, x: e.clientX, y: e.clientY, at: performance.now() });
    });
  }
  window.addEventListener('pageshow', () => report({ event: 'shown', search: location.search }));`;

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      '<p>Workspace</p>',
      `window.addEventListener('pageshow', () => {
         const visit = Number(sessionStorage.getItem('visit') || 0) + 1;
         sessionStorage.setItem('visit', String(visit));
         report({ event: 'shown', visit });
         if (visit === 1) setTimeout(() => (location.href = '/second'), 200);
         if (visit === 2) setTimeout(() => (location.href = '/second?cancel'), 200);
       });`,
    ),
    '/second': page('Second', '<div style="height:100vh">second</div>', second),
  },

  async run(t) {
    const app = t.launch();
    const id = await app.window();
    const onSecond = (search) => (r) => r.page === '/second' && r.event === 'shown' && r.search === search;

    await t.step('button 8 gives mousedown and mouseup with button 3, then goes back', async () => {
      await t.workspace.waitForReport(onSecond(''), { timeoutMs: 30000 });
      await t.sleep(300);
      const since = Date.now();
      await app.click(id, 500, 400, 8);
      await t.workspace.waitForReport((r) => r.page === '/app' && r.visit === 2, { since });
      // Each report is its own request and may overtake the one before: order them by the page's clock.
      const events = t.workspace.reportsMatching((r) => r.event === 'mouse' && r.search === '').sort((a, b) => a.at - b.at);
      t.assert.deepEqual(events.map((e) => [e.type, e.button]), [['mousedown', 3], ['mouseup', 3]]);
      t.assert.ok(events.every((e) => e.x > 0 && e.y > 0), JSON.stringify(events));
    });

    await t.step('a page that cancels the mouseup stays where it is', async () => {
      await t.workspace.waitForReport(onSecond('?cancel'));
      await t.sleep(300);
      const since = Date.now();
      await app.click(id, 500, 400, 8);
      await t.workspace.waitForReport((r) => r.event === 'mouse' && r.type === 'mouseup' && r.search === '?cancel', { since });
      // A plain click after it, as the sentinel: going back would have happened before the window handled
      // this click, so the page that sees it is the one that cancelled.
      await app.click(id, 500, 400, 1);
      await t.workspace.waitForReport((r) => r.event === 'mouse' && r.type === 'mouseup' && r.button === 0, { since });
      const sentinel = t.workspace.reportsMatching((r) => r.event === 'mouse' && r.button === 0);
      t.assert.deepEqual(sentinel.map((r) => r.search), ['?cancel', '?cancel']);
      t.assert.deepEqual(t.workspace.reportsMatching((r) => r.page === '/app' && r.visit === 3), []);
    });

    await t.step('a double click counts its clicks in detail', async () => {
      const since = Date.now();
      await app.xdotool(['click', '--repeat', '2', '--delay', '60', '8']);
      const back = (type, detail) => (r) => r.event === 'mouse' && r.button === 3 && r.type === type && r.detail === detail;
      for (const [type, detail] of [['mousedown', 1], ['mouseup', 1], ['mousedown', 2], ['mouseup', 2]])
        await t.workspace.waitForReport(back(type, detail), { since });
      // The forward button's release is the sentinel: nothing of the double click comes after it.
      await app.click(id, 500, 400, 9);
      await t.workspace.waitForReport((r) => r.event === 'mouse' && r.button === 4 && r.type === 'mouseup', { since });
      const events = t.workspace
        .reportsMatching((r) => r.event === 'mouse' && r.button === 3 && r.search === '?cancel' && r.receivedAt >= since)
        .sort((a, b) => a.at - b.at);
      t.assert.deepEqual(events.map((e) => [e.type, e.detail]), [['mousedown', 1], ['mouseup', 1], ['mousedown', 2], ['mouseup', 2]]);
    });
  },
};
