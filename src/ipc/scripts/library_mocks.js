// Module `mocks`: runs page code without the native side by standing in for the internals. In a page of
// the shell the internals cannot be replaced, and the installers throw.
(need, lib) => {
const { apply, deleteProperty, create, NativePromise, NativeMap, mapGet, mapSet, mapDelete, mapHas, NativeUint32Array, encode, nativeConsole, consoleWarn, nativeCrypto, getRandomValues, frozenModule } = lib
const mockedMembers = ['invoke', 'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'convertFileSrc', 'metadata']

function mockedInternals() {
  if (!window.__BRIDGE_INTERNALS__) window.__BRIDGE_INTERNALS__ = {}
  if (!window.__BRIDGE_EVENT_PLUGIN_INTERNALS__) window.__BRIDGE_EVENT_PLUGIN_INTERNALS__ = {}
  return window.__BRIDGE_INTERNALS__
}

// The same id scheme and missing-callback warning as the bridge's own callback table.
function mockedCallbacks(target) {
  const callbacks = new NativeMap()
  const newId = () => apply(getRandomValues, nativeCrypto, [new NativeUint32Array(1)])[0]
  const unregisterCallback = (id) => {
    apply(mapDelete, callbacks, [id])
  }
  target.transformCallback = (callback, once = false) => {
    let id = newId()
    while (apply(mapHas, callbacks, [id])) id = newId()
    apply(mapSet, callbacks, [
      id,
      (data) => {
        if (once) unregisterCallback(id)
        return callback && callback(data)
      },
    ])
    return id
  }
  target.unregisterCallback = unregisterCallback
  target.runCallback = (id, data) => {
    const callback = apply(mapGet, callbacks, [id])
    if (callback) callback(data)
    else apply(consoleWarn, nativeConsole, [`[Bridge] Couldn't find callback id ${id}. This might happen when the page is reloaded while a native operation is still running.`])
  }
  target.callbacks = callbacks
  return target
}

// The event commands served in the page: event name -> the handler ids listening to it. The event id a
// listen answers is the handler's callback id.
function mockedEvents(target) {
  const listeners = create(null)
  return (cmd, args) => {
    const ids = listeners[args.event] || (listeners[args.event] = create(null))
    if (cmd === 'plugin:event|listen') {
      ids[args.handler] = true
      return args.handler
    }
    if (cmd === 'plugin:event|emit') {
      for (const id in ids) target.runCallback(+id, args)
      return null
    }
    delete ids[args.eventId]
    return null
  }
}

function mockIPC(handler, options) {
  const target = mockedCallbacks(mockedInternals())
  window.__BRIDGE_EVENT_PLUGIN_INTERNALS__.unregisterListener = (_event, id) => target.unregisterCallback(id)
  const serveEvent = options && options.shouldMockEvents ? mockedEvents(target) : null
  target.invoke = (cmd, args = {}) =>
    new NativePromise((resolve) => {
      const isEvent = cmd === 'plugin:event|listen' || cmd === 'plugin:event|emit' || cmd === 'plugin:event|unlisten'
      resolve(serveEvent && isEvent ? serveEvent(cmd, args) : handler(cmd, args))
    })
}

function mockWindows(label) {
  mockedInternals().metadata = { currentWindow: { label }, currentWebview: { windowLabel: label, label } }
}

function mockConvertFileSrc(osName) {
  mockedInternals().convertFileSrc = (filePath, protocol = 'asset') => {
    const path = encode(filePath)
    return osName === 'windows' ? `http://${protocol}.localhost/${path}` : `${protocol}://localhost/${path}`
  }
}

function clearMocks() {
  const target = window.__BRIDGE_INTERNALS__
  if (target) {
    for (let i = 0; i < mockedMembers.length; i++) deleteProperty(target, mockedMembers[i])
  }
  const eventInternals = window.__BRIDGE_EVENT_PLUGIN_INTERNALS__
  if (eventInternals) deleteProperty(eventInternals, 'unregisterListener')
}

const mocks = frozenModule({ mockIPC, mockWindows, mockConvertFileSrc, clearMocks })

return { bridge: { mocks } }
}
