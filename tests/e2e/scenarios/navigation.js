'use strict';
// What the page may open: window.open and target links open nothing, downloads write nothing, and a plain
// link to another site navigates the main window there.
const fs = require('node:fs');
const path = require('node:path');
const { page, Workspace } = require('../lib/workspace');

function filesUnder(dir) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...filesUnder(full));
    else found.push(full);
  }
  return found;
}

const elsewhere = new Workspace();
let release;
const released = new Promise((resolve) => (release = resolve));

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      `<a id="blank" href="/popup" target="_blank">popup</a>
       <a id="download" href="/file.bin" download="file.bin">download</a>
       <a id="attachment" href="/attachment">attachment</a>
       <a id="other" href="">another site</a>`,
      `(async () => {
         const documentId = crypto.randomUUID();
         await report({ event: 'open', documentId, isNull: window.open('/popup') === null });
         document.getElementById('blank').click();
         document.getElementById('download').click();
         await new Promise((r) => setTimeout(r, 1000));
         document.getElementById('attachment').click();
         await new Promise((r) => setTimeout(r, 3000));
         await report({ event: 'alive', documentId });
         const target = await (await fetch('/go')).text();
         const link = document.getElementById('other');
         link.href = target;
         link.click();
       })();`,
    ),
    '/popup': page('Popup', 'popup', "report({ event: 'popup' });"),
    '/file.bin': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      res.end(Buffer.alloc(4096, 7));
    },
    '/attachment': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/csv', 'Content-Disposition': 'attachment; filename="report.csv"' });
      res.end('a,b\n1,2\n');
    },
    '/go': async (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end(await released);
    },
  },

  async run(t) {
    elsewhere.route('/elsewhere', page('Elsewhere', 'another site', "report({ event: 'elsewhere', origin: location.origin });"));
    await elsewhere.listen({ host: '127.0.0.1', port: 0 });
    const elsewhereUrl = `http://127.0.0.1:${elsewhere.server.address().port}/elsewhere`;
    const app = t.launch();
    try {
      await app.window();
      const alive = await t.workspace.waitForReport((r) => r.event === 'alive', { timeoutMs: 30000 });

      await t.step('window.open gives null and a target link opens no window', async () => {
        t.assert.equal(t.workspace.reportsMatching((r) => r.event === 'open')[0].isNull, true);
        t.assert.equal(await app.windowCount(), 1);
        t.assert.deepEqual(t.workspace.requests.filter((r) => r.path === '/popup'), []);
      });

      await t.step('a download link and an attachment write nothing and leave the page in place', async () => {
        t.assert.ok(t.workspace.requests.some((r) => r.path === '/attachment'), 'the attachment was requested');
        const written = filesUnder(app.home).filter((f) => /file\.bin|report\.csv|\.download/.test(f));
        t.assert.deepEqual(written, []);
        // The same document reported before and after the clicks: nothing navigated away or reloaded.
        const opened = t.workspace.reportsMatching((r) => r.event === 'open');
        t.assert.equal(opened.length, 1);
        t.assert.equal(alive.documentId, opened[0].documentId);
      });

      await t.step('a link to another site navigates the main window there', async () => {
        release(elsewhereUrl);
        const report = await elsewhere.waitForReport((r) => r.event === 'elsewhere');
        t.assert.equal(report.origin, new URL(elsewhereUrl).origin);
      });
    } finally {
      await app.stop();
      await elsewhere.close();
    }
  },
};
