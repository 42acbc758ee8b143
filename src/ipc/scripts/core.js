// The callback table and invoke: every call registers a result and an error callback under random ids,
// and exactly one of them runs when the native side answers.
;(function () {
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__
  const internals = window.__BRIDGE_INTERNALS__
  // Taken now: the transport sends every call to the URL built here, ids come from the system's random
  // source and invoke hands out the engine's own promises, whatever page code replaces later.
  const encode = encodeURIComponent
  const NativePromise = Promise
  const randomSource = window.crypto
  const getRandomValues = randomSource.getRandomValues
  const apply = Reflect.apply

  // Every id is its own 32-bit draw from the random source, taken in batches: one call into the source
  // per 64 ids instead of a typed array and a call per id. The batch stays in this closure, so page code
  // cannot learn an id before it is handed out.
  const batch = 64
  const drawn = new Uint32Array(batch)
  let undrawn = 0

  function uid() {
    if (undrawn === 0) {
      apply(getRandomValues, randomSource, [drawn])
      undrawn = batch
    }
    undrawn -= 1
    return drawn[undrawn]
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encode(filePath)
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  }

  const callbacks = new Map()

  function unusedId() {
    let id = uid()
    while (callbacks.has(id)) id = uid()
    return id
  }

  function transformCallback(callback, once) {
    const id = unusedId()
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

  // The pair of once-callbacks that transformCallback would make, each registered directly: one closure
  // per id instead of a callback and its wrapper.
  function invoke(cmd, payload = {}, options) {
    return new NativePromise((resolve, reject) => {
      const callback = unusedId()
      callbacks.set(callback, (response) => {
        callbacks.delete(callback)
        resolve(response)
        callbacks.delete(error)
      })
      const error = unusedId()
      callbacks.set(error, (failure) => {
        callbacks.delete(error)
        reject(failure)
        callbacks.delete(callback)
      })
      send({ cmd, callback, error, payload, options })
    })
  }

  const members = { convertFileSrc, transformCallback, unregisterCallback, runCallback, callbacks, invoke }
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(internals, name, { value })
  }
})()
