'use strict';
// Links the workspace opens in the user's browser: real clicks on the page's links, with a stand-in for the
// default browser registered through mimeapps.list, and the opener's answers to direct calls.
const { page } = require('../lib/workspace');
const { installFakeBrowser } = require('../lib/fake_browser');

// The page shows one link at a time over the whole viewport, so a click anywhere in the window hits it. Its
// own click listener runs after the shell's link script and reports whether that script took the click.
function appPage(links) {
  return page(
    'Workspace',
    '<style>a { position: fixed; inset: 0; display: block; font-size: 48px; }</style><div id="slot"></div>',
    `const links = ${JSON.stringify(links)};
     const internals = window.__BRIDGE_INTERNALS__;
     const settle = (promise) => promise.then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
     let step = 0;
     function show() {
       const link = links[step];
       const anchor = document.createElement('a');
       anchor.href = link.href;
       if (link.target) anchor.target = link.target;
       anchor.textContent = link.name;
       document.getElementById('slot').replaceChildren(anchor);
       report({ event: 'ready', step, name: link.name });
     }
     window.addEventListener('click', (event) => {
       const name = links[step].name;
       report({ event: 'click', step, name, taken: event.defaultPrevented, ctrl: event.ctrlKey, shift: event.shiftKey });
       if (step + 1 < links.length) setTimeout(() => { step += 1; show(); }, 300);
     });
     (async () => {
       const connect = links[0].href;
       const calls = {
         otherPath: await settle(internals.invoke('plugin:opener|open_url', { url: location.origin + '/api/other' })),
         withApp: await settle(internals.invoke('plugin:opener|open_url', { url: connect, with: 'firefox' })),
         mail: await settle(internals.invoke('plugin:opener|open_url', { url: 'mailto:someone@example.com' })),
         inAppBrowser: await settle(internals.invoke('plugin:opener|open_url', { url: connect, with: 'inAppBrowser' })),
         openPath: await settle(internals.invoke('plugin:opener|open_path', { path: '/etc/hostname' })),
         reveal: await settle(internals.invoke('plugin:opener|reveal_item_in_dir', { paths: ['/etc/hostname'] })),
       };
       await report({ event: 'calls', calls });
       show();
     })();`,
  );
}

module.exports = {
  pages: {},

  async run(t) {
    const connect = `${t.origin}/api/mail/connect/google?state=a1b2&next=%2Finbox`;
    const links = [
      { name: 'blank', href: connect, target: '_blank' },
      { name: 'ctrl', href: connect },
      { name: 'shift', href: connect },
      { name: 'mail', href: 'mailto:someone@example.com', target: '_blank' },
      { name: 'ftp', href: 'ftp://files.example.com/report.csv', target: '_blank' },
      // Sentinels: browser starts that must come after anything the clicks before them started.
      { name: 'sentinel', href: `${connect}&sentinel=1`, target: '_blank' },
      { name: 'plain', href: connect },
    ];
    const sentinelLaunch = (n) => t.waitUntil(async () => browser.launches().some((l) => l.url === `${connect}&sentinel=${n}`),
      { what: `the browser start of sentinel ${n}` });
    const launchedUrls = () => browser.launches().map((l) => l.url).filter((url) => !url.includes('&sentinel='));
    t.workspace.route('/app', appPage(links));
    // The connect page is the service's too: once shown, it opens the second sentinel.
    t.workspace.route('/api/mail/connect/google', page('Connect', 'connect', `report({ event: 'connect-page', search: location.search });
      window.__BRIDGE_INTERNALS__.invoke('plugin:opener|open_url', { url: location.href + '&sentinel=2' });`));

    const home = t.makeHome();
    const browser = installFakeBrowser(home, ['http', 'https', 'mailto', 'ftp']);
    const app = t.launch(home);
    const id = await app.window();
    const ready = (name) => t.workspace.waitForReport((r) => r.event === 'ready' && r.name === name, { timeoutMs: 30000 });
    const clicked = (name) => t.workspace.waitForReport((r) => r.event === 'click' && r.name === name);
    const click = (modifier) => app.click(id, 600, 400, 1, { modifier });

    await t.step('open_url refuses other pages of the service, named applications, mail links and inAppBrowser', async () => {
      const { calls } = await t.workspace.waitForReport((r) => r.event === 'calls', { timeoutMs: 30000 });
      t.assert.deepEqual(calls, {
        otherPath: { rejected: `Not allowed to open url ${t.origin}/api/other` },
        withApp: { rejected: `Not allowed to open url ${connect} with firefox` },
        mail: { rejected: 'Not allowed to open url mailto:someone@example.com' },
        inAppBrowser: { rejected: `Not allowed to open url ${connect} with inAppBrowser` },
        openPath: { rejected: 'Command plugin:opener|open_path not allowed by ACL' },
        reveal: { rejected: 'Command plugin:opener|reveal_item_in_dir not allowed by ACL' },
      });
    });

    await t.step('a target="_blank" link to the mail-connect pages opens exactly that address in the browser', async () => {
      await ready('blank');
      await click();
      t.assert.equal((await clicked('blank')).taken, true);
      await t.waitUntil(async () => browser.launches().length >= 1, { what: 'the browser to start' });
      t.assert.deepEqual(browser.launches().map((l) => l.url), [connect]);
    });

    await t.step('the same link without a target opens with Ctrl or with Shift held', async () => {
      await ready('ctrl');
      await click('ctrl');
      const ctrl = await clicked('ctrl');
      t.assert.deepEqual([ctrl.taken, ctrl.ctrl], [true, true]);
      await t.waitUntil(async () => browser.launches().length >= 2, { what: 'the second browser start' });
      await ready('shift');
      await click('shift');
      const shift = await clicked('shift');
      t.assert.deepEqual([shift.taken, shift.shift], [true, true]);
      await t.waitUntil(async () => browser.launches().length >= 3, { what: 'the third browser start' });
      t.assert.deepEqual(browser.launches().map((l) => l.url), [connect, connect, connect]);
    });

    await t.step('a mail link is taken from the page but refused by the scope; an ftp link is left to the page', async () => {
      await ready('mail');
      await click();
      t.assert.equal((await clicked('mail')).taken, true);
      await ready('ftp');
      await click();
      t.assert.equal((await clicked('ftp')).taken, false);
      await ready('sentinel');
      await click();
      await sentinelLaunch(1);
      t.assert.deepEqual(launchedUrls(), [connect, connect, connect]);
    });

    await t.step('the page never navigated away; a plain click on the link without a target does navigate', async () => {
      t.assert.equal(t.workspace.requests.filter((r) => r.path === '/app').length, 1);
      t.assert.deepEqual(t.workspace.reportsMatching((r) => r.event === 'connect-page'), []);
      await ready('plain');
      await click();
      const connectPage = await t.workspace.waitForReport((r) => r.event === 'connect-page');
      t.assert.equal(connectPage.search, '?state=a1b2&next=%2Finbox');
      await sentinelLaunch(2);
      t.assert.deepEqual(launchedUrls(), [connect, connect, connect], 'only the three link clicks started the browser');
    });
  },
};
