'use strict';
// The test workspace: a loopback HTTPS server with a certificate made by the openssl CLI.
// Scenario pages are served from the paths a scenario names; pages POST what they observe to /report,
// and the scenario waits for those reports.
const fs = require('node:fs');
const https = require('node:https');
const http = require('node:http');
const path = require('node:path');
const { runChecked } = require('./run_command');

// A self-signed certificate for an IP address host, where the app under test expects it. Scenarios that run
// at once share one: under a lock, the first makes it and the others keep it while it is for `host`, has
// more than a day to run (it is made for two) and matches its key.
const kCertificateScript = `
cert=$1 key=$2 host=$3 alt=$4 check=$5
if [ -s "$key" ] && openssl x509 -in "$cert" -noout -checkend 86400 >/dev/null 2>&1 &&
   openssl x509 -in "$cert" -noout "$check" "$host" | grep -q ' does match ' &&
   [ "$(openssl x509 -in "$cert" -noout -pubkey)" = "$(openssl pkey -in "$key" -pubout)" ]; then
  exit 0
fi
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$key.new" -out "$cert.new" \
  -days 2 -subj "/CN=$host" -addext "subjectAltName=$alt" 2>&1 &&
mv -f "$key.new" "$key" && mv -f "$cert.new" "$cert"
`;

async function makeCertificate(certPath, host) {
  fs.mkdirSync(path.dirname(certPath), { recursive: true });
  const keyPath = certPath.replace(/\.pem$/, '') + '-key.pem';
  const ip = /^[\d.]+$/.test(host) || host.includes(':');
  await runChecked('flock', [`${certPath}.lock`, 'sh', '-c', kCertificateScript, 'sh', certPath, keyPath, host,
    ip ? `IP:${host}` : `DNS:${host}`, ip ? '-checkip' : '-checkhost'], { timeoutMs: 60000 });
  return { cert: fs.readFileSync(certPath), key: fs.readFileSync(keyPath) };
}

function page(title, body, script = '') {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title>
<script>
function report(data) {
  return fetch('/report', { method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ page: location.pathname, ...data }), keepalive: true });
}
</script></head><body>${body}<script>${script}</script></body></html>`;
}

class Workspace {
  constructor() {
    this.routes = new Map();
    this.reports = [];
    this.requests = [];
    this.waiters = [];
  }

  // `handler` is an HTML text, or a function (req, res, body) for full control.
  route(pathname, handler) {
    this.routes.set(pathname, handler);
  }

  handle(req, res) {
    const url = new URL(req.url, 'https://workspace');
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      this.requests.push({ method: req.method, path: url.pathname, time: Date.now() });
      if (url.pathname === '/report' && req.method === 'POST') {
        let data;
        try {
          data = JSON.parse(body.toString('utf8'));
        } catch {
          data = { malformed: body.toString('utf8') };
        }
        data.receivedAt = Date.now();
        this.reports.push(data);
        this.wake();
        res.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
        res.end();
        return;
      }
      const handler = this.routes.get(url.pathname);
      if (handler === undefined) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not found');
      } else if (typeof handler === 'function') {
        handler(req, res, body, url);
      } else {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
        res.end(handler);
      }
      this.wake();
    });
  }

  wake() {
    for (const waiter of [...this.waiters]) waiter();
  }

  // Resolves with the first report (from now on or already received after `since`) that `match` accepts.
  waitForReport(match, { timeoutMs = 20000, since = 0, what = 'a report' } = {}) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const found = this.reports.find((r) => r.receivedAt >= since && match(r));
        if (found) {
          finish();
          resolve(found);
        }
      };
      const timer = setTimeout(() => {
        finish();
        reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what}; reports: ${JSON.stringify(this.reports)}`));
      }, timeoutMs);
      const finish = () => {
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== check);
      };
      this.waiters.push(check);
      check();
    });
  }

  reportsMatching(match) {
    return this.reports.filter(match);
  }

  async listen({ host, port, tls }) {
    this.server = tls
      ? https.createServer({ cert: tls.cert, key: tls.key }, (req, res) => this.handle(req, res))
      : http.createServer((req, res) => this.handle(req, res));
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, host, resolve);
    });
    this.origin = `${tls ? 'https' : 'http'}://${host.includes(':') ? `[${host}]` : host}:${port}`;
  }

  async close() {
    if (!this.server) return;
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

module.exports = { Workspace, makeCertificate, page };
