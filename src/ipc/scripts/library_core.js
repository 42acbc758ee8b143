// Module `core`: invoke, callbacks, channels, native resources and plugin listeners.
(need, lib) => {
const { create, asyncDispose, then, nothing, frozenModule, internals, invoke, transformCallback, defineMethod } = lib
const SERIALIZE_TO_IPC_FN = '__BRIDGE_TO_IPC_KEY__'

// The page end of a channel. The native side numbers its messages from 0 and may deliver them out of
// order; they reach `onmessage` in order, and the callback goes once the end record and every message
// before it have arrived.
class Channel {
  id
  #onmessage = nothing
  #next = 0
  #early = create(null)
  #end
  constructor(onmessage) {
    this.id = transformCallback((record) => this.#receive(record))
    if (onmessage) this.#onmessage = onmessage
  }
  get onmessage() {
    return this.#onmessage
  }
  set onmessage(handler) {
    this.#onmessage = handler
  }
  #receive(record) {
    const index = record.index
    if (record.end) {
      if (index === this.#next) this.#release()
      else this.#end = index
      return
    }
    if (index !== this.#next) {
      this.#early[index] = record.message
      return
    }
    this.#deliver(record.message)
    while (this.#next in this.#early) {
      const message = this.#early[this.#next]
      delete this.#early[this.#next]
      this.#deliver(message)
    }
    if (this.#next === this.#end) this.#release()
  }
  #deliver(message) {
    this.#next++
    this.#onmessage(message)
  }
  #release() {
    internals().unregisterCallback(this.id)
  }
  [SERIALIZE_TO_IPC_FN]() {
    return `__CHANNEL__:${this.id}`
  }
  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

// A handle on a native object, released with close (or by async disposal).
class Resource {
  #rid
  constructor(rid) {
    this.#rid = rid
  }
  get rid() {
    return this.#rid
  }
  close() {
    return invoke('plugin:resources|close', { rid: this.rid })
  }
}
if (asyncDispose) {
  defineMethod(Resource, asyncDispose, function () {
    return this.close()
  })
}

class PluginListener {
  plugin
  event
  channelId
  constructor(plugin, event, channelId) {
    this.plugin = plugin
    this.event = event
    this.channelId = channelId
  }
  unregister() {
    return invoke(`plugin:${this.plugin}|remove_listener`, { event: this.event, channelId: this.channelId })
  }
}

// Services name the command in either case; the camel-case form is the fallback.
function addPluginListener(plugin, event, callback) {
  const handler = new Channel(callback)
  const listener = () => new PluginListener(plugin, event, handler.id)
  return then(invoke(`plugin:${plugin}|register_listener`, { event, handler }), listener, () =>
    then(invoke(`plugin:${plugin}|registerListener`, { event, handler }), listener)
  )
}

const core = frozenModule({
  invoke,
  transformCallback,
  convertFileSrc: (filePath, protocol = 'asset') => internals().convertFileSrc(filePath, protocol),
  isBridge: () => !!(globalThis || window).isBridge,
  checkPermissions: (plugin) => invoke(`plugin:${plugin}|check_permissions`),
  requestPermissions: (plugin) => invoke(`plugin:${plugin}|request_permissions`),
  addPluginListener,
  Channel,
  Resource,
  PluginListener,
  SERIALIZE_TO_IPC_FN,
})

return { bridge: { core }, SERIALIZE_TO_IPC_FN, Resource, Channel, addPluginListener }
}
