'use strict'
// The page library's notification module under the library's own mocks, a case per function (run by
// src/ipc/scripts/node_tests/library.test.js): the call, the commands it must send with their arguments and
// the answers given, and the result as plain data or a check.

module.exports = ({ CHANNEL }) => {
  const cases = [
    { fns: ['notification.sendNotification'], run: (B) => B.notification.sendNotification({ title: 'Hi', body: 'b' }), calls: [['plugin:notification|notify', { options: { title: 'Hi', body: 'b' } }, null]], result: undefined },
    { fns: [], run: (B) => B.notification.sendNotification('Hello'), calls: [['plugin:notification|notify', { options: { title: 'Hello' } }, null]], result: undefined },
    { fns: ['notification.requestPermission'], run: (B) => B.notification.requestPermission(), calls: [['plugin:notification|request_permission', {}, 'granted']], result: 'granted' },
    { fns: ['notification.isPermissionGranted'], run: (B) => B.notification.isPermissionGranted(), calls: [], result: true },
    { fns: ['notification.registerActionTypes'], run: (B) => B.notification.registerActionTypes([{ id: 'a' }]), calls: [['plugin:notification|register_action_types', { types: [{ id: 'a' }] }, null]], result: null },
    { fns: ['notification.cancel'], run: (B) => B.notification.cancel([1]), calls: [['plugin:notification|cancel', { notifications: [1] }, null]], result: undefined },
    { fns: ['notification.cancelAll'], run: (B) => B.notification.cancelAll(), calls: [['plugin:notification|cancel', {}, null]], result: undefined },
    { fns: ['notification.removeActive'], run: (B) => B.notification.removeActive([{ id: 1 }]), calls: [['plugin:notification|remove_active', { notifications: [{ id: 1 }] }, null]], result: null },
    { fns: ['notification.removeAllActive'], run: (B) => B.notification.removeAllActive(), calls: [['plugin:notification|remove_active', {}, null]], result: null },
    { fns: ['notification.createChannel'], run: (B) => B.notification.createChannel({ id: 'c', name: 'C', importance: 3 }), calls: [['plugin:notification|create_channel', { id: 'c', name: 'C', importance: 3 }, null]], result: null },
    { fns: ['notification.removeChannel'], run: (B) => B.notification.removeChannel('c'), calls: [['plugin:notification|delete_channel', { id: 'c' }, null]], result: null },
    { fns: ['notification.onNotificationReceived'], run: (B) => B.notification.onNotificationReceived(() => {}), calls: [['plugin:notification|register_listener', { event: 'notification', handler: CHANNEL }, null]], result: (r) => r.event === 'notification' },
    { fns: ['notification.onAction'], run: (B) => B.notification.onAction(() => {}), calls: [['plugin:notification|register_listener', { event: 'actionPerformed', handler: CHANNEL }, null]], result: (r) => r.event === 'actionPerformed' },
    {
      fns: ['notification.Schedule', 'notification.Schedule.at', 'notification.Schedule.interval', 'notification.Schedule.every'],
      run: (B) => [B.notification.Schedule.at('d'), B.notification.Schedule.interval({ hour: 1 }, true), B.notification.Schedule.every('day', 2)],
      calls: [],
      result: [
        { class: 'Schedule', at: { date: 'd', repeating: false, allowWhileIdle: false }, interval: undefined, every: undefined },
        { class: 'Schedule', at: undefined, interval: { interval: { hour: 1 }, allowWhileIdle: true }, every: undefined },
        { class: 'Schedule', at: undefined, interval: undefined, every: { interval: 'day', count: 2, allowWhileIdle: false } },
      ],
    },
  ]
  // The commands without arguments.
  for (const [name, command] of [['pending', 'get_pending'], ['active', 'get_active'], ['channels', 'listChannels']]) {
    cases.push({ fns: [`notification.${name}`], run: (B) => B.notification[name](), calls: [[`plugin:notification|${command}`, {}, []]], result: [] })
  }
  return cases
}
