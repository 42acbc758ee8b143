'use strict';
// The harness's key input itself, on a bare GTK window (tests/e2e/key_echo.c) that lists every key event it
// receives: each key, typed on its own right after another, reaches the window exactly once. The scenarios
// that count the page's key events rely on this.
module.exports = {
  pages: {},

  async run(t) {
    const echo = t.launchHelper('key-echo');
    const id = await echo.window({ title: 'Key echo' });
    const lines = () => echo.stderr.split('\n').filter((line) => /^(press|release|accelerator) /.test(line));
    let seen = 0;
    // Types `keys` one xdotool-style key string at a time, then F9, and returns what arrived up to F9's release.
    const typed = async (keys) => {
      for (const key of keys) await echo.key(id, key);
      await echo.key(id, 'F9');
      await t.waitUntil(() => lines().slice(seen).includes('release F9'), { what: "F9's release" });
      const got = lines().slice(seen);
      seen = lines().length;
      return got;
    };

    await t.step('Escape, a and F2, typed one after another, each give one press and one release', async () => {
      for (let round = 0; round < 2; round += 1) {
        t.assert.deepEqual(await typed(['Escape', 'a', 'F2']), ['press Escape', 'release Escape', 'press a', 'release a',
          'press F2', 'release F2', 'press F9', 'release F9'], `round ${round + 1}`);
      }
    });

    await t.step("Ctrl+Q gives Control and q pressed with Ctrl held, and the window's Ctrl+Q shortcut fires once", async () => {
      t.assert.deepEqual(await typed(['ctrl+q']), ['press Control_L', 'press q ctrl', 'accelerator ctrl+q',
        'release Control_L', 'release q', 'press F9', 'release F9']);
    });
  },
};
