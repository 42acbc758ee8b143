'use strict';
// Native dialogs driven from a page, under a test policy that grants the dialog commands: the message
// dialog's labels, title, kind and answers for each button, Return, Escape and the close button; open and
// save dialogs. Then, under the built-in policy, alert and confirm show nothing.
const fs = require('node:fs');
const path = require('node:path');
const { page } = require('../lib/workspace');
const { oneDialog, shownDialogs, dialogWindow, clickButton, typeLocation } = require('../lib/dialogs');

const state = { mode: 'test-policy', dir: '' };

const drafts = {
  message: 'Discard the draft?',
  title: 'Drafts',
  kind: 'WARNING',
  buttons: { YesNoCancelCustom: ['Keep', 'Discard', 'Back'] },
};

// The calls the page makes, one after the other; the scenario answers each dialog as it appears.
function calls(dir) {
  return [
    ['bare', 'plugin:dialog|message', { message: 'x' }],
    ['first-button', 'plugin:dialog|message', drafts],
    ['second-button', 'plugin:dialog|message', drafts],
    ['third-button', 'plugin:dialog|message', drafts],
    ['return', 'plugin:dialog|message', drafts],
    ['escape', 'plugin:dialog|message', drafts],
    ['close-button', 'plugin:dialog|message', drafts],
    ['open-cancelled', 'plugin:dialog|open', { options: { title: 'Pick one' } }],
    ['open-multiple', 'plugin:dialog|open', { options: { title: 'Pick several', multiple: true } }],
    ['save-new-file', 'plugin:dialog|save', { options: { title: 'Export', defaultPath: `${dir}/new-report.csv` } }],
  ];
}

const testPolicyScript = () => `
  (async () => {
    const calls = ${JSON.stringify(calls(state.dir))};
    for (const [name, command, args] of calls) {
      await report({ event: 'calling', name });
      const outcome = await window.__BRIDGE_INTERNALS__.invoke(command, args)
        .then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
      await report({ event: 'answered', name, outcome });
    }
  })();`;

const builtInScript = () => `
  (async () => {
    const alerted = alert('x');
    const outcome = await confirm('x').then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
    await report({ event: 'built-in', alerted: String(alerted), outcome });
  })();`;

