// The page's Notification, backed by the native notification service. The permission is read-only for
// page code; only this script updates it from the native answers. It lives in this closure and is
// written directly, never through `window.Notification`, which page code may replace with an object
// of its own.
const windows = __TEMPLATE_windows__
const internals = window.__BRIDGE_INTERNALS__
const apply = Reflect.apply
const promiseThen = Promise.prototype.then
const freeze = Object.freeze
const NativeError = Error
let permissionValue = 'default'

function invoke(cmd, args) {
  return internals.invoke(cmd, args)
}

function then(promise, onFulfilled, onRejected) {
  return apply(promiseThen, promise, [onFulfilled, onRejected])
}

const ignore = () => {}

function permissionFromRequest(answer) {
  return answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer
}

function permissionFromGranted(answer) {
  if (windows || answer === null) return 'default'
  return answer ? 'granted' : 'denied'
}

function Notification(title, options) {
  const opts = options || {}
  opts.title = title
  freeze(opts)
  then(invoke('plugin:notification|notify', { options: opts }), undefined, ignore)
}

Notification.requestPermission = function () {
  return then(invoke('plugin:notification|request_permission'), (answer) => {
    permissionValue = permissionFromRequest(answer)
    return answer
  })
}

Object.defineProperty(Notification, 'permission', {
  enumerable: true,
  get: () => permissionValue,
  set: () => {
    throw new NativeError('Readonly property')
  },
})

window.Notification = Notification

if (permissionValue === 'default') {
  then(
    invoke('plugin:notification|is_permission_granted'),
    (answer) => {
      permissionValue = permissionFromGranted(answer)
    },
    ignore
  )
}
