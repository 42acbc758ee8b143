// Module `window`, and what the window, web view and web view window classes share: the two events an
// object raises for itself ("bridge://created" and "bridge://error"), and method tables.
(need, lib) => {
const { create, freeze, defineProperty, then, resolved, mapList, frozenModule, internals, invoke, defineMethod } = lib
const { PhysicalSize, PhysicalPosition, toSize, toPosition } = need('dpi')
const { listen, once, emit, emitTo } = need('event')
const { transformImage } = need('image')
const LOCAL_EVENTS = Symbol('local events')
let localKey = 0

function initLocalEvents(object) {
  const events = create(null)
  events['bridge://created'] = create(null)
  events['bridge://error'] = create(null)
  defineProperty(object, LOCAL_EVENTS, { __proto__: null, value: events })
}

function addLocalListener(object, event, handler, once) {
  const handlers = object[LOCAL_EVENTS][event]
  const key = ++localKey
  handlers[key] = once
    ? (record) => {
        delete handlers[key]
        return handler(record)
      }
    : handler
  return resolved(() => {
    delete handlers[key]
  })
}

function emitLocal(object, event, payload) {
  const handlers = object[LOCAL_EVENTS][event]
  for (const key in handlers) handlers[key]({ event, id: -1, payload })
  return resolved()
}

// Creation answers with the object's own "created" or "error" event.
function announce(object, creation) {
  then(
    creation,
    () => emitLocal(object, 'bridge://created'),
    (error) => emitLocal(object, 'bridge://error', error)
  )
}

// listen, once, emit and emitTo: the two local names stay with the object, the rest go to the event
// module, the listeners with the object's own target.
function defineEventMethods(Class, kind) {
  const isLocal = (event) => event === 'bridge://created' || event === 'bridge://error'
  defineMethod(Class, 'listen', function (event, handler) {
    return isLocal(event) ? addLocalListener(this, event, handler, false) : listen(event, handler, { target: { kind, label: this.label } })
  })
  defineMethod(Class, 'once', function (event, handler) {
    return isLocal(event) ? addLocalListener(this, event, handler, true) : once(event, handler, { target: { kind, label: this.label } })
  })
  defineMethod(Class, 'emit', function (event, payload) {
    return isLocal(event) ? emitLocal(this, event, payload) : emit(event, payload)
  })
  defineMethod(Class, 'emitTo', function (target, event, payload) {
    return isLocal(event) ? emitLocal(this, event, payload) : emitTo(target, event, payload)
  })
}

// Methods sending {label} or {label, value}; `convert` turns the answer, or the value, into its form.
const askLabel = (command, convert) =>
  function () {
    const answer = invoke(command, { label: this.label })
    return convert ? then(answer, convert) : answer
  }
const sendValue = (command, convert) =>
  function (value) {
    return invoke(command, { label: this.label, value: convert ? convert(value) : value })
  }
const snakeCase = (name) => name.replace(/[A-Z]/g, (letter) => '_' + letter.toLowerCase())
function defineTable(Class, prefix, names, make, convert) {
  for (const name of names.split(' ')) defineMethod(Class, name, make(prefix + snakeCase(name), convert))
}

// Listens to several events with one handler, each payload converted; resolves to one function that
// removes them all.
function listenAll(object, events, handler) {
  const unlistens = create(null)
  let count = 0
  const next = () => {
    if (count === events.length) {
      return () => {
        for (let i = 0; i < count; i++) unlistens[i]()
      }
    }
    const entry = events[count]
    const forward = (record) => handler({ ...record, payload: entry[1](record.payload) })
    return then(object.listen(entry[0], forward), (unlistenOne) => {
      unlistens[count++] = unlistenOne
      return next()
    })
  }
  return next()
}

const dragEvents = [
  ['bridge://drag-enter', (p) => ({ type: 'enter', paths: p.paths, position: new PhysicalPosition(p.position) })],
  ['bridge://drag-over', (p) => ({ type: 'over', position: new PhysicalPosition(p.position) })],
  ['bridge://drag-drop', (p) => ({ type: 'drop', paths: p.paths, position: new PhysicalPosition(p.position) })],
  ['bridge://drag-leave', () => ({ type: 'leave' })],
]
const focusEvents = [
  ['bridge://focus', () => true],
  ['bridge://blur', () => false],
]

const toPhysicalPosition = (position) => new PhysicalPosition(position)
const toPhysicalSize = (size) => new PhysicalSize(size)
const parentLabel = (parent) => (parent !== null && typeof parent === 'object' ? parent.label : parent)
const findLabel = (list, label) => {
  for (let i = 0; i < list.length; i++) if (list[i].label === label) return list[i]
  return null
}
const optionsOf = (options) => (options !== null && typeof options === 'object' ? options : {})

function toMonitor(monitor) {
  if (monitor === null) return null
  const area = monitor.workArea
  return {
    name: monitor.name,
    scaleFactor: monitor.scaleFactor,
    position: toPhysicalPosition(monitor.position),
    size: toPhysicalSize(monitor.size),
    workArea: { position: toPhysicalPosition(area.position), size: toPhysicalSize(area.size) },
  }
}

class CloseRequestedEvent {
  event
  id
  #prevented = false
  constructor(record) {
    this.event = record.event
    this.id = record.id
  }
  preventDefault() {
    this.#prevented = true
  }
  isPreventDefault() {
    return this.#prevented
  }
}

const getCurrentWindow = () => new Window(internals().metadata.currentWindow.label, { skip: true })
const getAllWindows = () =>
  then(invoke('plugin:window|get_all_windows'), (labels) => mapList(labels, (label) => new Window(label, { skip: true })))

class Window {
  label
  constructor(label, options) {
    const given = optionsOf(options)
    this.label = label
    initLocalEvents(this)
    if (!given.skip) {
      announce(this, invoke('plugin:window|create', { options: { ...given, parent: parentLabel(given.parent), label } }))
    }
  }
  static getByLabel(label) {
    return then(getAllWindows(), (windows) => findLabel(windows, label))
  }
  static getCurrent() {
    return getCurrentWindow()
  }
  static getAll() {
    return getAllWindows()
  }
  static getFocusedWindow() {
    return then(getAllWindows(), (windows) => {
      let at = 0
      const next = () =>
        at === windows.length ? null : then(windows[at].isFocused(), (focused) => (focused ? windows[at] : (at++, next())))
      return next()
    })
  }
  requestUserAttention(type) {
    const value = type === null || type === undefined ? null : { type: type === 1 ? 'Critical' : 'Informational' }
    return invoke('plugin:window|request_user_attention', { label: this.label, value })
  }
  setSizeConstraints(constraints) {
    const given = optionsOf(constraints)
    const logical = (value) => (value === null || value === undefined ? null : { Logical: value })
    const value = { minWidth: logical(given.minWidth), minHeight: logical(given.minHeight), maxWidth: logical(given.maxWidth), maxHeight: logical(given.maxHeight) }
    return invoke('plugin:window|set_size_constraints', { label: this.label, value })
  }
  clearEffects() {
    return invoke('plugin:window|set_effects', { label: this.label, value: null })
  }
  onResized(handler) {
    return this.listen('bridge://resize', (record) => handler({ ...record, payload: toPhysicalSize(record.payload) }))
  }
  onMoved(handler) {
    return this.listen('bridge://move', (record) => handler({ ...record, payload: toPhysicalPosition(record.payload) }))
  }
  // The window goes once the handler has finished, unless it kept it with preventDefault.
  onCloseRequested(handler) {
    return this.listen('bridge://close-requested', (record) => {
      const request = new CloseRequestedEvent(record)
      return then(resolved(handler(request)), () => (request.isPreventDefault() ? undefined : this.destroy()))
    })
  }
  onDragDropEvent(handler) {
    return listenAll(this, dragEvents, handler)
  }
  onFocusChanged(handler) {
    return listenAll(this, focusEvents, handler)
  }
  onScaleChanged(handler) {
    return this.listen('bridge://scale-change', handler)
  }
  onThemeChanged(handler) {
    return this.listen('bridge://theme-changed', handler)
  }
}
defineEventMethods(Window, 'Window')
const windowCommand = 'plugin:window|'
defineTable(Window, windowCommand, 'scaleFactor isFullscreen isMinimized isMaximized isFocused isDecorated isResizable isMaximizable isMinimizable isClosable isVisible isEnabled title theme isAlwaysOnTop activityName sceneIdentifier center maximize unmaximize toggleMaximize minimize unminimize show hide close destroy setFocus startDragging', askLabel)
defineTable(Window, windowCommand, 'innerPosition outerPosition', askLabel, toPhysicalPosition)
defineTable(Window, windowCommand, 'innerSize outerSize', askLabel, toPhysicalSize)
defineTable(Window, windowCommand, 'setResizable setEnabled setMaximizable setMinimizable setClosable setTitle setDecorations setShadow setEffects setAlwaysOnTop setAlwaysOnBottom setContentProtected setFullscreen setFullscreenOnMonitor setSimpleFullscreen setFocusable setSkipTaskbar setCursorGrab setCursorVisible setCursorIcon setBackgroundColor setIgnoreCursorEvents startResizeDragging setBadgeCount setBadgeLabel setProgressBar setVisibleOnAllWorkspaces setTitleBarStyle setTheme', sendValue)
defineTable(Window, windowCommand, 'setSize', sendValue, toSize)
defineTable(Window, windowCommand, 'setMinSize setMaxSize', sendValue, (size) => (size === null || size === undefined ? null : toSize(size)))
defineTable(Window, windowCommand, 'setPosition setCursorPosition', sendValue, toPosition)
defineTable(Window, windowCommand, 'setIcon', sendValue, transformImage)
defineTable(Window, windowCommand, 'setOverlayIcon', sendValue, (icon) => (icon ? transformImage(icon) : undefined))

function enumeration(keys, value) {
  const members = create(null)
  for (const key of keys.split(' ')) members[key] = value(key)
  return freeze(members)
}

const windowModule = frozenModule({
  Window,
  CloseRequestedEvent,
  getCurrentWindow,
  getAllWindows,
  currentMonitor: () => then(invoke('plugin:window|current_monitor'), toMonitor),
  primaryMonitor: () => then(invoke('plugin:window|primary_monitor'), toMonitor),
  availableMonitors: () => then(invoke('plugin:window|available_monitors'), (monitors) => mapList(monitors, toMonitor)),
  monitorFromPoint: (x, y) => then(invoke('plugin:window|monitor_from_point', { x, y }), toMonitor),
  cursorPosition: () => then(invoke('plugin:window|cursor_position'), toPhysicalPosition),
  UserAttentionType: frozenModule({ Critical: 1, Informational: 2 }),
  ProgressBarStatus: enumeration('None Normal Indeterminate Paused Error', (key) => key.toLowerCase()),
  EffectState: frozenModule({ FollowsWindowActiveState: 'followsWindowActiveState', Active: 'active', Inactive: 'inactive' }),
  Effect: enumeration('AppearanceBased Light Dark MediumLight UltraDark Titlebar Selection Menu Popover Sidebar HeaderView Sheet WindowBackground HudWindow FullScreenUI Tooltip ContentBackground UnderWindowBackground UnderPageBackground LiquidGlassRegular LiquidGlassClear Mica Blur Acrylic Tabbed TabbedDark TabbedLight', (key) => key[0].toLowerCase() + key.slice(1)),
})

return { bridge: { window: windowModule }, initLocalEvents, announce, defineEventMethods, askLabel, sendValue, listenAll, dragEvents, toPhysicalPosition, toPhysicalSize, parentLabel, findLabel, optionsOf, getCurrentWindow, Window, enumeration }
}
