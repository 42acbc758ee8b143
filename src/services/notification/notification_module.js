// The `notification` module of the page library. It works through the page's Notification replacement
// (notification.js), taken at load together with the built-ins the module calls.
if ('__BRIDGE__' in window) {
  var __BRIDGE_PLUGIN_NOTIFICATION__ = (function () {
    'use strict'
    const apply = Reflect.apply
    const construct = Reflect.construct
    const promiseThen = Promise.prototype.then
    const promiseResolve = Promise.resolve
    const NativePromise = Promise
    const freeze = Object.freeze
    const frozenModule = (members) => freeze(Object.assign(Object.create(null), members))
    const NotificationReplacement = window.Notification
    const requestPermission = NotificationReplacement.requestPermission
    const addPluginListener = window.__BRIDGE__.core.addPluginListener
    const invoke = (cmd, args) => window.__BRIDGE_INTERNALS__.invoke(cmd, args)
    const nothing = () => undefined

    function sendNotification(options) {
      if (typeof options === 'string') construct(NotificationReplacement, [options])
      else construct(NotificationReplacement, [options.title, options])
    }

    // Without an answer from the native side yet the permission reads "default", so the side is asked.
    function isPermissionGranted() {
      const permission = NotificationReplacement.permission
      if (permission !== 'default') return apply(promiseResolve, NativePromise, [permission === 'granted'])
      return invoke('plugin:notification|is_permission_granted')
    }

    class Schedule {
      at
      interval
      every
      static at(date, repeating = false, allowWhileIdle = false) {
        return assignSchedule('at', { date, repeating, allowWhileIdle })
      }
      static interval(interval, allowWhileIdle = false) {
        return assignSchedule('interval', { interval, allowWhileIdle })
      }
      static every(kind, count, allowWhileIdle = false) {
        return assignSchedule('every', { interval: kind, count, allowWhileIdle })
      }
    }
    function assignSchedule(member, value) {
      const schedule = new Schedule()
      schedule[member] = value
      return schedule
    }

    return frozenModule({
      sendNotification,
      requestPermission: () => apply(requestPermission, NotificationReplacement, []),
      isPermissionGranted,
      registerActionTypes: (types) => invoke('plugin:notification|register_action_types', { types }),
      pending: () => invoke('plugin:notification|get_pending'),
      cancel: (notifications) => apply(promiseThen, invoke('plugin:notification|cancel', { notifications }), [nothing]),
      cancelAll: () => apply(promiseThen, invoke('plugin:notification|cancel'), [nothing]),
      active: () => invoke('plugin:notification|get_active'),
      removeActive: (notifications) => invoke('plugin:notification|remove_active', { notifications }),
      removeAllActive: () => invoke('plugin:notification|remove_active'),
      createChannel: (channel) => invoke('plugin:notification|create_channel', { ...channel }),
      removeChannel: (id) => invoke('plugin:notification|delete_channel', { id }),
      channels: () => invoke('plugin:notification|listChannels'),
      onNotificationReceived: (callback) => addPluginListener('notification', 'notification', callback),
      onAction: (callback) => addPluginListener('notification', 'actionPerformed', callback),
      ScheduleEvery: frozenModule({ Year: 'year', Month: 'month', TwoWeeks: 'twoWeeks', Week: 'week', Day: 'day', Hour: 'hour', Minute: 'minute', Second: 'second' }),
      Importance: frozenModule({ None: 0, Min: 1, Low: 2, Default: 3, High: 4 }),
      Visibility: frozenModule({ Secret: -1, Private: 0, Public: 1 }),
      Schedule,
    })
  })()
  Object.defineProperty(window.__BRIDGE__, 'notification', { value: __BRIDGE_PLUGIN_NOTIFICATION__ })
}
