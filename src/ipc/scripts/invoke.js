// The transport client: sends one call to the native side, over the "ipc" custom protocol, or over the
// "ipc" message handler once the protocol has failed in this page (a content-security policy, say).
//
// The invoke key lives only in this closure, and page code may replace any built-in once this script has
// run. So every built-in a call needs is taken here, at load; all page code a call can trigger (getters on
// its options, toJSON, the payload's own conversions) runs before the key is put anywhere; and the key
// then only goes into objects without a prototype that no page function ever receives, or into text.
// Strict mode keeps page functions from reaching these frames through `caller` or `arguments`.
;(function () {
  'use strict'
  const invokeKey = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const useCustomProtocol = osName !== 'android'
  let customProtocolIpcFailed = false

  const apply = Reflect.apply
  const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor
  const getter = (target, name) => getOwnPropertyDescriptor(target, name).get
  const nativeFetch = window.fetch.bind(window)
  const NativeHeaders = window.Headers
  const headersForEach = NativeHeaders.prototype.forEach
  const headersGet = NativeHeaders.prototype.get
  const responseHeaders = getter(window.Response.prototype, 'headers')
  const responseJson = window.Response.prototype.json
  const responseText = window.Response.prototype.text
  const responseArrayBuffer = window.Response.prototype.arrayBuffer
  const promiseThen = Promise.prototype.then
  const stringify = JSON.stringify
  const NativeString = String
  const stringSlice = String.prototype.slice
  const stringSplit = String.prototype.split
  const isArray = Array.isArray
  const arrayFrom = Array.from
  const NativeArray = Array
  const fromEntries = Object.fromEntries
  const isView = ArrayBuffer.isView
  const NativeUint8Array = Uint8Array
  const uint8ArrayFrom = Uint8Array.from
  const arrayBufferByteLength = getter(ArrayBuffer.prototype, 'byteLength')
  const typedArrayTag = getter(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag)
  const mapSize = getter(Map.prototype, 'size')
  const mapEntries = Map.prototype.entries
  // The step-0 shim looks the handler up on every call, through objects that page code can change; the
  // handler and its method are taken now instead, so the keyed text only ever reaches the native side.
  const messageHandler = window.webkit.messageHandlers.ipc
  const postToMessageHandler = messageHandler.postMessage
  const keyMember = '"__BRIDGE_INVOKE_KEY__":' + stringify(invokeKey)

  // Brand checks rather than `instanceof`: page code can answer `instanceof` through Symbol.hasInstance,
  // and only a real buffer is safe to hand to fetch next to the key.
  function passes(check, value) {
    try {
      apply(check, value, [])
      return true
    } catch {
      return false
    }
  }
  const isArrayBuffer = (value) => passes(arrayBufferByteLength, value)
  const isMap = (value) => passes(mapSize, value)
  const isUint8Array = (value) => isView(value) && apply(typedArrayTag, value, []) === 'Uint8Array'

  function isRawData(value) {
    return isArrayBuffer(value) || isView(value) || isArray(value)
  }

  // The message and options objects of the posted message being encoded: ordinary objects made by this
  // script, so never a Map or a buffer. A nested call (page code run by the replacer may make one)
  // replaces them, and the outer call's remaining values then take the full checks: a missed shortcut,
  // never a wrong one.
  let ownMessage = null
  let ownOptions = null

  function replacer(_key, value) {
    // Most values of a call are primitives, and the brand checks below throw for every one of them, as
    // the Map and buffer checks do for every other object: a caught exception costs more than all the rest
    // of the encoding, so each check runs only where its answer is not known already.
    if (value === null || typeof value !== 'object') return value
    // No prototype and only the members set here: nothing to convert.
    if (value === ownMessage) return value
    if (value !== ownOptions) {
      if (isView(value)) {
        if (isUint8Array(value)) return apply(arrayFrom, NativeArray, [value])
      } else {
        if (isMap(value)) return fromEntries(apply(mapEntries, value, []))
        if (isArrayBuffer(value)) return apply(arrayFrom, NativeArray, [new NativeUint8Array(value)])
      }
    }
    if ('__BRIDGE_TO_IPC_KEY__' in value) return value.__BRIDGE_TO_IPC_KEY__()
    return value
  }

  function processIpcMessage(message) {
    if (isRawData(message)) {
      // fetch() would send a plain array as its text ("1,2,3"), so its values go as bytes.
      const data = isArray(message) ? apply(uint8ArrayFrom, NativeUint8Array, [message]) : message
      return { contentType: 'application/octet-stream', data }
    }
    return { contentType: 'application/json', data: stringify(message, replacer) }
  }

  // The caller's headers, normalised by a Headers object that never sees the key, copied into a record
  // without a prototype: fetch reads a record by its own keys, where it would ask a Headers object or an
  // array for their iterators, which page code can replace.
  function headerRecord(options) {
    const record = { __proto__: null }
    const given = options && options.headers
    if (given) {
      const normalised = new NativeHeaders(given)
      apply(headersForEach, normalised, [
        (value, name) => {
          record[name] = value
        },
      ])
    }
    return record
  }

  function readBody(response) {
    const headers = apply(responseHeaders, response, [])
    const contentType = apply(stringSplit, apply(headersGet, headers, ['content-type']) || '', [','])[0]
    if (contentType === 'application/json') return apply(responseJson, response, [])
    if (contentType === 'text/plain') return apply(responseText, response, [])
    return apply(responseArrayBuffer, response, [])
  }

  function sendOverCustomProtocol(message, cmd, callback, error, payload, options) {
    const url = window.__BRIDGE_INTERNALS__.convertFileSrc(cmd, 'ipc')
    const { contentType, data } = processIpcMessage(payload)
    const headers = headerRecord(options)
    const callbackId = NativeString(callback)
    const errorId = NativeString(error)
    // No page code runs from here until fetch has read the request: every value below is a string or a
    // genuine buffer, and neither object has a prototype to hold a getter.
    headers['content-type'] = contentType
    headers['bridge-callback'] = callbackId
    headers['bridge-error'] = errorId
    headers['bridge-invoke-key'] = invokeKey
    const request = nativeFetch(url, { __proto__: null, method: 'POST', body: data, headers })
    apply(promiseThen, request, [
      (response) => {
        const answer = apply(headersGet, apply(responseHeaders, response, []), ['Bridge-Response'])
        const target = answer === 'ok' ? callback : error
        return apply(promiseThen, readBody(response), [(body) => window.__BRIDGE_INTERNALS__.runCallback(target, body)])
      },
      (failure) => {
        // Looked up now: page tools that wrap the console should see this warning, which holds no secret.
        console.warn('IPC custom protocol failed, Bridge will now use the postMessage interface instead', failure)
        customProtocolIpcFailed = true
        sendIpcMessage(message)
      },
    ])
  }

  function sendOverMessageHandler(cmd, callback, error, payload, options) {
    const copiedOptions = { ...options, customProtocolIpcBlocked: customProtocolIpcFailed }
    const message = { __proto__: null, cmd, callback, error, options: copiedOptions, payload }
    // The replacer and the page's toJSON methods see the message without the key; the key joins the text
    // as its last member. The message has no prototype and the replacer keeps it, so the text is an object.
    let text
    ownMessage = message
    ownOptions = copiedOptions
    try {
      text = stringify(message, replacer)
    } finally {
      ownMessage = null
      ownOptions = null
    }
    const head = apply(stringSlice, text, [0, -1])
    apply(postToMessageHandler, messageHandler, [head + (head === '{' ? '' : ',') + keyMember + '}'])
  }

  function sendIpcMessage(message) {
    const { cmd, callback, error, payload, options } = message
    if (!customProtocolIpcFailed && (useCustomProtocol || cmd === fetchChannelDataCommand)) {
      sendOverCustomProtocol(message, cmd, callback, error, payload, options)
    } else {
      sendOverMessageHandler(cmd, callback, error, payload, options)
    }
  }

  Object.defineProperty(window.__BRIDGE_INTERNALS__, 'postMessage', { value: sendIpcMessage })
})()
