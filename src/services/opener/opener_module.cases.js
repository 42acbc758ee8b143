'use strict'
// The page library's opener module under the library's own mocks, a case per function (run by
// src/ipc/scripts/node_tests/library.test.js): the call, the commands it must send with their arguments and
// the answers given, and the result as plain data or a check.

module.exports = () => [
  { fns: ['opener.openUrl'], run: (B) => B.opener.openUrl('https://a.example/', 'firefox'), calls: [['plugin:opener|open_url', { url: 'https://a.example/', with: 'firefox' }, null]], result: undefined },
  { fns: ['opener.openPath'], run: (B) => B.opener.openPath('/tmp/a'), calls: [['plugin:opener|open_path', { path: '/tmp/a' }, null]], result: undefined },
  { fns: ['opener.revealItemInDir'], run: (B) => B.opener.revealItemInDir('/tmp/a'), calls: [['plugin:opener|reveal_item_in_dir', { paths: ['/tmp/a'] }, null]], result: null },
  { fns: [], run: (B) => B.opener.revealItemInDir(['/a', '/b']), calls: [['plugin:opener|reveal_item_in_dir', { paths: ['/a', '/b'] }, null]], result: null },
]
