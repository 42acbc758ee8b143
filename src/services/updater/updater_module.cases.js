'use strict'
// The page library's updater module under the library's own mocks, a case per function (run by
// src/ipc/scripts/node_tests/library.test.js): the call, the commands it must send with their arguments and
// the answers given, and the result as plain data or a check.

function updateAnswer() {
  return { rid: 3, currentVersion: '1.4.0', version: '2.0.0', date: 'd', body: 'notes', rawJson: { version: '2.0.0' }, downloadUrl: 'https://u' }
}

module.exports = ({ CHANNEL }) => [
  {
    fns: ['updater.check', 'updater.Update'],
    run: (B) => B.updater.check({ headers: { 'X-Channel': 'beta', Accept: 'a' }, timeout: 5 }),
    calls: [['plugin:updater|check', { headers: [['accept', 'a'], ['x-channel', 'beta']], timeout: 5 }, updateAnswer()]],
    result: { class: 'Update', rid: 3, available: true, currentVersion: '1.4.0', version: '2.0.0', date: 'd', body: 'notes', rawJson: { version: '2.0.0' } },
  },
  { fns: [], run: (B) => B.updater.check(), calls: [['plugin:updater|check', {}, null]], result: null },
  {
    fns: ['updater.Update#download', 'updater.Update#install'],
    run: async (B) => {
      const update = new B.updater.Update(updateAnswer())
      await update.download(() => {}, { headers: [['X-A', '1']] })
      await update.install()
      return update.install().catch((e) => e.message)
    },
    calls: [['plugin:updater|download', { headers: [['x-a', '1']], onEvent: CHANNEL, rid: 3 }, 11], ['plugin:updater|install', { updateRid: 3, bytesRid: 11 }, null]],
    result: 'Update.install called before Update.download',
  },
  {
    fns: [],
    run: async (B) => {
      const update = new B.updater.Update(updateAnswer())
      await update.download()
      const failed = await update.install().catch((e) => e)
      return [failed, await update.install().catch((e) => e.message)]
    },
    calls: [['plugin:updater|download', { onEvent: CHANNEL, rid: 3 }, 11], ['plugin:updater|install', { updateRid: 3, bytesRid: 11 }, { reject: 'no bundle' }]],
    result: ['no bundle', 'Update.install called before Update.download'],
  },
  { fns: ['updater.Update#downloadAndInstall'], run: (B) => new B.updater.Update(updateAnswer()).downloadAndInstall(), calls: [['plugin:updater|download_and_install', { onEvent: CHANNEL, rid: 3 }, null]], result: null },
  {
    fns: ['updater.Update#close'],
    run: async (B) => {
      const update = new B.updater.Update(updateAnswer())
      await update.download()
      return update.close()
    },
    calls: [['plugin:updater|download', { onEvent: CHANNEL, rid: 3 }, 11], ['plugin:resources|close', { rid: 11 }, null], ['plugin:resources|close', { rid: 3 }, null]],
    result: null,
  },
]
