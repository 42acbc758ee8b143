// With the "brownfield" pattern a call goes straight to the transport.
Object.defineProperty(window.__BRIDGE_INTERNALS__, 'ipc', {
  value: Object.freeze(function ipc(message) {
    window.__BRIDGE_INTERNALS__.postMessage(message)
  }),
})
