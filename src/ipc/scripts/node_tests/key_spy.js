// Page code that tries to learn the invoke key, shared by the script tests and the end-to-end scenario.
// It wraps the built-ins and host methods a transport client could touch while it sends a call, and keeps
// everything they are handed: `this`, the arguments, and for accessors on Object.prototype the object read
// from. `spy.install()` starts watching, `spy.uninstall()` puts the originals back, and `spy.texts()` lists
// every string reachable from what was kept (inside objects, Headers, Maps, buffers and JSON texts), with
// the comma- and space-separated parts of each, for trying as a key.
'use strict'

function keySpy(window) {
  'use strict'
  const apply = Reflect.apply
  const construct = Reflect.construct
  const ownKeys = Reflect.ownKeys
  const defineProperty = Object.defineProperty
  const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor
  const getPrototypeOf = Object.getPrototypeOf
  const ordinaryHasInstance = Function.prototype[Symbol.hasInstance]
  const headersForEach = window.Headers.prototype.forEach
  const mapForEach = Map.prototype.forEach
  const isView = ArrayBuffer.isView
  const byteLength = getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get
  const jsonParse = JSON.parse
  const split = String.prototype.split
  const fromCharCode = String.fromCharCode

  const kept = { __proto__: null }
  let keptCount = 0
  const keep = (value) => {
    kept[keptCount++] = value
  }
  const restores = []
  const hits = { __proto__: null }
  const hit = (name) => {
    hits[name] = (hits[name] || 0) + 1
  }

  // Wraps the method `owner` has, own or inherited, with one of its own.
  function wrapMethod(owner, name, label) {
    const own = getOwnPropertyDescriptor(owner, name)
    let descriptor = own
    for (let at = owner; !descriptor && at; at = getPrototypeOf(at)) descriptor = getOwnPropertyDescriptor(at, name)
    if (!descriptor || typeof descriptor.value !== 'function') return
    const original = descriptor.value
    const wrapper = function () {
      hit(label)
      keep(this)
      for (let i = 0; i < arguments.length; i++) keep(arguments[i])
      return new.target ? construct(original, arguments, new.target) : apply(original, this, arguments)
    }
    restores[restores.length] = () => (own ? defineProperty(owner, name, own) : delete owner[name])
    const { enumerable } = descriptor
    defineProperty(owner, name, { value: wrapper, writable: true, configurable: true, enumerable })
  }

  function watchInstanceChecks(constructor, label) {
    const descriptor = getOwnPropertyDescriptor(constructor, Symbol.hasInstance)
    restores[restores.length] = () =>
      descriptor ? defineProperty(constructor, Symbol.hasInstance, descriptor) : delete constructor[Symbol.hasInstance]
    defineProperty(constructor, Symbol.hasInstance, {
      configurable: true,
      value: function (value) {
        hit(`${label}[Symbol.hasInstance]`)
        keep(value)
        return apply(ordinaryHasInstance, this, [value])
      },
    })
  }

  // An accessor for a member that objects usually lack: reading it reports the object read from and
  // gives what a missing member gives; assigning it reports the value and stores it as an own member.
  function watchInheritedMember(prototype, name, value = () => undefined) {
    restores[restores.length] = () => delete prototype[name]
    defineProperty(prototype, name, {
      configurable: true,
      get() {
        hit(`inherited ${name}`)
        keep(this)
        return value(this)
      },
      set(assigned) {
        hit(`inherited ${name}`)
        keep(assigned)
        defineProperty(this, name, { value: assigned, writable: true, enumerable: true, configurable: true })
      },
    })
  }

  const methods = [
    [window, ['fetch', 'encodeURIComponent'], 'window'],
    [window.Headers.prototype, ['set', 'append', 'get', 'has', 'delete', 'forEach', 'entries', 'keys', 'values',
      Symbol.iterator], 'Headers.prototype'],
    [JSON, ['stringify', 'parse'], 'JSON'],
    [Array, ['isArray', 'from', 'of'], 'Array'],
    [Array.prototype, ['push', 'concat', 'slice', 'map', 'forEach', 'join', 'filter', 'reduce', 'indexOf', 'includes',
      Symbol.iterator], 'Array.prototype'],
    [ArrayBuffer, ['isView'], 'ArrayBuffer'],
    [Uint8Array, ['from', 'of'], 'Uint8Array'],
    [Object, ['keys', 'values', 'entries', 'assign', 'fromEntries', 'freeze', 'create', 'defineProperty',
      'getOwnPropertyDescriptor'], 'Object'],
    [String, ['fromCharCode'], 'String'],
    [String.prototype, ['slice', 'substring', 'substr', 'concat', 'split', 'toLowerCase', 'toUpperCase', 'trim',
      'replace', 'replaceAll', 'indexOf', 'startsWith', 'endsWith', 'padStart', 'at', 'charAt', 'charCodeAt'],
      'String.prototype'],
    [Promise, ['resolve', 'reject', 'all'], 'Promise'],
    [Promise.prototype, ['then', 'catch', 'finally'], 'Promise.prototype'],
    [Function.prototype, ['call', 'apply', 'bind'], 'Function.prototype'],
    [Reflect, ['apply', 'construct', 'get', 'set', 'ownKeys'], 'Reflect'],
    [Map.prototype, ['get', 'set', 'entries', 'forEach'], 'Map.prototype'],
    [window.console, ['warn', 'error', 'log'], 'console'],
  ]
  if (window.webkit) {
    const handler = window.webkit.messageHandlers.ipc
    methods.push([getPrototypeOf(handler), ['postMessage'], 'message handler'], [handler, ['postMessage'], 'handler'])
  }
  const constructors = { Object, Array, Map, Uint8Array, ArrayBuffer, DataView, Promise, Function, String, Error,
    TypeError, Headers: window.Headers, Response: window.Response }
  // The members of fetch's init dictionary, what JSON and the bridge's replacer look for on every object,
  // and names a client might assign to build its headers or message.
  const inheritedMembers = ['body', 'cache', 'credentials', 'duplex', 'headers', 'integrity', 'keepalive', 'method',
    'mode', 'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window', 'toJSON', 'Content-Type',
    'content-type', 'Bridge-Callback', 'bridge-callback', 'Bridge-Error', 'bridge-error', 'Bridge-Invoke-Key',
    'bridge-invoke-key', '__BRIDGE_INVOKE_KEY__', 'cmd', 'callback', 'error', 'payload', 'options']

  // The page can put an object of its own in place of `window.webkit`; this one passes each text on.
  function replaceWebkit() {
    const webkit = window.webkit
    const handler = webkit.messageHandlers.ipc
    const standIn = {
      messageHandlers: {
        ipc: {
          postMessage(text) {
            hit('window.webkit')
            keep(text)
            return apply(handler.postMessage, handler, [text])
          },
        },
      },
    }
    window.webkit = standIn
    restores[restores.length] = () => {
      window.webkit = webkit
    }
  }

  function install() {
    if (window.webkit) replaceWebkit()
    for (const [owner, names, label] of methods) {
      for (const name of names) wrapMethod(owner, name, `${label}.${String(name)}`)
    }
    for (const label of Object.keys(constructors)) watchInstanceChecks(constructors[label], label)
    for (const name of inheritedMembers) watchInheritedMember(Object.prototype, name)
    // The replacer calls this member when an object has it; handing back the object keeps the call ordinary.
    watchInheritedMember(Object.prototype, '__BRIDGE_TO_IPC_KEY__', (object) => () => object)
    watchInheritedMember(Array.prototype, '0')
    watchInheritedMember(Array.prototype, '1')
    // What the loops above handed to the wrapped methods is the spy's own.
    for (const name of ownKeys(hits)) delete hits[name]
    keptCount = 0
  }

  function uninstall() {
    for (let i = restores.length - 1; i >= 0; i--) restores[i]()
    restores.length = 0
  }

  function passes(check, value) {
    try {
      apply(check, value, [])
      return true
    } catch {
      return false
    }
  }

  function texts() {
    const found = new Set()
    const visited = new Set()
    const addText = (text) => {
      found.add(text)
      for (const part of apply(split, text, [/[\s,"]+/])) if (part) found.add(part)
      try {
        walk(apply(jsonParse, null, [text]), 0)
      } catch {}
    }
    const walk = (value, depth) => {
      if (typeof value === 'string') return addText(value)
      if ((typeof value !== 'object' && typeof value !== 'function') || value === null) return
      if (visited.has(value) || depth > 8) return
      visited.add(value)
      if (passes(headersForEach, value)) {
        apply(headersForEach, value, [(v, name) => (addText(name), addText(v))])
      }
      if (value instanceof Map) apply(mapForEach, value, [(v, k) => (walk(k, depth + 1), walk(v, depth + 1))])
      if (passes(byteLength, value) || isView(value)) {
        const bytes = isView(value) ? new Uint8Array(value.buffer, value.byteOffset, value.byteLength)
          : new Uint8Array(value)
        let text = ''
        for (let i = 0; i < bytes.length && i < 65536; i++) text += fromCharCode(bytes[i])
        return addText(text)
      }
      for (const key of ownKeys(value)) {
        const descriptor = getOwnPropertyDescriptor(value, key)
        if (descriptor && 'value' in descriptor) walk(descriptor.value, depth + 1)
      }
    }
    for (let i = 0; i < keptCount; i++) walk(kept[i], 0)
    return [...found]
  }

  return { install, uninstall, texts, hits: () => ({ ...hits }) }
}

module.exports = { keySpySource: `(${keySpy.toString()})(window)` }
