// Loads the page scripts into a fresh JavaScript context whose global object stands in for `window`,
// filling their slots the way the native assembly does.
'use strict'
const fs = require('node:fs')
const path = require('node:path')
const vm = require('node:vm')

const scriptDir = path.join(__dirname, '..')
const servicesDir = path.join(__dirname, '..', '..', '..', 'services')

// A bridge script of scripts/, or else the page script of the service of that name (services/{name}/).
function source(name) {
  const own = path.join(scriptDir, `${name}.js`)
  return fs.readFileSync(fs.existsSync(own) ? own : path.join(servicesDir, name, `${name}.js`), 'utf8')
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

// What fetch reads from its init argument, as a browser converts the RequestInit dictionary: every member
// by an ordinary property read (so inherited getters run), and the headers as a sequence of pairs when
// they have an iterator, else as a record of their own enumerable keys. The headers come back as Headers.
const requestInitMembers = ['body', 'cache', 'credentials', 'duplex', 'headers', 'integrity', 'keepalive', 'method',
  'mode', 'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window']

function readHeadersInit(init) {
  const iterator = init[Symbol.iterator]
  if (typeof iterator === 'function') {
    return new Headers([...{ [Symbol.iterator]: () => iterator.call(init) }].map((pair) => [...pair].map(String)))
  }
  const pairs = []
  for (const key of Reflect.ownKeys(init)) {
    const descriptor = Reflect.getOwnPropertyDescriptor(init, key)
    if (typeof key === 'string' && descriptor && descriptor.enumerable) pairs.push([key, String(init[key])])
  }
  return new Headers(pairs)
}

function readRequestInit(init) {
  const read = {}
  if (init === undefined || init === null) return read
  for (const name of requestInitMembers) {
    const value = init[name]
    if (value !== undefined) read[name] = value
  }
  if (read.headers !== undefined) read.headers = readHeadersInit(read.headers)
  return read
}

// The shell's script message handler: like WebKit's, its postMessage lives on the prototype.
class UserMessageHandler {
  constructor(posted) {
    Object.defineProperty(this, 'posted', { value: posted })
  }
  postMessage(text) {
    this.posted.push(text)
  }
}

// A window with recorded console output, listeners, fetch and message-handler traffic. The JavaScript
// built-ins are the context's own, so page code in one window can patch them without touching the test.
// `fetch` is called with the request as the browser read it.
function makeWindow(options = {}) {
  const record = { warnings: [], errors: [], fetches: [], posted: [], listeners: {} }
  const fetch = options.fetch || (() => new Promise(() => {}))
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
    URL,
    Headers: class extends Headers {},
    Response,
    HTMLElement: FakeElement,
    fetch: (url, init) => {
      const request = { url, init: readRequestInit(init) }
      record.fetches.push(request)
      return fetch(request.url, request.init)
    },
    webkit: { messageHandlers: { ipc: new UserMessageHandler(record.posted) } },
    addEventListener(type, listener) {
      ;(record.listeners[type] = record.listeners[type] || []).push(listener)
    },
  }
  win.window = win
  vm.createContext(win)
  const run = (text) => vm.runInContext(text, win)
  return { win, record, run, dispatch: (event) => (record.listeners[event.type] || []).forEach((l) => l(event)) }
}

// The bridge as a page sees it after steps 0 to 4.
function loadBridge(options = {}) {
  const page = makeWindow(options)
  const templates = { ...defaultTemplates, ...(options.templates || {}) }
  page.run(source('ipc_shim'))
  page.run(source('presence'))
  page.run(fill(source('invoke'), templates))
  page.run(fill(source('metadata'), {}, { window_label: '"main"', webview_label: '"main"' }))
  page.run(initScript(templates, options.freezePrototype))
  return page
}

// A page whose invoke records the calls and answers from a table of command -> answer.
function pageWithInvoke(answers = {}) {
  const page = makeWindow()
  const calls = []
  page.win.__BRIDGE_INTERNALS__ = {
    plugins: {},
    invoke: (cmd, args) => {
      calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) })
      return cmd in answers ? Promise.resolve(answers[cmd]) : Promise.reject('Command not allowed by ACL')
    },
    unregisterCallback: (id) => calls.push({ unregistered: id }),
  }
  return { page, calls }
}

// A service script, wrapped as the assembly wraps it.
function loadService(page, name, templates = {}, replacements = {}) {
  let text = fill(source(name), { ...defaultTemplates, ...templates })
  for (const [slot, value] of Object.entries(replacements)) text = text.split(slot).join(value)
  page.run(`(function () { ${text} })();`)
}

// The page library's parts: core and mocks beside the library, then every service's (services/{name}/
// {part}_library.js), by file name.
function libraryParts() {
  const parts = [['core', source('library_core')], ['mocks', source('library_mocks')]]
  for (const service of fs.readdirSync(servicesDir).sort()) {
    const folder = path.join(servicesDir, service)
    if (!fs.statSync(folder).isDirectory()) continue
    for (const file of fs.readdirSync(folder).sort()) {
      if (file.endsWith('_library.js')) parts.push([file.slice(0, -'_library.js'.length), fs.readFileSync(path.join(folder, file), 'utf8')])
    }
  }
  return parts
}

// The core bundle of the page library, assembled as the native side assembles it.
function librarySource() {
  return fill(source('library'), {}, { library_parts: libraryParts().map(([name, text]) => `parts.${name} = ${text};`).join('\n') })
}

// The bundle of the page library's module of a service (services/{name}/{name}_module.js).
function serviceModuleSource(name) {
  return fs.readFileSync(path.join(servicesDir, name, `${name}_module.js`), 'utf8')
}

// The services whose folders hold a page-library module (services/{name}/{name}_module.js), by name.
function serviceModuleNames() {
  return fs
    .readdirSync(servicesDir)
    .filter((name) => fs.existsSync(path.join(servicesDir, name, `${name}_module.js`)))
    .sort()
}

// The library cases those services keep beside their modules (services/{name}/{name}_module.cases.js, each a
// function of the markers the library test replaces random ids with).
function serviceModuleCases(markers) {
  return serviceModuleNames().flatMap((name) => {
    const file = path.join(servicesDir, name, `${name}_module.cases.js`)
    return fs.existsSync(file) ? require(file)(markers) : []
  })
}

const tick = () => new Promise((resolve) => setImmediate(resolve))
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

module.exports = { source, fill, librarySource, serviceModuleSource, serviceModuleNames, serviceModuleCases, templateValue, makeWindow, pageWithInvoke, loadBridge, loadService, FakeElement, FakeEvent, tick, sleep }
