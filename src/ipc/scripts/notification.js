// The page's Notification, backed by the native notification service. The permission is read-only for
// page code; only this script updates it from the native answers.
const windows = __TEMPLATE_windows__
let permissionValue = 'default'
let permissionSettable = false

function invoke(cmd, args) {
  return window.__BRIDGE_INTERNALS__.invoke(cmd, args)
}

function setPermission(value) {
  permissionSettable = true
  window.Notification.permission = value
  permissionSettable = false
}

function permissionFromRequest(answer) {
  return answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer
}

function permissionFromGranted(answer) {
  if (windows || answer === null) return 'default'
  return answer ? 'granted' : 'denied'
}

window.Notification = function (title, options) {
  const opts = options || {}
  opts.title = title
  Object.freeze(opts)
  invoke('plugin:notification|notify', { options: opts }).catch(() => {})
}

window.Notification.requestPermission = function () {
  return invoke('plugin:notification|request_permission').then((answer) => {
    setPermission(permissionFromRequest(answer))
    return answer
  })
}

Object.defineProperty(window.Notification, 'permission', {
  enumerable: true,
  get: () => permissionValue,
  set: (value) => {
    if (!permissionSettable) throw new Error('Readonly property')
    permissionValue = value
  },
})

if (window.Notification.permission === 'default') {
  invoke('plugin:notification|is_permission_granted')
    .then((answer) => setPermission(permissionFromGranted(answer)))
    .catch(() => {})
}
