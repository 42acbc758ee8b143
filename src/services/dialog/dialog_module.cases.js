'use strict'
// The page library's dialog module under the library's own mocks, a case per function (run by
// src/ipc/scripts/node_tests/library.test.js): the call, the commands it must send with their arguments and
// the answers given, and the result as plain data or a check.

module.exports = () => [
  { fns: ['dialog.message'], run: (B) => B.dialog.message('m', { title: 't', kind: 'info', okLabel: 'Fine' }), calls: [['plugin:dialog|message', { message: 'm', title: 't', kind: 'info', buttons: { OkCustom: 'Fine' } }, 'Fine']], result: 'Fine' },
  { fns: [], run: (B) => B.dialog.message('m', 'Title'), calls: [['plugin:dialog|message', { message: 'm', title: 'Title' }, 'Ok']], result: 'Ok' },
  { fns: [], run: (B) => B.dialog.message('m', { buttons: { yes: 'Y', no: 'N', cancel: 'C' } }), calls: [['plugin:dialog|message', { message: 'm', buttons: { YesNoCancelCustom: ['Y', 'N', 'C'] } }, 'N']], result: 'N' },
  { fns: [], run: (B) => B.dialog.message('m', { buttons: { ok: 'O', cancel: 'C' } }), calls: [['plugin:dialog|message', { message: 'm', buttons: { OkCancelCustom: ['O', 'C'] } }, 'C']], result: 'C' },
  { fns: ['dialog.ask'], run: (B) => B.dialog.ask('q?'), calls: [['plugin:dialog|message', { message: 'q?', buttons: 'YesNo' }, 'Yes']], result: true },
  { fns: [], run: (B) => B.dialog.ask('q?', { cancelLabel: 'Stop' }), calls: [['plugin:dialog|message', { message: 'q?', buttons: { OkCancelCustom: ['Yes', 'Stop'] } }, 'Stop']], result: false },
  { fns: ['dialog.confirm'], run: (B) => B.dialog.confirm('c?', { okLabel: 'Proceed' }), calls: [['plugin:dialog|message', { message: 'c?', buttons: { OkCancelCustom: ['Proceed', 'Cancel'] } }, 'Proceed']], result: true },
  { fns: [], run: (B) => B.dialog.confirm('c?', 'T'), calls: [['plugin:dialog|message', { message: 'c?', title: 'T', buttons: 'OkCancel' }, 'Cancel']], result: false },
  { fns: ['dialog.open'], run: (B) => B.dialog.open({ multiple: true }), calls: [['plugin:dialog|open', { options: { multiple: true } }, ['/a']]], result: ['/a'] },
  { fns: ['dialog.save'], run: (B) => B.dialog.save(), calls: [['plugin:dialog|save', { options: {} }, null]], result: null },
]
