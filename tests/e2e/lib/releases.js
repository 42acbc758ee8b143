'use strict';
// Releases for the update scenarios: a bundle packed with halvex-release, signed with the minisign command
// (the signature's trusted comment names the version, as the release process writes it), and the feed's
// manifest for it; and a bundle whose executable crashes at every real start.
const fs = require('node:fs');
const path = require('node:path');

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this scenario through ctest (tests/CMakeLists.txt)`);
  return value;
}

// Packs `bundle` as release `version` into `dir` (made here), to be served at `urlPath` on the workspace.
// Returns { manifest (text), archive (bytes), signature (text) }.
async function signedRelease(t, { bundle, dir, version, urlPath }) {
  const tool = setting('HALVEX_E2E_RELEASE_TOOL');
  fs.mkdirSync(dir, { recursive: true });
  const name = path.basename(urlPath);
  const archive = path.join(dir, name);
  await t.runChecked(tool, ['pack', bundle, '--output', archive], { timeoutMs: 120000 });
  const comment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${name}\tversion:${version}`;
  await t.runChecked('minisign', ['-S', '-s', setting('HALVEX_E2E_SECRET_KEY'), '-m', archive, '-x',
    `${archive}.sig`, '-t', comment], { timeoutMs: 60000, input: '' });
  const manifestFile = path.join(dir, 'latest.json');
  await t.runChecked(tool, ['manifest', '--archive', archive, '--signature', `${archive}.sig`, '--version',
    version, '--public-key', setting('HALVEX_E2E_PUBLIC_KEY'), '--url', `${t.origin}${urlPath}`, '--output',
    manifestFile], { timeoutMs: 60000 });
  return {
    manifest: fs.readFileSync(manifestFile, 'utf8'),
    archive: fs.readFileSync(archive),
    signature: fs.readFileSync(`${archive}.sig`, 'utf8'),
  };
}

// A copy of `from` at `to` whose executable answers `--version` with `version` and aborts on every other
// start: it passes every check before the install, and dies at its first real start. The rest of the bundle
// (the privileged helper among it) is the real one.
async function crashingCopy(t, from, to, version) {
  await t.runChecked('cp', ['-a', from, to]);
  const executable = path.join(to, 'halvex');
  fs.rmSync(executable);
  fs.writeFileSync(executable, `#!/bin/sh\n[ "$1" = --version ] && { echo ${version}; exit 0; }\nkill -ABRT $$\n`,
    { mode: 0o755 });
}

module.exports = { signedRelease, crashingCopy, setting };
