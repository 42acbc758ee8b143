// The callback table and invoke: every call registers a result and an error callback under random ids,
// and exactly one of them runs when the native side answers.
;(function () {
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__
  const internals = window.__BRIDGE_INTERNALS__
  // Taken now: the transport sends every call to the URL built here.
  const encode = encodeURIComponent

  function uid() {
    return window.crypto.getRandomValues(new Uint32Array(1))[0]
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encode(filePath)
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  }

  const callbacks = new Map()

  function transformCallback(callback, once) {
    let id = uid()
    while (callbacks.has(id)) id = uid()
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id)
      return callback && callback(data)
    })
    return id
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn(
        `[Bridge] Couldn't find callback id ${id}. This might happen when the page is reloaded while a native operation is still running.`
      )
    }
  }

  // Calls made before the dispatcher exists wait here and go out once each, in the order they were made.
  const queued = []
  let poll = null

  function flushQueue() {
    while (queued.length > 0) internals.ipc(queued.shift())
  }

  function send(message) {
    if (typeof internals.ipc === 'function') {
      flushQueue()
      internals.ipc(message)
      return
    }
    queued.push(message)
    if (poll === null) {
      poll = setInterval(() => {
        if (typeof internals.ipc !== 'function') return
        clearInterval(poll)
        poll = null
        flushQueue()
      }, 50)
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((response) => {
        resolve(response)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((failure) => {
        reject(failure)
        unregisterCallback(callback)
      }, true)
      send({ cmd, callback, error, payload, options })
    })
  }

  const members = { convertFileSrc, transformCallback, unregisterCallback, runCallback, callbacks, invoke }
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(internals, name, { value })
  }
})()
