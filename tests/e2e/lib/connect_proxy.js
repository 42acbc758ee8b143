'use strict';
// A forwarding HTTP proxy on the loopback interface, as an office network has one: it answers CONNECT
// requests, opens the tunnel to the named host and relays bytes both ways. Each tunnel is logged with its
// target, the client's socket (so that a test can find the process that opened it) and the local port of
// its upstream connection (so that the server at the other end can tell tunnelled requests from direct ones).
const http = require('node:http');
const net = require('node:net');

class ConnectProxy {
  constructor() {
    this.tunnels = [];
    this.sockets = new Set();
    this.server = http.createServer((req, res) => {
      res.writeHead(405);
      res.end();
    });
    this.server.on('connection', (socket) => {
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
    });
    this.server.on('connect', (req, client, head) => this.tunnel(req, client, head));
  }

  tunnel(req, client, head) {
    const entry = { target: req.url, client, upstreamPort: null, requests: [] };
    this.tunnels.push(entry);
    const [, host, port] = /^\[?([^\]]+?)\]?:(\d+)$/.exec(req.url) || [];
    if (!host) {
      client.end('HTTP/1.1 400 Bad Request\r\n\r\n');
      return;
    }
    const upstream = net.connect(Number(port), host, () => {
      entry.upstreamPort = upstream.localPort;
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      if (head.length) upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    this.sockets.add(upstream);
    upstream.on('close', () => this.sockets.delete(upstream));
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
  }

  // The tunnel a request reached the server through, found by the request's peer port; null if direct.
  tunnelOf(req) {
    return this.tunnels.find((t) => t.upstreamPort === req.socket.remotePort) || null;
  }

  async listen() {
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(0, '127.0.0.1', resolve);
    });
    this.port = this.server.address().port;
    return this;
  }

  // Stops listening and cuts every connection; the port is then closed.
  async stop() {
    const closed = new Promise((resolve) => this.server.close(resolve));
    for (const socket of this.sockets) socket.destroy();
    await closed;
  }
}

module.exports = { ConnectProxy };
