'use strict';
// The main window: its size, its limits, its title and its colour before the page paints.
const { page } = require('../lib/workspace');

let releaseApp;
const appReleased = new Promise((resolve) => (releaseApp = resolve));

module.exports = {
  pages: {
    // /app answers only when the scenario says so, so the window can be looked at before the page paints.
    '/app': async (req, res) => {
      await appReleased;
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(
        page(
          'Workspace',
          '<h1 style="background:#204080;color:#fff;height:100vh;margin:0">Workspace</h1>',
          `report({ event: 'load', title: document.title });
           window.addEventListener('load', () => {
             document.title = 'A title set by the page';
             setTimeout(() => report({ event: 'retitled', title: document.title }), 300);
           });`,
        ),
      );
    },
  },

  async run(t) {
    // The test build paints its window in a colour of its own (tests/e2e/test_policy/main.cpp); the shipped
    // white cannot be told from WebKit's default, so this is where the configured colour shows that it is used.
    await t.step('the configured background shows before the page paints', async () => {
      const tinted = t.launch(undefined, { testPolicy: true });
      try {
        const tintedId = await tinted.window();
        const shot = `${t.work}/configured-before-paint.png`;
        let colour;
        await t.waitUntil(async () => {
          const { x, y, width, height } = await tinted.geometry(tintedId);
          await t.screenshot(shot);
          colour = await t.pixel(shot, x + Math.floor(width / 2), y + Math.floor(height / 2));
          return colour === '#e06020';
        }, { timeoutMs: 20000, intervalMs: 300, what: { toString: () => `the configured colour (last ${colour})` } });
      } finally {
        // The shipped app below is the user's only instance: this one must be gone first.
        await tinted.stop();
      }
    });

    const app = t.launch();
    let id;

    await t.step('the window maps at 1360 × 860, titled "Halvex"', async () => {
      id = await app.window();
      // GTK takes an X display when it finds one; on Wayland the window must be the app's own surface.
      t.assert.equal(await app.windowSystem(id), t.backend === 'wayland' ? 'xdg_shell' : 'x11');
      t.assert.deepEqual(await t.waitUntil(async () => {
        const { width, height } = await app.geometry(id);
        return width === 1360 && height === 860 ? { width, height } : null;
      }, { what: 'a 1360 × 860 window', timeoutMs: 5000 }), { width: 1360, height: 860 });
    });

    await t.step('the shipped window is white before the page paints', async () => {
      const shot = `${t.work}/before-paint.png`;
      const { x, y, width, height } = await app.geometry(id);
      let colour;
      await t.waitUntil(async () => {
        await t.screenshot(shot);
        colour = await t.pixel(shot, x + Math.floor(width / 2), y + Math.floor(height / 2));
        return colour === '#ffffff';
      }, { timeoutMs: 20000, intervalMs: 300, what: { toString: () => `white (last ${colour})` } });
    });

    await t.step('the window loads /app of the service host', async () => {
      releaseApp();
      const load = await t.workspace.waitForReport((r) => r.event === 'load' && r.page === '/app');
      t.assert.equal(load.title, 'Workspace');
    });

    await t.step('the workspace shows in the window', async () => {
      // The page has loaded; its first paint may follow a moment later.
      const shot = `${t.work}/workspace.png`;
      const { x, y, width, height } = await app.geometry(id);
      let colour;
      await t.waitUntil(async () => {
        await t.screenshot(shot);
        colour = await t.pixel(shot, x + Math.floor(width / 2), y + Math.floor(height / 2));
        return colour === '#204080';
      }, { timeoutMs: 30000, intervalMs: 300, what: { toString: () => `the page's colour (last ${colour})` } });
    });

    await t.step('a change of the page title leaves the window title "Halvex"', async () => {
      await t.workspace.waitForReport((r) => r.event === 'retitled');
      await t.sleep(300);
      t.assert.equal(await app.windowName(id), 'Halvex');
    });

    await t.step('the window does not shrink below 800 × 600', async () => {
      // Waits for the size the window system reports, not for a fixed time: a window that went below its
      // minimum never gets to the size waited for.
      const before = await app.geometry(id);
      let seen;
      const sizeWhere = (check, what) => t.waitUntil(async () => {
        seen = await app.geometry(id);
        return check(seen) ? seen : null;
      }, { what: { toString: () => `${what} (last ${seen.width} × ${seen.height})` }, timeoutMs: 20000 });
      await app.resize(id, 400, 300);
      await sizeWhere((g) => (g.width !== before.width || g.height !== before.height) && g.width >= 800 && g.height >= 600,
        'a smaller window of at least 800 × 600');
      await app.resize(id, 900, 700);
      await sizeWhere((g) => g.width === 900 && g.height === 700, 'a 900 × 700 window');
    });
  },
};
