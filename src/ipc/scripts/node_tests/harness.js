// Loads the page scripts into a fresh JavaScript context whose global object stands in for `window`,
// filling their slots the way the native assembly does.
'use strict'
const fs = require('node:fs')
const path = require('node:path')
const vm = require('node:vm')

const scriptDir = path.join(__dirname, '..')

function source(name) {
  return fs.readFileSync(path.join(scriptDir, `${name}.js`), 'utf8')
}

function templateValue(value) {
  return "JSON.parse('" + JSON.stringify(value).replace(/[\\']/g, (c) => '\\' + c) + "')"
}

function fill(text, templates = {}, raws = {}) {
  for (const [name, value] of Object.entries(templates)) {
    text = text.split(`__TEMPLATE_${name}__`).join(templateValue(value))
  }
  for (const [name, value] of Object.entries(raws)) text = text.split(`__RAW_${name}__`).join(value)
  return text
}

const defaultTemplates = {
  os_name: 'linux',
  protocol_scheme: 'http',
  invoke_key: 'abcdeABCDE0123456789',
  fetch_channel_data_command: 'plugin:__BRIDGE_CHANNEL__|fetch',
  pattern: { pattern: 'brownfield' },
  sep: '/',
  delimiter: ':',
}

function initScript(templates, freezePrototype = false) {
  return fill(source('init'), {}, {
    freeze_prototype: freezePrototype ? source('freeze_prototype') : '',
    pattern: fill(source('pattern'), templates),
    ipc_dispatcher: source('ipc_dispatcher'),
    core: fill(source('core'), templates),
    event_delivery: source('event_delivery'),
  })
}

// A minimal element: tag name and attributes, enough for the click and drag rules.
class FakeElement {
  constructor(tagName, attributes = {}, extra = {}) {
    this.tagName = tagName
    this.attributes = attributes
    Object.assign(this, extra)
  }
  getAttribute(name) {
    return Object.prototype.hasOwnProperty.call(this.attributes, name) ? this.attributes[name] : null
  }
}

class FakeEvent {
  constructor(type, init = {}, pathElements = []) {
    Object.assign(this, { type, button: 0, detail: 1, ctrlKey: false, shiftKey: false, metaKey: false }, init)
    this.defaultPrevented = Boolean(init.defaultPrevented)
    this.stopped = false
    this.pathElements = pathElements
  }
  composedPath() {
    return this.pathElements
  }
  preventDefault() {
    this.defaultPrevented = true
  }
  stopImmediatePropagation() {
    this.stopped = true
  }
}

// A window with recorded console output, listeners, fetch and message-handler traffic.
function makeWindow(options = {}) {
  const record = { warnings: [], errors: [], fetches: [], posted: [], listeners: {} }
  const win = {
    console: {
      warn: (...args) => record.warnings.push(args),
      error: (...args) => record.errors.push(args),
      log: console.log,
    },
    crypto: globalThis.crypto,
    setInterval,
    clearInterval,
    setTimeout,
    Map,
    Uint8Array,
    Uint32Array,
    ArrayBuffer,
    DataView,
    URL,
    Headers,
    HTMLElement: FakeElement,
    fetch: options.fetch || ((url, init) => {
      record.fetches.push({ url, init })
      return new Promise(() => {})
    }),
    ipc: { postMessage: (text) => record.posted.push(text) },
    addEventListener(type, listener) {
      ;(record.listeners[type] = record.listeners[type] || []).push(listener)
    },
  }
  win.window = win
  vm.createContext(win)
  const run = (text) => vm.runInContext(text, win)
  return { win, record, run, dispatch: (event) => (record.listeners[event.type] || []).forEach((l) => l(event)) }
}

// The bridge as a page sees it after steps 1 to 4.
function loadBridge(options = {}) {
  const page = makeWindow(options)
  const templates = { ...defaultTemplates, ...(options.templates || {}) }
  page.run(source('presence'))
  page.run(fill(source('invoke'), templates))
  page.run(fill(source('metadata'), {}, { window_label: '"main"', webview_label: '"main"' }))
  page.run(initScript(templates, options.freezePrototype))
  return page
}

// A service script, wrapped as the assembly wraps it.
function loadService(page, name, templates = {}, replacements = {}) {
  let text = fill(source(name), { ...defaultTemplates, ...templates })
  for (const [slot, value] of Object.entries(replacements)) text = text.split(slot).join(value)
  page.run(`(function () { ${text} })();`)
}

const tick = () => new Promise((resolve) => setImmediate(resolve))
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

module.exports = { source, fill, templateValue, makeWindow, loadBridge, loadService, FakeElement, FakeEvent, tick, sleep }
