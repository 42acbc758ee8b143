// The `updater` module of the page library: check, download and install through the page commands of the
// updater service. Like every module of the library it takes the built-ins it calls at load.
if ('__BRIDGE__' in window) {
  var __BRIDGE_PLUGIN_UPDATER__ = (function () {
    'use strict'
    const apply = Reflect.apply
    const promiseThen = Promise.prototype.then
    const promiseReject = Promise.reject
    const NativePromise = Promise
    const NativeError = Error
    const NativeHeaders = window.Headers
    const headersForEach = NativeHeaders.prototype.forEach
    const defineProperty = Object.defineProperty
    const core = window.__BRIDGE__.core
    const Resource = core.Resource
    const Channel = core.Channel
    const invoke = (cmd, args) => window.__BRIDGE_INTERNALS__.invoke(cmd, args)
    const then = (promise, onFulfilled, onRejected) => apply(promiseThen, promise, [onFulfilled, onRejected])

    // Headers go as the name-value pairs a Headers object makes of them: names in lower case, in order.
    function withHeaderPairs(options) {
      if (options === null || typeof options !== 'object') return {}
      if (!options.headers) return { ...options }
      const pairs = []
      apply(headersForEach, new NativeHeaders(options.headers), [
        (value, name) => defineProperty(pairs, pairs.length, { __proto__: null, value: [name, value], writable: true, enumerable: true, configurable: true }),
      ])
      return { ...options, headers: pairs }
    }

    const progressChannel = (onEvent) => {
      const channel = new Channel()
      if (onEvent) channel.onmessage = onEvent
      return channel
    }

    // A release the check found; holds the native release, and after download its bytes, until close.
    class Update extends Resource {
      available = true
      currentVersion
      version
      date
      body
      rawJson
      #bytes = null
      constructor(found) {
        super(found.rid)
        this.currentVersion = found.currentVersion
        this.version = found.version
        this.date = found.date
        this.body = found.body
        this.rawJson = found.rawJson
      }
      download(onEvent, options) {
        const args = { ...withHeaderPairs(options), onEvent: progressChannel(onEvent), rid: this.rid }
        return then(invoke('plugin:updater|download', args), (bytesRid) => {
          this.#bytes = new Resource(bytesRid)
        })
      }
      install(options) {
        const bytes = this.#bytes
        if (!bytes) return apply(promiseReject, NativePromise, [new NativeError('Update.install called before Update.download')])
        const args = { ...withHeaderPairs(options), updateRid: this.rid, bytesRid: bytes.rid }
        // The native side lets go of the bytes whether or not the install worked: another try downloads
        // them again.
        const forget = () => {
          this.#bytes = null
        }
        return then(invoke('plugin:updater|install', args), forget, (error) => {
          forget()
          return apply(promiseReject, NativePromise, [error])
        })
      }
      downloadAndInstall(onEvent, options) {
        const args = { ...withHeaderPairs(options), onEvent: progressChannel(onEvent), rid: this.rid }
        return invoke('plugin:updater|download_and_install', args)
      }
      close() {
        const bytes = this.#bytes
        this.#bytes = null
        const closeOwn = () => super.close()
        return bytes ? then(bytes.close(), closeOwn) : closeOwn()
      }
    }

    function check(options) {
      return then(invoke('plugin:updater|check', withHeaderPairs(options)), (found) => (found === null ? null : new Update(found)))
    }

    return Object.freeze(Object.assign(Object.create(null), { check, Update }))
  })()
  Object.defineProperty(window.__BRIDGE__, 'updater', { value: __BRIDGE_PLUGIN_UPDATER__ })
}
