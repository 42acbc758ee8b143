'use strict';
// Which of the processes a test started made a request to the test workspace. Several apps under test run
// at once against the one workspace, and their requests carry nothing that tells them apart; but a
// loopback connection has both ends on this machine, so the kernel's socket table names the client's
// socket, and the process that holds a descriptor of that socket made the request.
const fs = require('node:fs');

// The inode of the TCP socket whose local port is `clientPort` and whose peer port is `serverPort`.
function clientSocketInode(clientPort, serverPort) {
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let lines;
    try {
      lines = fs.readFileSync(table, 'utf8').split('\n').slice(1);
    } catch {
      continue;
    }
    for (const line of lines) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 10) continue;
      const localPort = parseInt(fields[1].split(':')[1], 16);
      const remotePort = parseInt(fields[2].split(':')[1], 16);
      if (localPort === clientPort && remotePort === serverPort) return fields[9];
    }
  }
  return null;
}

// The process among `pids` that made the request `req` to this server, or null.
function requestingProcess(req, pids) {
  const inode = clientSocketInode(req.socket.remotePort, req.socket.localPort);
  if (!inode) return null;
  const target = `socket:[${inode}]`;
  for (const pid of pids) {
    let fds;
    try {
      fds = fs.readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue;
    }
    for (const fd of fds) {
      try {
        if (fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === target) return pid;
      } catch {}
    }
  }
  return null;
}

module.exports = { requestingProcess };
