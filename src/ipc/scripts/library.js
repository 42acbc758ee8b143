// The page library `__BRIDGE__`: one frozen module without prototype per native service, built on the
// internals object of the earlier scripts. Its parts are core and mocks, beside this file, and each service's
// own, `src/services/<name>/<part>_library.js`.
//
// Page code may replace any built-in once this script has run, and what a function sends must not change
// when it does: every built-in a call uses is taken here, at load, and called through `apply`. Lists are
// made with `mapList` (a patched Array.prototype iterator or setter never runs), answers are read by index
// rather than destructured. The internals' `invoke` and friends are looked up per call, so that the mocks
// module can stand in for them in pages without the native side.
var __BRIDGE_IIFE__ = (function () {
  'use strict'
  const apply = Reflect.apply
  const deleteProperty = Reflect.deleteProperty
  const create = Object.create
  const freeze = Object.freeze
  const assign = Object.assign
  const defineProperty = Object.defineProperty
  const getOwnPropertyNames = Object.getOwnPropertyNames
  const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor
  const NativeArray = Array
  const isArray = Array.isArray
  const arrayFrom = Array.from
  const arraySort = Array.prototype.sort
  const NativePromise = Promise
  const promiseThen = Promise.prototype.then
  const promiseResolve = Promise.resolve
  const NativeMap = Map
  const mapGet = Map.prototype.get
  const mapSet = Map.prototype.set
  const mapDelete = Map.prototype.delete
  const mapHas = Map.prototype.has
  const NativeUint8Array = Uint8Array
  const NativeUint32Array = Uint32Array
  const ordinaryHasInstance = Function.prototype[Symbol.hasInstance]
  const encode = encodeURIComponent
  const asyncDispose = Symbol.asyncDispose
  const nativeConsole = window.console
  const consoleWarn = nativeConsole.warn
  const nativeCrypto = window.crypto
  const getRandomValues = nativeCrypto.getRandomValues

  const then = (promise, onFulfilled, onRejected) => apply(promiseThen, promise, [onFulfilled, onRejected])
  const resolved = (value) => apply(promiseResolve, NativePromise, [value])
  const isA = (Class, value) => apply(ordinaryHasInstance, Class, [value])
  const nothing = () => undefined
  const mapList = (list, convert) =>
    apply(arrayFrom, NativeArray, [{ __proto__: null, length: list.length }, (_, i) => convert(list[i])])
  const frozenModule = (members) => freeze(assign(create(null), members))
  const internals = () => window.__BRIDGE_INTERNALS__
  const invoke = (cmd, args = {}, options) => internals().invoke(cmd, args, options)
  const transformCallback = (callback, once = false) => internals().transformCallback(callback, once)
  // Methods made from tables are defined as class methods are: writable, configurable, not enumerable.
  const defineMethod = (Class, name, method) =>
    defineProperty(Class.prototype, name, { value: method, writable: true, configurable: true })

  // The library's parts: each `(need, lib) => exports`, given this scope's built-ins and helpers as `lib`
  // and, through `need`, the exports of the parts it builds on; its members of `__BRIDGE__` are its
  // exports' `bridge`. Every part runs once, after the parts it needs.
  const lib = frozenModule({ apply, deleteProperty, create, freeze, assign, defineProperty,
    getOwnPropertyNames, getOwnPropertyDescriptor, NativeArray, isArray, arrayFrom, NativePromise,
    promiseThen, promiseResolve, NativeMap, mapGet, mapSet, mapDelete, mapHas, NativeUint8Array,
    NativeUint32Array, ordinaryHasInstance, encode, asyncDispose, nativeConsole, consoleWarn, nativeCrypto,
    getRandomValues, then, resolved, isA, nothing, mapList, frozenModule, internals, invoke,
    transformCallback, defineMethod })
  const parts = create(null)
  __RAW_library_parts__
  const made = create(null)
  const running = create(null)
  const need = (name) => {
    if (!(name in made)) {
      if (running[name] || !(name in parts)) throw new TypeError(`page library: no part ${name} to build on`)
      running[name] = true
      made[name] = parts[name](need, lib)
    }
    return made[name]
  }
  const members = create(null)
  const names = getOwnPropertyNames(parts)
  for (let i = 0; i < names.length; i++) assign(members, need(names[i]).bridge)
  // `__BRIDGE__`'s own members in the order of their names.
  const bridge = {}
  const memberNames = apply(arraySort, getOwnPropertyNames(members), [])
  for (let i = 0; i < memberNames.length; i++) bridge[memberNames[i]] = members[memberNames[i]]
  return bridge
})()
window.__BRIDGE__ = __BRIDGE_IIFE__
