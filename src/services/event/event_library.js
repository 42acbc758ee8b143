// Module `event`: page listeners and emits through the native event service.
(need, lib) => {
const { then, frozenModule, invoke, transformCallback } = lib
const BridgeEvent = frozenModule({
  WINDOW_RESIZED: 'bridge://resize',
  WINDOW_MOVED: 'bridge://move',
  WINDOW_CLOSE_REQUESTED: 'bridge://close-requested',
  WINDOW_DESTROYED: 'bridge://destroyed',
  WINDOW_FOCUS: 'bridge://focus',
  WINDOW_BLUR: 'bridge://blur',
  WINDOW_SCALE_FACTOR_CHANGED: 'bridge://scale-change',
  WINDOW_THEME_CHANGED: 'bridge://theme-changed',
  WINDOW_CREATED: 'bridge://window-created',
  WINDOW_SUSPENDED: 'bridge://suspended',
  WINDOW_RESUMED: 'bridge://resumed',
  WEBVIEW_CREATED: 'bridge://webview-created',
  DRAG_ENTER: 'bridge://drag-enter',
  DRAG_OVER: 'bridge://drag-over',
  DRAG_DROP: 'bridge://drag-drop',
  DRAG_LEAVE: 'bridge://drag-leave',
})

const labelTarget = (target) => (typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target)

// The page-side callback goes first, so that an event already on its way finds nothing to call.
function unlisten(event, eventId) {
  window.__BRIDGE_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId)
  return invoke('plugin:event|unlisten', { event, eventId })
}

function listen(event, handler, options) {
  const given = options && options.target
  const target = typeof given === 'string' ? labelTarget(given) : given !== null && typeof given === 'object' ? given : { kind: 'Any' }
  return then(invoke('plugin:event|listen', { event, target, handler: transformCallback(handler) }), (eventId) => () =>
    unlisten(event, eventId)
  )
}

function once(event, handler, options) {
  return listen(
    event,
    (record) => {
      unlisten(event, record.id)
      return handler(record)
    },
    options
  )
}

const emit = (event, payload) => invoke('plugin:event|emit', { event, payload })
const emitTo = (target, event, payload) => invoke('plugin:event|emit_to', { target: labelTarget(target), event, payload })

const event = frozenModule({ listen, once, emit, emitTo, BridgeEvent })

return { bridge: { event }, listen, once, emit, emitTo }
}
