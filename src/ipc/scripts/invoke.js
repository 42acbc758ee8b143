// The transport client: sends one call to the native side, over the "ipc" custom protocol, or over the
// "ipc" message handler once the protocol has failed in this page (a content-security policy, say).
// The invoke key lives only in this closure.
;(function () {
  const invokeKey = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const useCustomProtocol = osName !== 'android'
  let customProtocolIpcFailed = false

  // Taken now, before any page script runs, so that a page replacing these later cannot read the key.
  const nativeFetch = window.fetch.bind(window)
  const NativeHeaders = window.Headers
  const stringify = JSON.stringify

  function isRawData(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value) || Array.isArray(value)
  }

  function replacer(_key, value) {
    if (value instanceof Map) return Object.fromEntries(value.entries())
    if (value instanceof Uint8Array) return Array.from(value)
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value))
    if (value !== null && typeof value === 'object' && '__BRIDGE_TO_IPC_KEY__' in value) {
      return value.__BRIDGE_TO_IPC_KEY__()
    }
    return value
  }

  function processIpcMessage(message) {
    if (isRawData(message)) {
      // fetch() would send a plain array as its text ("1,2,3"), so its values go as bytes.
      const data = Array.isArray(message) ? Uint8Array.from(message) : message
      return { contentType: 'application/octet-stream', data }
    }
    return { contentType: 'application/json', data: stringify(message, replacer) }
  }

  function readBody(response) {
    const contentType = (response.headers.get('content-type') || '').split(',')[0]
    if (contentType === 'application/json') return response.json()
    if (contentType === 'text/plain') return response.text()
    return response.arrayBuffer()
  }

  function sendIpcMessage(message) {
    const { cmd, callback, error, payload, options } = message
    if (!customProtocolIpcFailed && (useCustomProtocol || cmd === fetchChannelDataCommand)) {
      const { contentType, data } = processIpcMessage(payload)
      const headers = new NativeHeaders((options && options.headers) || {})
      headers.set('Content-Type', contentType)
      headers.set('Bridge-Callback', callback)
      headers.set('Bridge-Error', error)
      headers.set('Bridge-Invoke-Key', invokeKey)
      nativeFetch(window.__BRIDGE_INTERNALS__.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers }).then(
        (response) => {
          const target = response.headers.get('Bridge-Response') === 'ok' ? callback : error
          return readBody(response).then((body) => window.__BRIDGE_INTERNALS__.runCallback(target, body))
        },
        (failure) => {
          console.warn('IPC custom protocol failed, Bridge will now use the postMessage interface instead', failure)
          customProtocolIpcFailed = true
          sendIpcMessage(message)
        }
      )
    } else {
      const { data } = processIpcMessage({
        cmd,
        callback,
        error,
        options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
        payload,
        __BRIDGE_INVOKE_KEY__: invokeKey,
      })
      window.ipc.postMessage(data)
    }
  }

  Object.defineProperty(window.__BRIDGE_INTERNALS__, 'postMessage', { value: sendIpcMessage })
})()
