'use strict';
// The page as a desktop user meets it, on one app start: its heading is on the accessibility bus; spell
// checking marks misspelt words in red as they are typed and leaves correct ones alone; and the context
// menus of a link, an image and a misspelt word, read through the accessibility bus, offer exactly what
// works in this shell (no new windows, no downloads).
const path = require('node:path');
const { page } = require('../lib/workspace');
const { runChecked, waitUntil } = require('../lib/run_command');

const reader = path.join(__dirname, '..', 'lib', 'atspi_page.py');

const logo = '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="140"><rect width="240" height="140" fill="#3a6ea5"/></svg>';

const body = `
  <h1>Workspace</h1>
  <p><a id="link" href="/app#minutes" style="display:inline-block;padding:20px 40px;font-size:24px">Meeting minutes</a></p>
  <p><img id="image" src="/logo.svg" width="240" height="140" alt="Halvex"></p>
  <p><textarea id="wrong" rows="2" cols="40" style="font-size:20px"></textarea></p>
  <p><textarea id="right" rows="2" cols="40" style="font-size:20px"></textarea></p>`;

const script = `
  const rect = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };
  };
  for (const id of ['wrong', 'right']) {
    document.getElementById(id).addEventListener('input', (e) => report({ event: 'input', id, value: e.target.value }));
  }
  const image = document.getElementById('image');
  const ready = () => report({ event: 'load', innerWidth, innerHeight,
    rects: Object.fromEntries(['link', 'image', 'wrong', 'right'].map((id) => [id, rect(id)])) });
  if (image.complete) ready(); else image.addEventListener('load', ready);
`;

const item = (name) => ({ name, role: 'menu item' });
const separator = { name: '-', role: 'separator' };

// Counts, in a region of a screenshot, the pixels of the spelling marks (red: far more red than green or
// blue) and the dark pixels of text.
async function colours(file, { x, y, width, height }) {
  const out = await runChecked('/usr/bin/convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage',
    '-depth', '8', '-format', '%c', 'histogram:info:-']);
  const counts = { marker: 0, ink: 0 };
  for (const line of out.split('\n')) {
    const m = /^\s*(\d+): \(\s*(\d+),\s*(\d+),\s*(\d+)/.exec(line);
    if (!m) continue;
    const [n, r, g, b] = m.slice(1).map(Number);
    if (r - Math.max(g, b) >= 60) counts.marker += n;
    if (r < 100 && g < 100 && b < 100) counts.ink += n;
  }
  return counts;
}

async function read(app, what) {
  return JSON.parse(await runChecked('/usr/bin/python3', [reader, String(app.pid), what], { env: app.env, timeoutMs: 20000 }));
}

module.exports = {
  pages: {
    '/app': page('Workspace', body, script),
    '/logo.svg': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'image/svg+xml' });
      res.end(logo);
    },
  },

  async run(t) {
    const app = t.launch();
    const id = await app.window();
    const load = await t.workspace.waitForReport((r) => r.event === 'load');
    const geometry = await app.geometry(id);
    // The page's area sits below the menu bar (and, on Wayland, the window's own title bar).
    const top = geometry.height - load.innerHeight;
    const centre = (name) => ({
      x: load.rects[name].x + Math.round(load.rects[name].width / 2),
      y: top + load.rects[name].y + Math.round(load.rects[name].height / 2),
    });

    await t.step('the workspace page\'s heading is on the accessibility bus', async () => {
      const headings = await waitUntil(async () => {
        const found = await read(app, 'headings');
        return found.length ? found : null;
      }, { what: 'a heading on the accessibility bus', timeoutMs: 20000, intervalMs: 300 });
      t.assert.deepEqual(headings, [{ level: '1', text: 'Workspace' }]);
    });

    const menuAt = async (name, { x, y } = centre(name)) => {
      await app.click(id, x, y, 3);
      const menus = await waitUntil(async () => {
        const found = await read(app, 'menus');
        return found.length ? found : null;
      }, { what: `the context menu of the ${name}`, timeoutMs: 20000, intervalMs: 300 });
      await app.key(id, 'Escape');
      await waitUntil(async () => (await read(app, 'menus')).length === 0, { what: 'the menu to close' });
      return menus;
    };

    await t.step('misspelt words get red marks as they are typed, correct ones none', async () => {
      // The correct words first: marks appear in the order the words were typed, so once the second field
      // shows its marks, the first has had its turn.
      for (const [name, text] of [['right', 'The quick brown fox '], ['wrong', 'Teh quikc fox ']]) {
        const { x, y } = centre(name);
        await app.click(id, x, y, 1);
        await app.type(id, text);
        await t.workspace.waitForReport((r) => r.event === 'input' && r.id === name && r.value === text,
          { what: `the text typed into the ${name} field` });
      }
      const shot = path.join(t.work, 'spelling.png');
      const inField = (name) => {
        const r = load.rects[name];
        // Inside the border, where only the text, its marks and the caret are drawn.
        return { x: geometry.x + r.x + 3, y: geometry.y + top + r.y + 3, width: r.width - 6, height: r.height - 6 };
      };
      const seen = await waitUntil(async () => {
        await t.screenshot(shot);
        const wrong = await colours(shot, inField('wrong'));
        return wrong.marker > 0 ? { wrong, right: await colours(shot, inField('right')) } : null;
      }, { what: 'red marks under the misspelt words', timeoutMs: 15000, intervalMs: 300 });
      t.assert.ok(seen.wrong.marker >= 20, `marker pixels under "Teh quikc": ${seen.wrong.marker}`);
      t.assert.ok(seen.right.ink > 50, `the correct words are drawn (${seen.right.ink} dark pixels)`);
      t.assert.equal(seen.right.marker, 0, 'no marks under correct words');
    });

    await t.step('a link\'s menu opens it here or copies its address: no new window, no download', async () => {
      t.assert.deepEqual(await menuAt('link'), [[item('Open Link'), item('Copy Link Location')]]);
    });

    await t.step('an image\'s menu copies it or its address: no new window, no download', async () => {
      t.assert.deepEqual(await menuAt('image'), [[item('Copy Image'), item('Copy Image Address')]]);
    });

    await t.step('a misspelt word\'s menu offers the spelling suggestions and the editing items', async () => {
      const r = load.rects.wrong;
      // On "quikc", the second word.
      const [menu] = await menuAt('wrong', { x: r.x + 75, y: top + r.y + 15 });
      const guesses = menu.slice(0, menu.findIndex((i) => i.role === 'separator'));
      t.assert.ok(guesses.some((i) => i.name === 'quick'), JSON.stringify(guesses));
      t.assert.deepEqual(menu.slice(guesses.length), [
        separator, item('Ignore Spelling'), item('Learn Spelling'), separator,
        item('Cut'), item('Copy'), item('Paste'), item('Delete'), separator,
        item('Select All'), item('Insert Emoji'), separator, item('Insert Unicode Control Character'),
      ]);
    });
  },
};
