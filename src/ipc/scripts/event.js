// Drops the page-side callback of a listener; the registry entry stays, so a late event finds no callback.
function unregisterListener(event, eventId) {
  const registry = window['__internal_unstable_listeners_object_id__'] || Object.create(null)
  const listeners = registry[event]
  const listener = listeners && listeners[eventId]
  if (listener) window.__BRIDGE_INTERNALS__.unregisterCallback(listener.handlerId)
}

Object.defineProperty(window, '__BRIDGE_EVENT_PLUGIN_INTERNALS__', {
  value: Object.freeze({ unregisterListener }),
})
