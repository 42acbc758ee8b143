#!/usr/bin/env node
'use strict';
// The local demo workspace: a small HTTPS stand-in for the hosted workspace, enough to see the shell work.
//
//   node server.js --cert demo/cert.pem --key demo/key.pem [--host 127.0.0.1] [--port 8443] [--ready-file F]
//                  [--release-dir D]
//
// With --ready-file, the file is written once a page has loaded its items (the page's last request), so a
// script can tell that the page has finished loading. With --release-dir, the update feed is D/latest.json
// and the release archives beside it are downloadable under /downloads/; without it the feed answers
// "nothing new".
const fs = require('node:fs');
const https = require('node:https');
const path = require('node:path');
const { parseArgs } = require('node:util');

const { values } = parseArgs({
  options: {
    cert: { type: 'string' },
    key: { type: 'string' },
    host: { type: 'string', default: '127.0.0.1' },
    port: { type: 'string', default: '8443' },
    'ready-file': { type: 'string' },
    'release-dir': { type: 'string' },
  },
});
if (!values.cert || !values.key) {
  console.error('usage: server.js --cert CERT --key KEY [--host H] [--port P] [--ready-file F] [--release-dir D]');
  process.exit(2);
}

const items = [
  { title: 'Quarterly report', owner: 'Mara', due: 'Fri' },
  { title: 'Supplier contract renewal', owner: 'Jonas', due: 'Mon' },
  { title: 'Onboarding: new sales hires', owner: 'Aiko', due: 'Tue' },
  { title: 'Invoice batch #2291', owner: 'Leo', due: 'Wed' },
];

const files = {
  '/app': ['app.html', 'text/html; charset=utf-8'],
  '/app.css': ['app.css', 'text/css; charset=utf-8'],
  '/app.js': ['app.js', 'text/javascript; charset=utf-8'],
  '/api/mail/connect/google': ['connect.html', 'text/html; charset=utf-8'],
};

// Only plain file names straight inside the release folder: no separators, no dot-files, nothing else.
function serveDownload(name, res) {
  const releaseDir = values['release-dir'];
  if (!releaseDir) {
    if (name === 'latest.json') {
      // No release to offer: the updater asks, hears "nothing new" and waits.
      res.writeHead(204);
      res.end();
    } else {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('Not found');
    }
    return;
  }
  const file = path.join(releaseDir, name);
  if (!/^[A-Za-z0-9][A-Za-z0-9._+-]*$/.test(name) || !fs.statSync(file, { throwIfNoEntry: false })?.isFile()) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('Not found');
    return;
  }
  const type = name.endsWith('.json') ? 'application/json' : 'application/gzip';
  const bytes = fs.readFileSync(file);
  res.writeHead(200, { 'Content-Type': type, 'Content-Length': bytes.length, 'Cache-Control': 'no-store' });
  res.end(bytes);
}

function handle(req, res) {
  const url = new URL(req.url, 'https://demo');
  console.log(`${new Date().toISOString()} ${req.method} ${url.pathname}`);
  if (url.pathname === '/') {
    res.writeHead(302, { Location: '/app' });
    res.end();
    return;
  }
  if (url.pathname === '/api/items') {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(items));
    if (values['ready-file']) fs.writeFileSync(values['ready-file'], 'loaded\n');
    return;
  }
  if (url.pathname.startsWith('/downloads/')) {
    serveDownload(url.pathname.slice('/downloads/'.length), res);
    return;
  }
  const file = files[url.pathname];
  if (!file) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('Not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': file[1], 'Cache-Control': 'no-store' });
  res.end(fs.readFileSync(path.join(__dirname, file[0])));
}

const server = https.createServer(
  { cert: fs.readFileSync(values.cert), key: fs.readFileSync(values.key) },
  handle,
);
server.listen(Number(values.port), values.host, () => {
  console.log(`demo workspace on https://${values.host}:${values.port}/app`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