module.exports = {
  pages: {
    '/app': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(page('Workspace', 'dialogs', state.mode === 'test-policy' ? testPolicyScript() : builtInScript()));
    },
  },

  async run(t) {
    const home = t.makeHome();
    state.dir = path.join(home, 'documents');
    fs.mkdirSync(state.dir);
    const attachment = path.join(state.dir, 'minutes.txt');
    fs.writeFileSync(attachment, 'minutes\n');

    const app = t.launch(home, { testPolicy: true });
    const main = await app.window();
    const answered = async (name) => {
      const report = await t.workspace.waitForReport((r) => r.event === 'answered' && r.name === name, {
        what: `the answer of "${name}"`,
      });
      return report.outcome;
    };
    const calling = (name) =>
      t.workspace.waitForReport((r) => r.event === 'calling' && r.name === name, { what: `the call "${name}"` });
    // The drafts dialog, once it shows with its three buttons, and its X window.
    const draftsDialog = async (name) => {
      await calling(name);
      const dialog = await oneDialog(app, (d) => d.buttons.length === 3, 'the drafts dialog');
      return { dialog, id: await dialogWindow(app, 'Drafts', [main]) };
    };

    await t.step('a bare message shows one "OK" under the title "Halvex", as information, and answers "Ok"', async () => {
      await calling('bare');
      const dialog = await oneDialog(app, (d) => d.buttons.length > 0, 'the bare message');
      t.assert.deepEqual(dialog.buttons.map((b) => b.name), ['OK']);
      t.assert.equal(dialog.role, 'alert');
      t.assert.equal(dialog.name, 'Information');
      t.assert.deepEqual(dialog.labels.filter(Boolean), ['Halvex', 'x']);
      const id = await dialogWindow(app, 'Halvex', [main]);
      t.assert.equal(await app.windowName(id), 'Halvex');
      await app.key(id, 'Return');
      t.assert.deepEqual(await answered('bare'), { resolved: 'Ok' });
    });

    await t.step('a custom three-button set shows its labels in order, and each button gives its answer', async () => {
      const expected = { 'first-button': 'Keep', 'second-button': 'Discard', 'third-button': 'Back' };
      for (const [index, name] of Object.keys(expected).entries()) {
        const { dialog } = await draftsDialog(name);
        t.assert.deepEqual(dialog.buttons.map((b) => b.name), ['Keep', 'Discard', 'Back']);
        t.assert.equal(dialog.name, 'Warning', 'the kind is read in any letter case');
        t.assert.deepEqual(dialog.labels.filter(Boolean), ['Drafts', 'Discard the draft?']);
        await clickButton(app, dialog.buttons[index]);
        t.assert.deepEqual(await answered(name), { resolved: expected[name] });
      }
    });

    await t.step('Return gives the first button, Escape and the close button the last', async () => {
      let { id } = await draftsDialog('return');
      await app.key(id, 'Return');
      t.assert.deepEqual(await answered('return'), { resolved: 'Keep' });
      ({ id } = await draftsDialog('escape'));
      await app.key(id, 'Escape');
      t.assert.deepEqual(await answered('escape'), { resolved: 'Back' });
      ({ id } = await draftsDialog('close-button'));
      await t.closeWindow(app, id);
      t.assert.deepEqual(await answered('close-button'), { resolved: 'Back' });
    });

    await t.step('a cancelled open answers null', async () => {
      await calling('open-cancelled');
      const id = await dialogWindow(app, 'Pick one', [main]);
      await t.sleep(500);
      await app.key(id, 'Escape');
      t.assert.deepEqual(await answered('open-cancelled'), { resolved: null });
    });

    await t.step('a multiple open with one file chosen answers a list of one', async () => {
      await calling('open-multiple');
      const id = await dialogWindow(app, 'Pick several', [main]);
      await typeLocation(app, id, attachment);
      await app.key(id, 'Return');
      t.assert.deepEqual(await answered('open-multiple'), { resolved: [attachment] });
    });

    await t.step('a save whose default path does not exist yet starts in its folder with its name filled in', async () => {
      await calling('save-new-file');
      const id = await dialogWindow(app, 'Export', [main]);
      const dialog = await oneDialog(app, (d) => d.fields.includes('new-report.csv'), 'the name filled in');
      t.assert.equal(dialog.role, 'file chooser');
      await t.sleep(300);
      // Accepting at once saves under the filled-in name in the folder the dialog started in.
      await app.key(id, 'Return');
      t.assert.deepEqual(await answered('save-new-file'), { resolved: path.join(state.dir, 'new-report.csv') });
      t.assert.equal(fs.existsSync(path.join(state.dir, 'new-report.csv')), false, 'choosing a name writes nothing');
    });

    await t.step('every call was made and answered once, in order', async () => {
      const names = calls(state.dir).map(([name]) => name);
      t.assert.deepEqual(t.workspace.reportsMatching((r) => r.event === 'calling').map((r) => r.name), names);
      t.assert.deepEqual(t.workspace.reportsMatching((r) => r.event === 'answered').map((r) => r.name), names);
      t.assert.deepEqual(await shownDialogs(app), []);
    });
    await app.stop();

    state.mode = 'built-in';
    const plain = t.launch();
    const plainMain = await plain.window();
    await t.step('under the built-in policy alert shows nothing and confirm is refused, never true', async () => {
      const report = await t.workspace.waitForReport((r) => r.event === 'built-in');
      t.assert.equal(report.alerted, 'undefined');
      t.assert.deepEqual(report.outcome, { rejected: 'Command plugin:dialog|message not allowed by ACL' });
      t.assert.deepEqual(await shownDialogs(plain), []);
      t.assert.equal(await plain.windowCount(), 1);
      t.assert.equal(await plain.windowName(plainMain), 'Halvex');
    });
  },
};
