'use strict';
// One key press reaches the page once. The page records every key and input event it receives, unfiltered;
// after each press under test the scenario presses F9, which the page cancels and answers with everything
// it recorded since the previous F9. An event that arrives late therefore shows in the next report.
const { page } = require('../lib/workspace');

module.exports = {
  pages: {
    '/app': page(
      'Workspace',
      '<input id="field" style="position: absolute; top: 40px; left: 40px; width: 300px">',
      `const field = document.getElementById('field');
       let events = [];
       let count = 0;
       let seq = 0;
       const record = (entry) => {
         count += 1;
         if (events.length < 40) events.push(entry);
       };
       for (const type of ['keydown', 'keypress', 'keyup']) {
         window.addEventListener(type, (e) => {
           record(type + ':' + e.key);
           // F9 ends a press under test; F8 is a key the page handles itself and moves focus into the field.
           if (e.key === 'F9' || e.key === 'F8') e.preventDefault();
           if (type === 'keydown' && e.key === 'F8') field.focus();
           if (type === 'keyup' && e.key === 'F9') {
             seq += 1;
             report({ event: 'keys', seq, count, events, value: field.value, focus: document.activeElement.id });
             events = [];
             count = 0;
           }
         }, true);
       }
       window.addEventListener('input', () => record('input:' + field.value), true);
       window.addEventListener('load', () => report({ event: 'load' }));`,
    ),
  },

  async run(t) {
    const app = t.launch();
    const id = await app.window();
    await t.workspace.waitForReport((r) => r.event === 'load');

    const marker = ['keydown:F9', 'keyup:F9'];
    let seq = 0;
    const press = async (keys) => {
      if (keys) await app.key(id, keys);
      await app.key(id, 'F9');
      seq += 1;
      const expected = seq;
      return t.workspace.waitForReport((r) => r.event === 'keys' && r.seq === expected, { what: `key report ${expected}` });
    };

    // [description, xdotool keys, every event the page must see, field value and focus after the press]
    const cases = [
      // WebKit gives Escape a keypress too, as Safari does.
      ['Escape, which the page ignores, gives one keydown, keypress and keyup', 'Escape',
        ['keydown:Escape', 'keypress:Escape', 'keyup:Escape'], '', ''],
      ['Shift alone gives one keydown and one keyup', 'shift', ['keydown:Shift', 'keyup:Shift'], '', ''],
      ['F2, which the page ignores, gives one keydown and one keyup', 'F2', ['keydown:F2', 'keyup:F2'], '', ''],
      ['F8, which the page cancels, gives one keydown and one keyup', 'F8', ['keydown:F8', 'keyup:F8'], '', 'field'],
      ['a letter in a text field gives one keydown, keypress, input and keyup', 'x',
        ['keydown:x', 'keypress:x', 'input:x', 'keyup:x'], 'x', 'field'],
      ['Escape in a text field gives one keydown, keypress and keyup', 'Escape',
        ['keydown:Escape', 'keypress:Escape', 'keyup:Escape'], 'x', 'field'],
      // xdotool lets go of the keys in the order it pressed them.
      ['Ctrl+A, a menu shortcut, gives one keydown and one keyup of each key', 'ctrl+a',
        ['keydown:Control', 'keydown:a', 'keyup:Control', 'keyup:a'], 'x', 'field'],
    ];
    for (const [description, keys, events, value, focus] of cases) {
      await t.step(description, async () => {
        const got = await press(keys);
        t.assert.deepEqual({ count: got.count, events: got.events, value: got.value, focus: got.focus },
          { count: events.length + marker.length, events: [...events, ...marker], value, focus });
      });
    }

    await t.step('nothing arrives after the last press', async () => {
      const got = await press(null);
      t.assert.deepEqual({ count: got.count, events: got.events }, { count: 2, events: marker });
    });

    await t.step('Ctrl+Q still quits with status 0', async () => {
      await app.key(id, 'ctrl+q');
      t.assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
    });
  },
};
