'use strict';
// A hostile update server: the ways a broken or malicious server can answer a request for the feed or the
// archive. Each fault is a request handler (req, res) for a workspace route, built from what it needs; the
// faults that need a peer of their own (a listener that never answers, a server presenting another
// certificate, a plain-http end of a redirect) come with it from the helpers below, each on a free
// loopback port of its own and stopped with close().
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const net = require('node:net');
const path = require('node:path');
const { runChecked } = require('./run_command');

const kTenGiB = 10 * 1024 * 1024 * 1024;

// Everything a fault may answer with: `body` is the right answer to the request (a feed text or the
// archive's bytes); `contentType` goes with it.
const faults = {
  // The headers, then half the body, then the connection is dropped (chunked, so no length is promised).
  cutMidBody: ({ body, contentType }) => (req, res) => {
    res.writeHead(200, { 'Content-Type': contentType });
    res.write(body.subarray(0, body.length >> 1), () => res.socket.destroy());
  },
  // A "Content-Length" longer than the body, which ends with the connection.
  fewerBytes: ({ body, contentType }) => (req, res) => {
    rawResponse(res, { 'Content-Type': contentType, 'Content-Length': body.length + 1000 }, body);
  },
  // A "Content-Length" shorter than what follows it on the wire.
  moreBytes: ({ body, contentType }) => (req, res) => {
    rawResponse(res, { 'Content-Type': contentType, 'Content-Length': body.length - 16 }, body);
  },
  // Every answer redirects to the same URL again.
  redirectLoop: () => (req, res) => {
    res.writeHead(302, { Location: req.url });
    res.end();
  },
  // To `location`: a plain-http URL, or one on another host.
  redirectTo: ({ location }) => (req, res) => {
    res.writeHead(302, { Location: location });
    res.end();
  },
  // A status of its own, with extra headers (a "Retry-After").
  status: ({ status, headers = {} }) => (req, res) => {
    res.writeHead(status, { 'Content-Type': 'text/plain', ...headers });
    res.end(`${status}\n`);
  },
  // An error page with a success status, as a captive portal or a misconfigured proxy answers.
  htmlPage: () => (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><html><head><title>Sign in</title></head><body>Sign in to continue</body></html>');
  },
  // A text of its own with a success status: a feed of valid JSON whose fields have the wrong types.
  text: ({ text, contentType = 'application/json' }) => (req, res) => {
    res.writeHead(200, { 'Content-Type': contentType });
    res.end(text);
  },
  // Announces a body of 10 GiB, and then sends nothing, keeping the connection open: the headers alone
  // say that the body cannot be taken.
  vast: () => (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': kTenGiB });
    res.flushHeaders();
  },
};

// A status 200 with `headers` and `body` written straight to the connection, which then closes: node's
// response object would correct a length that does not match its body. `res` is left unsent.
function rawResponse(res, headers, body) {
  const lines = ['HTTP/1.1 200 OK', ...Object.entries(headers).map(([name, value]) => `${name}: ${value}`)];
  lines.push('Connection: close', '', '');
  res.socket.end(Buffer.concat([Buffer.from(lines.join('\r\n'), 'latin1'), body]));
}

// A peer listening on 127.0.0.1 and a free port; close() ends its connections and stops it.
class Peer {
  constructor(server) {
    this.server = server;
    this.sockets = new Set();
    this.connections = 0;
    server.on('connection', (socket) => {
      this.connections += 1;
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
    });
  }

  async listen() {
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(0, '127.0.0.1', resolve);
    });
    this.port = this.server.address().port;
    return this;
  }

  url(scheme, pathname) {
    return `${scheme}://127.0.0.1:${this.port}${pathname}`;
  }

  async close() {
    for (const socket of this.sockets) socket.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

// Accepts connections and never sends a byte: a TLS client waits for the server's hello forever.
function silentPeer() {
  return new Peer(net.createServer(() => {})).listen();
}

// Serves `handler` over plain http.
function plainPeer(handler) {
  return new Peer(http.createServer(handler)).listen();
}

// Serves `handler` over HTTPS with the certificate `tls` ({ cert, key }).
function tlsPeer(tls, handler) {
  return new Peer(https.createServer(tls, handler)).listen();
}

// A certificate for `subjectAltName` issued by the certificate authority `ca` ({ certFile, keyFile }), valid
// from `startDate` to `endDate` (openssl's YYYYMMDDHHMMSSZ): the client trusts its issuer, and so refuses it
// for the reason it was made with alone (another host, or expired).
async function issueCertificate(dir, name, ca, { subjectAltName, startDate, endDate }) {
  const base = path.join(dir, name);
  fs.mkdirSync(base, { recursive: true });
  const file = (leaf) => path.join(base, leaf);
  fs.writeFileSync(file('index.txt'), '');
  fs.writeFileSync(file('serial'), '01\n');
  fs.writeFileSync(file('ca.cnf'), [
    '[ca]', 'default_ca = issuer', '[issuer]', `database = ${file('index.txt')}`, `new_certs_dir = ${base}`,
    `serial = ${file('serial')}`, 'default_md = sha256', 'policy = any', 'copy_extensions = copy',
    'unique_subject = no', '[any]', 'commonName = supplied', '',
  ].join('\n'));
  await runChecked('openssl', [
    'req', '-new', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', file('key.pem'),
    '-out', file('request.pem'), '-subj', `/CN=${name}`, '-addext', `subjectAltName=${subjectAltName}`,
  ]);
  await runChecked('openssl', [
    'ca', '-batch', '-notext', '-config', file('ca.cnf'), '-cert', ca.certFile, '-keyfile', ca.keyFile,
    '-in', file('request.pem'), '-out', file('cert.pem'), '-startdate', startDate, '-enddate', endDate,
  ]);
  return { cert: fs.readFileSync(file('cert.pem')), key: fs.readFileSync(file('key.pem')) };
}

// openssl's date form of `date`.
function opensslDate(date) {
  return `${date.toISOString().replace(/[-:T]/g, '').slice(0, 14)}Z`;
}

module.exports = { faults, silentPeer, plainPeer, tlsPeer, issueCertificate, opensslDate, kTenGiB };
