'use strict';
// A stand-in for the user's default browser: a desktop entry in the app's private XDG data directory,
// made the default for the given URL schemes through mimeapps.list (which GIO needs), whose program only
// appends the address it was given, with the time it started and the startup id or activation token it
// got ("-" for none), to a log. Its entry asks for startup notification, as browsers' entries do: GIO
// hands a launched program a startup id only then.
const fs = require('node:fs');
const path = require('node:path');

const entryName = 'halvex-test-browser.desktop';

function installFakeBrowser(home, schemes = ['http', 'https']) {
  const log = path.join(home, 'browser.log');
  const program = path.join(home, 'fake-browser');
  fs.writeFileSync(program, '#!/bin/sh\nprintf \'%s %s %s\\n\' "$(date +%s%N)" ' +
    `"\${XDG_ACTIVATION_TOKEN:-\${DESKTOP_STARTUP_ID:--}}" "$1" >> '${log}'\n`, { mode: 0o755 });
  const applications = path.join(home, 'data', 'applications');
  fs.mkdirSync(applications, { recursive: true });
  const mimeTypes = schemes.map((s) => `x-scheme-handler/${s};`).join('');
  fs.writeFileSync(path.join(applications, entryName),
    `[Desktop Entry]\nType=Application\nName=Test Browser\nExec=${program} %u\nMimeType=${mimeTypes}\nNoDisplay=true\nStartupNotify=true\n`);
  fs.writeFileSync(path.join(home, 'config', 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `x-scheme-handler/${s}=${entryName}`).join('\n')}\n`);
  return {
    // Every launch so far: { at: nanoseconds since the epoch (as a BigInt), token: the startup id or
    // activation token (null: none), url }.
    launches() {
      if (!fs.existsSync(log)) return [];
      return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => {
        const [at, token] = line.split(' ', 2);
        return { at: BigInt(at), token: token === '-' ? null : token, url: line.slice(at.length + token.length + 2) };
      });
    },
  };
}

module.exports = { installFakeBrowser };
