// Modules `webview` and `webviewWindow`.
(need, lib) => {
const { defineProperty, getOwnPropertyNames, getOwnPropertyDescriptor, then, mapList, frozenModule, internals, invoke, defineMethod } = lib
const { toSize, toPosition } = need('dpi')
const { initLocalEvents, announce, defineEventMethods, askLabel, sendValue, listenAll, dragEvents, toPhysicalPosition, toPhysicalSize, parentLabel, findLabel, optionsOf, getCurrentWindow, Window } = need('window')
const getCurrentWebview = () => new Webview(getCurrentWindow(), internals().metadata.currentWebview.label, { skip: true })
const getAllWebviews = () =>
  then(invoke('plugin:webview|get_all_webviews'), (webviews) =>
    mapList(webviews, (found) => new Webview(new Window(found.windowLabel, { skip: true }), found.label, { skip: true }))
  )

class Webview {
  window
  label
  constructor(ownerWindow, label, options) {
    const given = optionsOf(options)
    this.window = ownerWindow
    this.label = label
    initLocalEvents(this)
    if (!given.skip) {
      announce(this, invoke('plugin:webview|create_webview', { windowLabel: ownerWindow.label, options: { ...given, label } }))
    }
  }
  static getByLabel(label) {
    return then(getAllWebviews(), (webviews) => findLabel(webviews, label))
  }
  static getCurrent() {
    return getCurrentWebview()
  }
  static getAll() {
    return getAllWebviews()
  }
  reparent(ownerWindow) {
    return invoke('plugin:webview|reparent', { label: this.label, window: typeof ownerWindow === 'string' ? ownerWindow : ownerWindow.label })
  }
  clearAllBrowsingData() {
    return invoke('plugin:webview|clear_all_browsing_data')
  }
  onDragDropEvent(handler) {
    return listenAll(this, dragEvents, handler)
  }
}
defineEventMethods(Webview, 'Webview')
const webviewMethods = (names, make, convert) => {
  for (const entry of names.split(' ')) {
    const parts = entry.split(':')
    defineMethod(Webview, parts[0], make('plugin:webview|' + parts[1], convert))
  }
}
webviewMethods('close:webview_close setFocus:set_webview_focus hide:webview_hide show:webview_show', askLabel)
webviewMethods('position:webview_position', askLabel, toPhysicalPosition)
webviewMethods('size:webview_size', askLabel, toPhysicalSize)
webviewMethods('setAutoResize:set_webview_auto_resize setZoom:set_webview_zoom setBackgroundColor:set_webview_background_color', sendValue)
webviewMethods('setSize:set_webview_size', sendValue, toSize)
webviewMethods('setPosition:set_webview_position', sendValue, toPosition)

const webview = frozenModule({ Webview, getCurrentWebview, getAllWebviews })

const getCurrentWebviewWindow = () => new WebviewWindow(internals().metadata.currentWebview.label, { skip: true })
const getAllWebviewWindows = () =>
  then(invoke('plugin:window|get_all_windows'), (labels) => mapList(labels, (label) => new WebviewWindow(label, { skip: true })))

// A window holding one web view of the same label: the methods of both, the window's where both have one.
class WebviewWindow {
  label
  constructor(label, options) {
    const given = optionsOf(options)
    this.label = label
    initLocalEvents(this)
    if (!given.skip) {
      const creation = { ...given, parent: parentLabel(given.parent), label }
      announce(this, invoke('plugin:webview|create_webview_window', { options: creation }))
    }
  }
  static getByLabel(label) {
    return then(getAllWebviewWindows(), (windows) => findLabel(windows, label))
  }
  static getCurrent() {
    return getCurrentWebviewWindow()
  }
  static getAll() {
    return getAllWebviewWindows()
  }
  setBackgroundColor(color) {
    return then(invoke('plugin:window|set_background_color', { label: this.label, value: color }), () =>
      invoke('plugin:webview|set_webview_background_color', { label: this.label, value: color })
    )
  }
}
defineEventMethods(WebviewWindow, 'WebviewWindow')
for (const Source of [Window, Webview]) {
  for (const name of getOwnPropertyNames(Source.prototype)) {
    if (!(name in WebviewWindow.prototype)) {
      defineProperty(WebviewWindow.prototype, name, getOwnPropertyDescriptor(Source.prototype, name))
    }
  }
}

const webviewWindow = frozenModule({ WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows })

return { bridge: { webview, webviewWindow } }
}
