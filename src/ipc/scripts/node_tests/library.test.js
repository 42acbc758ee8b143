'use strict'
// The page library `__BRIDGE__` under its own mocks: every function once, with the command it sends, the
// argument keys as the wire carries them, and what it makes of the answer.
const test = require('node:test')
const assert = require('node:assert/strict')
const fs = require('node:fs')
const path = require('node:path')
const { makeWindow, source, fill, librarySource, serviceModuleSource, serviceModuleNames, serviceModuleCases, loadService, tick } = require('./harness')

const CALLBACK = '<callback id>'
const CHANNEL = '<channel>'

// The arguments as the transport sends them (its replacer prefers the serialisation hook), with the ids
// the page draws at random replaced by markers.
function wire(args) {
  if (args === undefined) return undefined
  const text = JSON.stringify(args, (_key, value) =>
    value !== null && typeof value === 'object' && '__BRIDGE_TO_IPC_KEY__' in value ? value.__BRIDGE_TO_IPC_KEY__() : value
  )
  return JSON.parse(text, (key, value) => {
    if (typeof value === 'string' && /^__CHANNEL__:\d+$/.test(value)) return CHANNEL
    if (key === 'handler' && typeof value === 'number') return CALLBACK
    return value
  })
}

// A library object as plain data: its class, own enumerable members and the read-only handles.
function shape(value) {
  if (value === null || typeof value !== 'object') return value
  if (Array.isArray(value)) {
    const out = []
    for (let i = 0; i < value.length; i++) out.push(shape(value[i]))
    return out
  }
  const out = {}
  const name = Object.getPrototypeOf(value) && Object.getPrototypeOf(value).constructor.name
  if (name && name !== 'Object') out.class = name
  for (const key of ['rid', 'id', 'kind']) if (value[key] !== undefined && !Object.hasOwn(value, key)) out[key] = value[key]
  for (const key of Object.keys(value)) out[key] = shape(value[key])
  return out
}

// A page with the bootstrap's internals object, the library and its service bundles, mocked by its own
// mockIPC. Each call is answered from the expectation of the running case, in order.
function libraryPage() {
  const page = makeWindow()
  page.run(source('presence'))
  loadService(page, 'path')
  page.run(librarySource())
  const B = page.win.__BRIDGE__
  const state = { expected: [], sent: [] }
  B.mocks.mockIPC((cmd, args) => {
    state.sent.push([cmd, wire(args)])
    const expected = state.expected[state.sent.length - 1]
    const answer = expected ? expected[2] : undefined
    if (answer !== null && typeof answer === 'object' && 'reject' in answer) throw answer.reject
    return answer
  })
  B.mocks.mockWindows('main')
  B.mocks.mockConvertFileSrc('linux')
  state.expected = [['plugin:notification|is_permission_granted', {}, null]]
  loadService(page, 'notification', {}, { __TEMPLATE_windows__: 'false' })
  for (const name of serviceModuleNames()) page.run(serviceModuleSource(name))
  return { page, B, state }
}

const size = (width, height, type = 'Physical') => ({ class: `${type}Size`, type, width, height })
const position = (x, y, type = 'Physical') => ({ class: `${type}Position`, type, x, y })
const monitorAnswer = { name: 'm', scaleFactor: 2, position: { x: 1, y: 2 }, size: { width: 3, height: 4 }, workArea: { position: { x: 5, y: 6 }, size: { width: 7, height: 8 } } }
const monitor = { name: 'm', scaleFactor: 2, position: position(1, 2), size: size(3, 4), workArea: { position: position(5, 6), size: size(7, 8) } }
const main = (B) => B.window.getCurrentWindow()
const mainWebview = (B) => B.webview.getCurrentWebview()
const mainBoth = (B) => B.webviewWindow.getCurrentWebviewWindow()
const image = (B) => new B.image.Image(9)

// Each case: the functions it covers, the call, the commands it must send with their arguments and the
// answers given, and the result (as plain data, or a check).
const cases = [
  // core
  { fns: ['core.invoke'], run: (B) => B.core.invoke('plugin:x|y', { a: 1 }), calls: [['plugin:x|y', { a: 1 }, 'ok']], result: 'ok' },
  { fns: ['core.checkPermissions'], run: (B) => B.core.checkPermissions('camera'), calls: [['plugin:camera|check_permissions', {}, 'granted']], result: 'granted' },
  { fns: ['core.requestPermissions'], run: (B) => B.core.requestPermissions('camera'), calls: [['plugin:camera|request_permissions', {}, 'granted']], result: 'granted' },
  { fns: ['core.convertFileSrc'], run: (B) => B.core.convertFileSrc('/a b'), calls: [], result: 'asset://localhost/%2Fa%20b' },
  { fns: ['core.isBridge'], run: (B) => B.core.isBridge(), calls: [], result: true },
  { fns: ['core.transformCallback'], run: (B) => typeof B.core.transformCallback(() => 1), calls: [], result: 'number' },
  {
    fns: ['core.addPluginListener', 'core.PluginListener', 'core.PluginListener#unregister'],
    run: async (B) => (await B.core.addPluginListener('sensor', 'reading', () => {})).unregister(),
    calls: [
      ['plugin:sensor|register_listener', { event: 'reading', handler: CHANNEL }, { reject: 'Command register_listener not found' }],
      ['plugin:sensor|registerListener', { event: 'reading', handler: CHANNEL }, null],
      ['plugin:sensor|remove_listener', { event: 'reading', channelId: 'number' }, null],
    ],
    result: null,
  },
  { fns: ['core.Channel', 'core.Channel#toJSON', 'core.Channel#__BRIDGE_TO_IPC_KEY__'], run: (B) => { const c = new B.core.Channel(); return [c.toJSON(), c.__BRIDGE_TO_IPC_KEY__()].every((t) => t === `__CHANNEL__:${c.id}`) }, calls: [], result: true },
  { fns: ['core.Resource', 'core.Resource#close'], run: (B) => new B.core.Resource(4).close(), calls: [['plugin:resources|close', { rid: 4 }, null]], result: null },
  // dpi
  {
    fns: ['dpi.LogicalSize', 'dpi.LogicalSize#toPhysical', 'dpi.LogicalSize#toJSON', 'dpi.LogicalSize#__BRIDGE_TO_IPC_KEY__', 'dpi.PhysicalSize', 'dpi.PhysicalSize#toLogical', 'dpi.PhysicalSize#toJSON', 'dpi.PhysicalSize#__BRIDGE_TO_IPC_KEY__'],
    run: (B) => { const l = new B.dpi.LogicalSize({ Logical: { width: 2, height: 3 } }); const p = new B.dpi.PhysicalSize({ width: 8, height: 6 }); return [l.toPhysical(2), p.toLogical(2), l.toJSON(), p.__BRIDGE_TO_IPC_KEY__(), p.toJSON(), l.__BRIDGE_TO_IPC_KEY__()] },
    calls: [],
    result: [size(4, 6), size(4, 3, 'Logical'), { width: 2, height: 3 }, { width: 8, height: 6 }, { width: 8, height: 6 }, { width: 2, height: 3 }],
  },
  {
    fns: ['dpi.LogicalPosition', 'dpi.LogicalPosition#toPhysical', 'dpi.LogicalPosition#toJSON', 'dpi.LogicalPosition#__BRIDGE_TO_IPC_KEY__', 'dpi.PhysicalPosition', 'dpi.PhysicalPosition#toLogical', 'dpi.PhysicalPosition#toJSON', 'dpi.PhysicalPosition#__BRIDGE_TO_IPC_KEY__'],
    run: (B) => { const l = new B.dpi.LogicalPosition(1, 2); const p = new B.dpi.PhysicalPosition({ Physical: { x: 4, y: 8 } }); return [l.toPhysical(3), p.toLogical(4), l.toJSON(), l.__BRIDGE_TO_IPC_KEY__(), p.toJSON(), p.__BRIDGE_TO_IPC_KEY__()] },
    calls: [],
    result: [position(3, 6), position(1, 2, 'Logical'), { x: 1, y: 2 }, { x: 1, y: 2 }, { x: 4, y: 8 }, { x: 4, y: 8 }],
  },
  {
    fns: ['dpi.Size', 'dpi.Size#toLogical', 'dpi.Size#toPhysical', 'dpi.Size#toJSON', 'dpi.Size#__BRIDGE_TO_IPC_KEY__', 'dpi.Position', 'dpi.Position#toLogical', 'dpi.Position#toPhysical', 'dpi.Position#toJSON', 'dpi.Position#__BRIDGE_TO_IPC_KEY__'],
    run: (B) => {
      const s = new B.dpi.Size(new B.dpi.LogicalSize(1, 2))
      const p = new B.dpi.Position(new B.dpi.PhysicalPosition(4, 6))
      return [s.toLogical(2), s.toPhysical(2), s.toJSON(), s.__BRIDGE_TO_IPC_KEY__(), p.toPhysical(2), p.toLogical(2), p.toJSON(), p.__BRIDGE_TO_IPC_KEY__()]
    },
    calls: [],
    result: [size(1, 2, 'Logical'), size(2, 4), { Logical: { width: 1, height: 2 } }, { Logical: { width: 1, height: 2 } }, position(4, 6), position(2, 3, 'Logical'), { Physical: { x: 4, y: 6 } }, { Physical: { x: 4, y: 6 } }],
  },
  // event
  {
    fns: ['event.listen'],
    run: async (B) => (await B.event.listen('e', () => {}, { target: 'main' }))(),
    calls: [['plugin:event|listen', { event: 'e', target: { kind: 'AnyLabel', label: 'main' }, handler: CALLBACK }, 7], ['plugin:event|unlisten', { event: 'e', eventId: 7 }, null]],
    result: null,
  },
  { fns: ['event.once'], run: (B) => B.event.once('e', () => {}), calls: [['plugin:event|listen', { event: 'e', target: { kind: 'Any' }, handler: CALLBACK }, 8]], result: 'function' },
  { fns: ['event.emit'], run: (B) => B.event.emit('e', { a: 1 }), calls: [['plugin:event|emit', { event: 'e', payload: { a: 1 } }, null]], result: null },
  { fns: ['event.emitTo'], run: (B) => B.event.emitTo('main', 'e', 2), calls: [['plugin:event|emit_to', { target: { kind: 'AnyLabel', label: 'main' }, event: 'e', payload: 2 }, null]], result: null },
  // image
  { fns: ['image.Image', 'image.Image.new'], run: (B) => B.image.Image.new([1, 2, 3, 4], 1, 1), calls: [['plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 }, 5]], result: { class: 'Image', rid: 5 } },
  { fns: ['image.Image.fromBytes'], run: (B) => B.image.Image.fromBytes([7]), calls: [['plugin:image|from_bytes', { bytes: [7] }, 6]], result: { class: 'Image', rid: 6 } },
  { fns: ['image.Image.fromPath'], run: (B) => B.image.Image.fromPath('/i.png'), calls: [['plugin:image|from_path', { path: '/i.png' }, 7]], result: { class: 'Image', rid: 7 } },
  { fns: ['image.Image#rgba'], run: async (B) => [...(await image(B).rgba())], calls: [['plugin:image|rgba', { rid: 9 }, [1, 2]]], result: [1, 2] },
  { fns: ['image.Image#size'], run: (B) => image(B).size(), calls: [['plugin:image|size', { rid: 9 }, { width: 1, height: 2 }]], result: { width: 1, height: 2 } },
  { fns: ['image.transformImage'], run: (B) => [B.image.transformImage(null), B.image.transformImage('/p'), B.image.transformImage(image(B)), B.image.transformImage([1])], calls: [], result: [null, '/p', 9, [1]] },
  // window: functions
  { fns: ['window.getCurrentWindow'], run: (B) => main(B), calls: [], result: { class: 'Window', label: 'main' } },
  { fns: ['window.getAllWindows', 'window.Window.getAll'], run: (B) => B.window.Window.getAll(), calls: [['plugin:window|get_all_windows', {}, ['main', 'b']]], result: [{ class: 'Window', label: 'main' }, { class: 'Window', label: 'b' }] },
  { fns: ['window.Window.getCurrent'], run: (B) => B.window.Window.getCurrent(), calls: [], result: { class: 'Window', label: 'main' } },
  { fns: ['window.Window.getByLabel'], run: (B) => B.window.Window.getByLabel('b'), calls: [['plugin:window|get_all_windows', {}, ['main', 'b']]], result: { class: 'Window', label: 'b' } },
  {
    fns: ['window.Window.getFocusedWindow'],
    run: (B) => B.window.Window.getFocusedWindow(),
    calls: [['plugin:window|get_all_windows', {}, ['main', 'b']], ['plugin:window|is_focused', { label: 'main' }, false], ['plugin:window|is_focused', { label: 'b' }, true]],
    result: { class: 'Window', label: 'b' },
  },
  { fns: ['window.currentMonitor'], run: (B) => B.window.currentMonitor(), calls: [['plugin:window|current_monitor', {}, monitorAnswer]], result: monitor },
  { fns: ['window.primaryMonitor'], run: (B) => B.window.primaryMonitor(), calls: [['plugin:window|primary_monitor', {}, null]], result: null },
  { fns: ['window.availableMonitors'], run: (B) => B.window.availableMonitors(), calls: [['plugin:window|available_monitors', {}, [monitorAnswer]]], result: [monitor] },
  { fns: ['window.monitorFromPoint'], run: (B) => B.window.monitorFromPoint(3, 4), calls: [['plugin:window|monitor_from_point', { x: 3, y: 4 }, monitorAnswer]], result: monitor },
  { fns: ['window.cursorPosition'], run: (B) => B.window.cursorPosition(), calls: [['plugin:window|cursor_position', {}, { x: 1, y: 2 }]], result: position(1, 2) },
  {
    fns: ['window.Window', 'window.Window#once'],
    run: (B) => new Promise((resolve) => { new B.window.Window('w2', { title: 'T', parent: main(B) }).once('bridge://created', resolve) }),
    calls: [['plugin:window|create', { options: { title: 'T', parent: 'main', label: 'w2' } }, null]],
    result: { event: 'bridge://created', id: -1, payload: undefined },
  },
  {
    fns: ['window.Window#listen'],
    run: (B) => new Promise((resolve) => { new B.window.Window('w3', { parent: 'main' }).listen('bridge://error', resolve) }),
    calls: [['plugin:window|create', { options: { parent: 'main', label: 'w3' } }, { reject: 'no' }]],
    result: { event: 'bridge://error', id: -1, payload: 'no' },
  },
  { fns: ['window.Window#emit'], run: (B) => main(B).emit('e', 1), calls: [['plugin:event|emit', { event: 'e', payload: 1 }, null]], result: null },
  { fns: ['window.Window#emitTo'], run: (B) => main(B).emitTo('b', 'e', 1), calls: [['plugin:event|emit_to', { target: { kind: 'AnyLabel', label: 'b' }, event: 'e', payload: 1 }, null]], result: null },
  { fns: [], run: (B) => main(B).listen('bridge://resize', () => {}), calls: [['plugin:event|listen', { event: 'bridge://resize', target: { kind: 'Window', label: 'main' }, handler: CALLBACK }, 1]], result: 'function' },
  // window: converted values
  { fns: ['window.Window#requestUserAttention'], run: (B) => main(B).requestUserAttention(B.window.UserAttentionType.Critical), calls: [['plugin:window|request_user_attention', { label: 'main', value: { type: 'Critical' } }, null]], result: null },
  { fns: [], run: (B) => main(B).requestUserAttention(), calls: [['plugin:window|request_user_attention', { label: 'main', value: null }, null]], result: null },
  { fns: ['window.Window#setSize'], run: (B) => main(B).setSize(new B.dpi.LogicalSize(3, 4)), calls: [['plugin:window|set_size', { label: 'main', value: { Logical: { width: 3, height: 4 } } }, null]], result: null },
  { fns: ['window.Window#setMinSize'], run: (B) => main(B).setMinSize(new B.dpi.Size(new B.dpi.PhysicalSize(1, 2))), calls: [['plugin:window|set_min_size', { label: 'main', value: { Physical: { width: 1, height: 2 } } }, null]], result: null },
  { fns: ['window.Window#setMaxSize'], run: (B) => main(B).setMaxSize(null), calls: [['plugin:window|set_max_size', { label: 'main', value: null }, null]], result: null },
  {
    fns: ['window.Window#setSizeConstraints'],
    run: (B) => main(B).setSizeConstraints({ minWidth: 300 }),
    calls: [['plugin:window|set_size_constraints', { label: 'main', value: { minWidth: { Logical: 300 }, minHeight: null, maxWidth: null, maxHeight: null } }, null]],
    result: null,
  },
  { fns: ['window.Window#setPosition'], run: (B) => main(B).setPosition(new B.dpi.LogicalPosition(1, 2)), calls: [['plugin:window|set_position', { label: 'main', value: { Logical: { x: 1, y: 2 } } }, null]], result: null },
  { fns: ['window.Window#setCursorPosition'], run: (B) => main(B).setCursorPosition(new B.dpi.PhysicalPosition(1, 2)), calls: [['plugin:window|set_cursor_position', { label: 'main', value: { Physical: { x: 1, y: 2 } } }, null]], result: null },
  { fns: ['window.Window#setIcon'], run: (B) => main(B).setIcon(image(B)), calls: [['plugin:window|set_icon', { label: 'main', value: 9 }, null]], result: null },
  { fns: ['window.Window#setOverlayIcon'], run: (B) => main(B).setOverlayIcon(), calls: [['plugin:window|set_overlay_icon', { label: 'main' }, null]], result: null },
  { fns: ['window.Window#clearEffects'], run: (B) => main(B).clearEffects(), calls: [['plugin:window|set_effects', { label: 'main', value: null }, null]], result: null },
  { fns: ['window.Window#innerPosition'], run: (B) => main(B).innerPosition(), calls: [['plugin:window|inner_position', { label: 'main' }, { x: 1, y: 2 }]], result: position(1, 2) },
  { fns: ['window.Window#outerPosition'], run: (B) => main(B).outerPosition(), calls: [['plugin:window|outer_position', { label: 'main' }, { x: 3, y: 4 }]], result: position(3, 4) },
  { fns: ['window.Window#innerSize'], run: (B) => main(B).innerSize(), calls: [['plugin:window|inner_size', { label: 'main' }, { width: 1, height: 2 }]], result: size(1, 2) },
  { fns: ['window.Window#outerSize'], run: (B) => main(B).outerSize(), calls: [['plugin:window|outer_size', { label: 'main' }, { width: 3, height: 4 }]], result: size(3, 4) },
  // window: listener shortcuts, each fed one event through the listen callback
  { fns: ['window.Window#onResized'], run: (B, page) => deliver(page, (h) => main(B).onResized(h), { width: 5, height: 6 }), calls: [listening('bridge://resize', 'Window')], result: [{ event: 'bridge://resize', id: 1, payload: size(5, 6) }] },
  { fns: ['window.Window#onMoved'], run: (B, page) => deliver(page, (h) => main(B).onMoved(h), { x: 5, y: 6 }), calls: [listening('bridge://move', 'Window')], result: [{ event: 'bridge://move', id: 1, payload: position(5, 6) }] },
  { fns: ['window.Window#onScaleChanged'], run: (B, page) => deliver(page, (h) => main(B).onScaleChanged(h), { scaleFactor: 2 }), calls: [listening('bridge://scale-change', 'Window')], result: [{ event: 'bridge://scale-change', id: 1, payload: { scaleFactor: 2 } }] },
  { fns: ['window.Window#onThemeChanged'], run: (B, page) => deliver(page, (h) => main(B).onThemeChanged(h), 'dark'), calls: [listening('bridge://theme-changed', 'Window')], result: [{ event: 'bridge://theme-changed', id: 1, payload: 'dark' }] },
  {
    fns: ['window.Window#onCloseRequested', 'window.CloseRequestedEvent', 'window.CloseRequestedEvent#preventDefault', 'window.CloseRequestedEvent#isPreventDefault'],
    run: async (B, page) => {
      const seen = await deliver(page, (h) => main(B).onCloseRequested(h), null, (e) => e.preventDefault())
      return seen.map((e) => e.isPreventDefault())
    },
    calls: [listening('bridge://close-requested', 'Window')],
    result: [true],
  },
  {
    fns: [],
    run: (B, page) => deliver(page, (h) => main(B).onCloseRequested(h), null),
    calls: [listening('bridge://close-requested', 'Window'), ['plugin:window|destroy', { label: 'main' }, null]],
    result: [{ class: 'CloseRequestedEvent', event: 'bridge://close-requested', id: 1 }],
  },
  {
    fns: ['window.Window#onFocusChanged'],
    run: (B, page) => deliverAll(page, (h) => main(B).onFocusChanged(h), [null, null]),
    calls: [listening('bridge://focus', 'Window', 1), listening('bridge://blur', 'Window', 2), unlistening('bridge://focus', 1), unlistening('bridge://blur', 2)],
    result: [{ event: 'bridge://focus', id: 1, payload: true }, { event: 'bridge://blur', id: 2, payload: false }],
  },
  {
    fns: ['window.Window#onDragDropEvent'],
    run: (B, page) => deliverAll(page, (h) => main(B).onDragDropEvent(h), [{ paths: ['/a'], position: { x: 1, y: 2 } }, { position: { x: 3, y: 4 } }, { paths: ['/b'], position: { x: 5, y: 6 } }, null]),
    calls: [...dragListening('Window'), unlistening('bridge://drag-enter', 1), unlistening('bridge://drag-over', 2), unlistening('bridge://drag-drop', 3), unlistening('bridge://drag-leave', 4)],
    result: [
      { event: 'bridge://drag-enter', id: 1, payload: { type: 'enter', paths: ['/a'], position: position(1, 2) } },
      { event: 'bridge://drag-over', id: 2, payload: { type: 'over', position: position(3, 4) } },
      { event: 'bridge://drag-drop', id: 3, payload: { type: 'drop', paths: ['/b'], position: position(5, 6) } },
      { event: 'bridge://drag-leave', id: 4, payload: { type: 'leave' } },
    ],
  },
  // webview
  { fns: ['webview.getCurrentWebview', 'webview.Webview.getCurrent'], run: (B) => B.webview.Webview.getCurrent(), calls: [], result: { class: 'Webview', window: { class: 'Window', label: 'main' }, label: 'main' } },
  {
    fns: ['webview.getAllWebviews', 'webview.Webview.getAll'],
    run: (B) => B.webview.Webview.getAll(),
    calls: [['plugin:webview|get_all_webviews', {}, [{ windowLabel: 'w', label: 'v' }]]],
    result: [{ class: 'Webview', window: { class: 'Window', label: 'w' }, label: 'v' }],
  },
  { fns: ['webview.Webview.getByLabel'], run: (B) => B.webview.Webview.getByLabel('x'), calls: [['plugin:webview|get_all_webviews', {}, [{ windowLabel: 'w', label: 'v' }]]], result: null },
  {
    fns: ['webview.Webview', 'webview.Webview#once'],
    run: (B) => new Promise((resolve) => { new B.webview.Webview(main(B), 'v2', { url: '/x' }).once('bridge://created', resolve) }),
    calls: [['plugin:webview|create_webview', { windowLabel: 'main', options: { url: '/x', label: 'v2' } }, null]],
    result: { event: 'bridge://created', id: -1, payload: undefined },
  },
  { fns: ['webview.Webview#listen'], run: (B) => mainWebview(B).listen('e', () => {}), calls: [['plugin:event|listen', { event: 'e', target: { kind: 'Webview', label: 'main' }, handler: CALLBACK }, 1]], result: 'function' },
  { fns: ['webview.Webview#emit'], run: (B) => mainWebview(B).emit('e', 1), calls: [['plugin:event|emit', { event: 'e', payload: 1 }, null]], result: null },
  { fns: ['webview.Webview#emitTo'], run: (B) => mainWebview(B).emitTo({ kind: 'Any' }, 'e'), calls: [['plugin:event|emit_to', { target: { kind: 'Any' }, event: 'e' }, null]], result: null },
  { fns: ['webview.Webview#position'], run: (B) => mainWebview(B).position(), calls: [['plugin:webview|webview_position', { label: 'main' }, { x: 1, y: 2 }]], result: position(1, 2) },
  { fns: ['webview.Webview#size'], run: (B) => mainWebview(B).size(), calls: [['plugin:webview|webview_size', { label: 'main' }, { width: 1, height: 2 }]], result: size(1, 2) },
  { fns: ['webview.Webview#setSize'], run: (B) => mainWebview(B).setSize(new B.dpi.PhysicalSize(1, 2)), calls: [['plugin:webview|set_webview_size', { label: 'main', value: { Physical: { width: 1, height: 2 } } }, null]], result: null },
  { fns: ['webview.Webview#setPosition'], run: (B) => mainWebview(B).setPosition(new B.dpi.LogicalPosition(1, 2)), calls: [['plugin:webview|set_webview_position', { label: 'main', value: { Logical: { x: 1, y: 2 } } }, null]], result: null },
  { fns: ['webview.Webview#reparent'], run: (B) => mainWebview(B).reparent(new B.window.Window('w', { skip: true })), calls: [['plugin:webview|reparent', { label: 'main', window: 'w' }, null]], result: null },
  { fns: [], run: (B) => mainWebview(B).reparent('w'), calls: [['plugin:webview|reparent', { label: 'main', window: 'w' }, null]], result: null },
  { fns: ['webview.Webview#clearAllBrowsingData'], run: (B) => mainWebview(B).clearAllBrowsingData(), calls: [['plugin:webview|clear_all_browsing_data', {}, null]], result: null },
  {
    fns: ['webview.Webview#onDragDropEvent'],
    run: (B) => mainWebview(B).onDragDropEvent(() => {}),
    calls: dragListening('Webview'),
    result: 'function',
  },
  // webviewWindow
  { fns: ['webviewWindow.getCurrentWebviewWindow', 'webviewWindow.WebviewWindow.getCurrent'], run: (B) => B.webviewWindow.WebviewWindow.getCurrent(), calls: [], result: { class: 'WebviewWindow', label: 'main' } },
  { fns: ['webviewWindow.getAllWebviewWindows', 'webviewWindow.WebviewWindow.getAll'], run: (B) => B.webviewWindow.WebviewWindow.getAll(), calls: [['plugin:window|get_all_windows', {}, ['main']]], result: [{ class: 'WebviewWindow', label: 'main' }] },
  { fns: ['webviewWindow.WebviewWindow.getByLabel'], run: (B) => B.webviewWindow.WebviewWindow.getByLabel('main'), calls: [['plugin:window|get_all_windows', {}, ['main']]], result: { class: 'WebviewWindow', label: 'main' } },
  {
    fns: ['webviewWindow.WebviewWindow', 'webviewWindow.WebviewWindow#once'],
    run: (B) => new Promise((resolve) => { new B.webviewWindow.WebviewWindow('ww', { parent: main(B) }).once('bridge://error', resolve) }),
    calls: [['plugin:webview|create_webview_window', { options: { parent: 'main', label: 'ww' } }, { reject: 'refused' }]],
    result: { event: 'bridge://error', id: -1, payload: 'refused' },
  },
  { fns: ['webviewWindow.WebviewWindow#listen'], run: (B) => mainBoth(B).listen('e', () => {}), calls: [['plugin:event|listen', { event: 'e', target: { kind: 'WebviewWindow', label: 'main' }, handler: CALLBACK }, 1]], result: 'function' },
  { fns: ['webviewWindow.WebviewWindow#emit'], run: (B) => mainBoth(B).emit('e'), calls: [['plugin:event|emit', { event: 'e' }, null]], result: null },
  { fns: ['webviewWindow.WebviewWindow#emitTo'], run: (B) => mainBoth(B).emitTo('x', 'e'), calls: [['plugin:event|emit_to', { target: { kind: 'AnyLabel', label: 'x' }, event: 'e' }, null]], result: null },
  {
    fns: ['webviewWindow.WebviewWindow#setBackgroundColor'],
    run: (B) => mainBoth(B).setBackgroundColor([1, 2, 3]),
    calls: [['plugin:window|set_background_color', { label: 'main', value: [1, 2, 3] }, null], ['plugin:webview|set_webview_background_color', { label: 'main', value: [1, 2, 3] }, null]],
    result: null,
  },
  // The window's method wins where both have one; the web view's fills the rest.
  { fns: [], run: (B) => mainBoth(B).setSize(new B.dpi.LogicalSize(1, 2)), calls: [['plugin:window|set_size', { label: 'main', value: { Logical: { width: 1, height: 2 } } }, null]], result: null },
  { fns: [], run: (B) => mainBoth(B).setZoom(2), calls: [['plugin:webview|set_webview_zoom', { label: 'main', value: 2 }, null]], result: null },
  { fns: [], run: (B) => mainBoth(B).onResized(() => {}), calls: [listening('bridge://resize', 'WebviewWindow')], result: 'function' },
  // app
  { fns: ['app.defaultWindowIcon'], run: (B) => B.app.defaultWindowIcon(), calls: [['plugin:app|default_window_icon', {}, 3]], result: { class: 'Image', rid: 3 } },
  { fns: [], run: (B) => B.app.defaultWindowIcon(), calls: [['plugin:app|default_window_icon', {}, null]], result: null },
  { fns: ['app.exit'], run: (B) => B.app.exit(), calls: [['plugin:app|exit', { code: 0 }, null]], result: null },
  { fns: ['app.onBackButtonPress'], run: (B) => B.app.onBackButtonPress(() => {}), calls: [['plugin:app|register_listener', { event: 'back-button', handler: CHANNEL }, null]], result: (r) => r.plugin === 'app' && r.event === 'back-button' },
  // path
  { fns: ['path.resolveResource'], run: (B) => B.path.resolveResource('a.txt'), calls: [['plugin:path|resolve_directory', { directory: 11, path: 'a.txt' }, '/r/a.txt']], result: '/r/a.txt' },
  { fns: ['path.join'], run: (B) => B.path.join('a', 'b'), calls: [['plugin:path|join', { paths: ['a', 'b'] }, 'a/b']], result: 'a/b' },
  { fns: ['path.resolve'], run: (B) => B.path.resolve('a', '..'), calls: [['plugin:path|resolve', { paths: ['a', '..'] }, '/']], result: '/' },
  { fns: ['path.basename'], run: (B) => B.path.basename('/a/b.txt', '.txt'), calls: [['plugin:path|basename', { path: '/a/b.txt', ext: '.txt' }, 'b']], result: 'b' },
  { fns: ['path.sep', 'path.delimiter'], run: (B) => [B.path.sep(), B.path.delimiter()], calls: [], result: ['/', ':'] },
  // menu
  {
    fns: ['menu.Menu', 'menu.Menu.new'],
    run: (B) => B.menu.Menu.new({ id: 'm', items: [new B.menu.MenuItem(2, 'i'), { text: 'New', action: () => {}, icon: image(B) }, { item: { About: { icon: image(B) } } }], action: () => {} }),
    calls: [['plugin:menu|new', { kind: 'Menu', options: { id: 'm', items: [[2, 'MenuItem'], { text: 'New', icon: 9, handler: CHANNEL }, { item: { About: { icon: 9 } } }] }, handler: CHANNEL }, [4, 'm']]],
    result: { class: 'Menu', rid: 4, id: 'm', kind: 'Menu' },
  },
  { fns: ['menu.Menu.default'], run: (B) => B.menu.Menu.default(), calls: [['plugin:menu|create_default', {}, [5, 'd']]], result: { class: 'Menu', rid: 5, id: 'd', kind: 'Menu' } },
  { fns: ['menu.Menu#setAsAppMenu'], run: (B) => new B.menu.Menu(1, 'a').setAsAppMenu(), calls: [['plugin:menu|set_as_app_menu', { rid: 1 }, [6, 'old']]], result: { class: 'Menu', rid: 6, id: 'old', kind: 'Menu' } },
  { fns: ['menu.Menu#setAsWindowMenu'], run: (B) => new B.menu.Menu(1, 'a').setAsWindowMenu(main(B)), calls: [['plugin:menu|set_as_window_menu', { rid: 1, window: 'main' }, null]], result: null },
  { fns: ['menu.Submenu#setAsWindowsMenuForNSApp'], run: (B) => new B.menu.Submenu(1, 's').setAsWindowsMenuForNSApp(), calls: [['plugin:menu|set_as_windows_menu_for_nsapp', { rid: 1 }, null]], result: null },
  { fns: ['menu.Submenu#setAsHelpMenuForNSApp'], run: (B) => new B.menu.Submenu(1, 's').setAsHelpMenuForNSApp(), calls: [['plugin:menu|set_as_help_menu_for_nsapp', { rid: 1 }, null]], result: null },
  { fns: ['menu.CheckMenuItem#isChecked'], run: (B) => new B.menu.CheckMenuItem(1, 'c').isChecked(), calls: [['plugin:menu|is_checked', { rid: 1 }, true]], result: true },
  { fns: ['menu.CheckMenuItem#setChecked'], run: (B) => new B.menu.CheckMenuItem(1, 'c').setChecked(false), calls: [['plugin:menu|set_checked', { rid: 1, checked: false }, null]], result: null },
  {
    fns: ['menu.itemFromKind'],
    run: (B) => ['Submenu', 'Predefined', 'Check', 'Icon', 'MenuItem', 'Other'].map((kind) => B.menu.itemFromKind([1, 'x', kind]).constructor.name),
    calls: [],
    result: ['Submenu', 'PredefinedMenuItem', 'CheckMenuItem', 'IconMenuItem', 'MenuItem', 'MenuItem'],
  },
  // tray
  {
    fns: ['tray.TrayIcon', 'tray.TrayIcon.new'],
    run: (B) => B.tray.TrayIcon.new({ id: 't', menu: new B.menu.Menu(3, 'm'), icon: image(B), action: () => {} }),
    calls: [['plugin:tray|new', { options: { id: 't', menu: [3, 'Menu'], icon: 9 }, handler: CHANNEL }, [8, 't']]],
    result: { class: 'TrayIcon', rid: 8, id: 't' },
  },
  { fns: [], run: (B) => B.tray.TrayIcon.new(), calls: [['plugin:tray|new', { options: {}, handler: CHANNEL }, [8, 'u']]], result: { class: 'TrayIcon', rid: 8, id: 'u' } },
  { fns: ['tray.TrayIcon.getById'], run: (B) => B.tray.TrayIcon.getById('t'), calls: [['plugin:tray|get_by_id', { id: 't' }, 8]], result: { class: 'TrayIcon', rid: 8, id: 't' } },
  { fns: ['tray.TrayIcon.removeById'], run: (B) => B.tray.TrayIcon.removeById('t'), calls: [['plugin:tray|remove_by_id', { id: 't' }, null]], result: null },
  { fns: ['tray.TrayIcon#setIcon'], run: (B) => new B.tray.TrayIcon(8, 't').setIcon(null), calls: [['plugin:tray|set_icon', { rid: 8, icon: null }, null]], result: null },
  { fns: ['tray.TrayIcon#setMenu'], run: (B) => new B.tray.TrayIcon(8, 't').setMenu(new B.menu.Menu(3, 'm')), calls: [['plugin:tray|set_menu', { rid: 8, menu: [3, 'Menu'] }, null]], result: null },
  { fns: ['tray.TrayIcon#setIconWithAsTemplate'], run: (B) => new B.tray.TrayIcon(8, 't').setIconWithAsTemplate(image(B), true), calls: [['plugin:tray|set_icon_with_as_template', { rid: 8, icon: 9, asTemplate: true }, null]], result: null },
]
// The services' modules keep their cases beside them.
cases.push(...serviceModuleCases({ CHANNEL }))

// Methods that send {label} or {label, value} unchanged, by class, with the command each must send.
const plain = {
  'window.Window': [
    ['plugin:window|', 'scaleFactor isFullscreen isMinimized isMaximized isFocused isDecorated isResizable isMaximizable isMinimizable isClosable isVisible isEnabled title theme isAlwaysOnTop activityName sceneIdentifier center maximize unmaximize toggleMaximize minimize unminimize show hide close destroy setFocus startDragging', false],
    ['plugin:window|', 'setResizable setEnabled setMaximizable setMinimizable setClosable setTitle setDecorations setShadow setEffects setAlwaysOnTop setAlwaysOnBottom setContentProtected setFullscreen setFullscreenOnMonitor setSimpleFullscreen setFocusable setSkipTaskbar setCursorGrab setCursorVisible setCursorIcon setBackgroundColor setIgnoreCursorEvents startResizeDragging setBadgeCount setBadgeLabel setProgressBar setVisibleOnAllWorkspaces setTitleBarStyle setTheme', true],
  ],
  'webview.Webview': [
    ['plugin:webview|', 'close=webview_close setFocus=set_webview_focus hide=webview_hide show=webview_show', false],
    ['plugin:webview|', 'setAutoResize=set_webview_auto_resize setZoom=set_webview_zoom setBackgroundColor=set_webview_background_color', true],
  ],
}
const snake = { scaleFactor: 'scale_factor', isFullscreen: 'is_fullscreen', isMinimized: 'is_minimized', isMaximized: 'is_maximized', isFocused: 'is_focused', isDecorated: 'is_decorated', isResizable: 'is_resizable', isMaximizable: 'is_maximizable', isMinimizable: 'is_minimizable', isClosable: 'is_closable', isVisible: 'is_visible', isEnabled: 'is_enabled', title: 'title', theme: 'theme', isAlwaysOnTop: 'is_always_on_top', activityName: 'activity_name', sceneIdentifier: 'scene_identifier', center: 'center', maximize: 'maximize', unmaximize: 'unmaximize', toggleMaximize: 'toggle_maximize', minimize: 'minimize', unminimize: 'unminimize', show: 'show', hide: 'hide', close: 'close', destroy: 'destroy', setFocus: 'set_focus', startDragging: 'start_dragging', setResizable: 'set_resizable', setEnabled: 'set_enabled', setMaximizable: 'set_maximizable', setMinimizable: 'set_minimizable', setClosable: 'set_closable', setTitle: 'set_title', setDecorations: 'set_decorations', setShadow: 'set_shadow', setEffects: 'set_effects', setAlwaysOnTop: 'set_always_on_top', setAlwaysOnBottom: 'set_always_on_bottom', setContentProtected: 'set_content_protected', setFullscreen: 'set_fullscreen', setFullscreenOnMonitor: 'set_fullscreen_on_monitor', setSimpleFullscreen: 'set_simple_fullscreen', setFocusable: 'set_focusable', setSkipTaskbar: 'set_skip_taskbar', setCursorGrab: 'set_cursor_grab', setCursorVisible: 'set_cursor_visible', setCursorIcon: 'set_cursor_icon', setBackgroundColor: 'set_background_color', setIgnoreCursorEvents: 'set_ignore_cursor_events', startResizeDragging: 'start_resize_dragging', setBadgeCount: 'set_badge_count', setBadgeLabel: 'set_badge_label', setProgressBar: 'set_progress_bar', setVisibleOnAllWorkspaces: 'set_visible_on_all_workspaces', setTitleBarStyle: 'set_title_bar_style', setTheme: 'set_theme' }
for (const [owner, groups] of Object.entries(plain)) {
  const make = owner === 'window.Window' ? main : mainWebview
  for (const [prefix, names, withValue] of groups) {
    for (const entry of names.split(' ')) {
      const [name, command = snake[name]] = entry.split('=')
      const args = withValue ? { label: 'main', value: { v: name } } : { label: 'main' }
      cases.push({ fns: [`${owner}#${name}`], run: (B) => make(B)[name]({ v: name }), calls: [[prefix + command, args, name]], result: name })
    }
  }
}

// The app functions without arguments, and the path functions of one argument.
const appCommands = { getVersion: 'version', getName: 'name', getBridgeVersion: 'bridge_version', getIdentifier: 'identifier', getBundleType: 'bundle_type', show: 'app_show', hide: 'app_hide', fetchDataStoreIdentifiers: 'fetch_data_store_identifiers', supportsMultipleWindows: 'supports_multiple_windows' }
for (const [name, command] of Object.entries(appCommands)) {
  cases.push({ fns: [`app.${name}`], run: (B) => B.app[name](), calls: [[`plugin:app|${command}`, {}, name]], result: name })
}
for (const [name, key, command] of [['setTheme', 'theme', 'set_app_theme'], ['setDockVisibility', 'visible', 'set_dock_visibility'], ['removeDataStore', 'uuid', 'remove_data_store']]) {
  cases.push({ fns: [`app.${name}`], run: (B) => B.app[name]('x'), calls: [[`plugin:app|${command}`, { [key]: 'x' }, null]], result: null })
}
for (const [name, command] of [['normalize', 'normalize'], ['dirname', 'dirname'], ['extname', 'extname'], ['isAbsolute', 'is_absolute']]) {
  cases.push({ fns: [`path.${name}`], run: (B) => B.path[name]('/a/b'), calls: [[`plugin:path|${command}`, { path: '/a/b' }, name]], result: name })
}
const directories = ['audioDir', 'cacheDir', 'configDir', 'dataDir', 'localDataDir', 'documentDir', 'downloadDir', 'pictureDir', 'publicDir', 'videoDir', 'resourceDir', 'tempDir', 'appConfigDir', 'appDataDir', 'appLocalDataDir', 'appCacheDir', 'appLogDir', 'desktopDir', 'executableDir', 'fontDir', 'homeDir', 'runtimeDir', 'templateDir']
directories.forEach((name, i) => {
  cases.push({ fns: [`path.${name}`], run: (B) => B.path[name](), calls: [['plugin:path|resolve_directory', { directory: i + 1 }, `/${name}`]], result: `/${name}` })
})

// Menu item and container methods, for every class that has them.
const menuClasses = { MenuItem: 'MenuItem', CheckMenuItem: 'Check', IconMenuItem: 'Icon', PredefinedMenuItem: 'Predefined', Submenu: 'Submenu', Menu: 'Menu' }
const itemMethods = [['text', 'text', null], ['setText', 'set_text', 'text'], ['isEnabled', 'is_enabled', null], ['setEnabled', 'set_enabled', 'enabled'], ['setAccelerator', 'set_accelerator', 'accelerator']]
const methodsOf = { MenuItem: itemMethods, CheckMenuItem: itemMethods, IconMenuItem: itemMethods, PredefinedMenuItem: itemMethods.slice(0, 2), Submenu: itemMethods, Menu: [] }
for (const [className, kind] of Object.entries(menuClasses)) {
  const make = (B) => new B.menu[className](1, 'x')
  cases.push({
    fns: [`menu.${className}`, `menu.${className}.new`],
    run: (B) => B.menu[className].new({ text: 't' }),
    calls: [['plugin:menu|new', { kind, options: { text: 't' }, handler: CHANNEL }, [2, 'y']]],
    result: { class: className, rid: 2, id: 'y', kind },
  })
  for (const [name, command, key] of methodsOf[className]) {
    const args = key ? { rid: 1, kind, [key]: 'v' } : { rid: 1, kind }
    cases.push({ fns: [`menu.${className}#${name}`], run: (B) => make(B)[name]('v'), calls: [[`plugin:menu|${command}`, args, 'r']], result: 'r' })
  }
  if (className === 'IconMenuItem' || className === 'Submenu') {
    cases.push({ fns: [`menu.${className}#setIcon`], run: (B) => make(B).setIcon(image(B)), calls: [['plugin:menu|set_icon', { rid: 1, kind, icon: 9 }, null]], result: null })
  }
  if (className === 'Submenu' || className === 'Menu') {
    const pair = (B) => new B.menu.CheckMenuItem(5, 'c')
    const containerCases = [
      ['append', (B, m) => m.append(pair(B)), 'append', { items: [[5, 'Check']] }, null, null],
      ['prepend', (B, m) => m.prepend([pair(B), { text: 'n' }]), 'prepend', { items: [[5, 'Check'], { text: 'n' }] }, null, null],
      ['insert', (B, m) => m.insert(pair(B), 2), 'insert', { items: [[5, 'Check']], position: 2 }, null, null],
      ['remove', (B, m) => m.remove(pair(B)), 'remove', { item: [5, 'Check'] }, null, null],
      ['removeAt', (B, m) => m.removeAt(0), 'remove_at', { position: 0 }, [6, 'i', 'Icon'], { class: 'IconMenuItem', rid: 6, id: 'i', kind: 'Icon' }],
      ['items', (B, m) => m.items(), 'items', {}, [[6, 'i', 'Predefined']], [{ class: 'PredefinedMenuItem', rid: 6, id: 'i', kind: 'Predefined' }]],
      ['get', (B, m) => m.get('i'), 'get', { id: 'i' }, null, null],
      ['popup', (B, m) => m.popup(new B.dpi.LogicalPosition(1, 2), main(B)), 'popup', { window: 'main', at: { Logical: { x: 1, y: 2 } } }, null, null],
    ]
    for (const [name, run, command, extra, answer, result] of containerCases) {
      cases.push({ fns: [`menu.${className}#${name}`], run: (B) => run(B, make(B)), calls: [[`plugin:menu|${command}`, { rid: 1, kind, ...extra }, answer]], result })
    }
  }
}

// Tray setters of one argument.
for (const [name, command, key] of [['setTooltip', 'set_tooltip', 'tooltip'], ['setTitle', 'set_title', 'title'], ['setVisible', 'set_visible', 'visible'], ['setTempDirPath', 'set_temp_dir_path', 'path'], ['setIconAsTemplate', 'set_icon_as_template', 'asTemplate'], ['setMenuOnLeftClick', 'set_show_menu_on_left_click', 'onLeft'], ['setShowMenuOnLeftClick', 'set_show_menu_on_left_click', 'onLeft']]) {
  cases.push({ fns: [`tray.TrayIcon#${name}`], run: (B) => new B.tray.TrayIcon(8, 't')[name]('v'), calls: [[`plugin:tray|${command}`, { rid: 8, [key]: 'v' }, null]], result: null })
}

function listening(event, kind, id = 1) {
  return ['plugin:event|listen', { event, target: { kind, label: 'main' }, handler: CALLBACK }, id]
}
function unlistening(event, eventId) {
  return ['plugin:event|unlisten', { event, eventId }, null]
}
function dragListening(kind) {
  return ['bridge://drag-enter', 'bridge://drag-over', 'bridge://drag-drop', 'bridge://drag-leave'].map((e, i) => listening(e, kind, i + 1))
}

// Registers a listener through `subscribe`, then delivers one payload to it as the native side would (by
// the callback id it sent), and returns what the handler received.
async function deliver(page, subscribe, payload, act = () => {}) {
  return deliverAll(page, subscribe, [payload], act, false)
}
async function deliverAll(page, subscribe, payloads, act = () => {}, unlistenAfter = true) {
  const seen = []
  const unlisten = await subscribe((event) => {
    seen.push(event)
    act(event)
  })
  const sent = page.state.sent.filter((s) => s[0] === 'plugin:event|listen')
  payloads.forEach((payload, i) => {
    const handlerId = page.state.handlers[i]
    page.win.__BRIDGE_INTERNALS__.runCallback(handlerId, { event: sent[i][1].event, payload, id: i + 1 })
  })
  await tick()
  if (unlistenAfter) await unlisten()
  return seen
}

function allFunctions(B) {
  const found = new Map()
  const add = (fn, name) => {
    if (!found.has(fn)) found.set(fn, name)
  }
  for (const moduleName of Object.getOwnPropertyNames(B)) {
    const module = B[moduleName]
    for (const key of Object.getOwnPropertyNames(module)) {
      const value = module[key]
      if (typeof value !== 'function') continue
      add(value, `${moduleName}.${key}`)
      if (!/^class\b/.test(Function.prototype.toString.call(value))) continue
      for (const name of Object.getOwnPropertyNames(value)) {
        const d = Object.getOwnPropertyDescriptor(value, name)
        if (typeof d.value === 'function') add(d.value, `${moduleName}.${key}.${name}`)
      }
      for (const name of Object.getOwnPropertyNames(value.prototype)) {
        const d = Object.getOwnPropertyDescriptor(value.prototype, name)
        if (name !== 'constructor' && typeof d.value === 'function') add(d.value, `${moduleName}.${key}#${name}`)
      }
    }
  }
  return found
}

function resolve(B, name) {
  const [, moduleName, className, member] = /^(\w+)\.(\w+)(?:[.#](\w+))?$/.exec(name)
  const owner = B[moduleName][className]
  if (!member) return owner
  return name.includes('#') ? owner.prototype[member] : owner[member]
}

// Every call the cases made, in the form the wire carries it.
const sentCalls = []

async function runCases(page, B, state) {
  for (const c of cases) {
    const what = c.fns[0] || `${c.calls[0] ? c.calls[0][0] : 'no command'} (${c.run.toString().slice(0, 60)})`
    state.expected = c.calls
    state.sent = []
    state.handlers = []
    const result = await c.run(B, page)
    await tick()
    const expectedCalls = c.calls.map((call) => [call[0], call[1]])
    const sent = state.sent.map(([cmd, args]) => [cmd, args && args.channelId !== undefined ? { ...args, channelId: typeof args.channelId } : args])
    assert.deepEqual(sent, expectedCalls, what)
    sentCalls.push(...state.sent)
    if (typeof c.result === 'function') assert.ok(c.result(result), what)
    else if (c.result === 'function') assert.equal(typeof result, 'function', what)
    else assert.deepEqual(shape(result), c.result, what)
  }
}

function preparedPage() {
  const prepared = libraryPage()
  const { page, B, state } = prepared
  page.state = state
  // The callback ids listen sends, for delivering events by them.
  const mockedInvoke = page.win.__BRIDGE_INTERNALS__.invoke
  page.win.__BRIDGE_INTERNALS__.invoke = (cmd, args, options) => {
    if (cmd === 'plugin:event|listen') state.handlers.push(args.handler)
    return mockedInvoke(cmd, args, options)
  }
  return prepared
}

test('every library function sends its command with its argument keys and converts the answer', async () => {
  const { page, B, state } = preparedPage()
  await tick()
  // The notification bootstrap left the permission at "default"; a grant makes it readable without a call.
  state.expected = [['plugin:notification|request_permission', {}, 'granted']]
  state.sent = []
  await B.notification.requestPermission()
  await runCases(page, B, state)

  const coveredElsewhere = ['mocks.mockIPC', 'mocks.mockWindows', 'mocks.mockConvertFileSrc', 'mocks.clearMocks']
  const covered = new Set([...cases.flatMap((c) => c.fns), ...coveredElsewhere].map((name) => resolve(B, name)))
  const missing = [...allFunctions(B)].filter(([fn]) => !covered.has(fn)).map(([, name]) => name)
  assert.deepEqual(missing, [], 'functions without a case')
})

// The commands the services' rows declare, with their argument keys, read from the shipped permission
// surface: a map of "plugin:{service}|{command}" to a map of key to whether it is required.
function declaredArguments() {
  const text = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'app', 'policy', 'shipped_surface.txt'), 'utf8')
  const lines = text.split('\n')
  const declared = new Map()
  let command
  for (const line of lines.slice(lines.indexOf('arguments') + 1)) {
    if (line === '') continue
    if (!line.startsWith('  ')) declared.set((command = line), new Map())
    else {
      const key = /^ {2}([^?:]+)(\??):/.exec(line)
      declared.get(command).set(key[1], key[2] === '')
    }
  }
  return declared
}

// Calls the cases make on purpose to commands that no row declares: made-up services of the core module's
// cases, the tray, which this shell has no service for, and the channel list's name, which differs from its
// row's.
const undeclaredCommands = ['plugin:x|y', 'plugin:camera|check_permissions', 'plugin:camera|request_permissions', 'plugin:sensor|register_listener', 'plugin:sensor|registerListener', 'plugin:sensor|remove_listener', 'plugin:notification|listChannels']

test('every call of the cases sends the keys the row of its command declares: all it requires and no other', async () => {
  const { page, B, state } = preparedPage()
  await tick()
  state.expected = [['plugin:notification|request_permission', {}, 'granted']]
  await B.notification.requestPermission()
  sentCalls.length = 0
  await runCases(page, B, state)
  const declared = declaredArguments()
  const faults = []
  const undeclared = new Set()
  for (const [command, args] of sentCalls) {
    const keys = declared.get(command)
    if (!keys) {
      if (!command.startsWith('plugin:tray|')) undeclared.add(command)
      continue
    }
    const sent = Object.keys(args || {})
    for (const key of sent) if (!keys.has(key)) faults.push(`${command} sends ${key}, which its row does not declare`)
    for (const [key, required] of keys) if (required && !sent.includes(key)) faults.push(`${command} lacks ${key}, which its row requires`)
  }
  assert.deepEqual([...new Set(faults)], [])
  assert.deepEqual([...undeclared].sort(), [...undeclaredCommands].sort())
})

test('page code that patches built-ins after load changes nothing the library sends', async () => {
  const { page, B, state } = preparedPage()
  await tick()
  state.expected = [['plugin:notification|request_permission', {}, 'granted']]
  await B.notification.requestPermission()
  page.run(`
    'use strict'
    const broken = () => { throw new Error('patched built-in called') }
    const define = Object.defineProperty
    const patches = [
      [Array.prototype, ['map', 'forEach', 'push', 'slice', 'concat', 'filter', 'includes', 'indexOf', 'join', Symbol.iterator]],
      [Array, ['from', 'isArray', 'of']],
      [Object, ['assign', 'freeze', 'create', 'defineProperty', 'keys', 'entries', 'fromEntries', 'getOwnPropertyNames', 'getOwnPropertyDescriptor']],
      [String.prototype, ['replace', 'split', 'toLowerCase', 'slice']],
      // Not call: Node's Headers (unlike a browser's) calls forEach's callback through it.
      [Function.prototype, ['apply', 'bind']],
      [Reflect, ['apply', 'construct', 'deleteProperty']],
      [Promise, ['resolve', 'reject', 'all']],
      [Map.prototype, ['get', 'set', 'has', 'delete']],
      [Headers.prototype, ['forEach', 'entries', Symbol.iterator]],
      [globalThis, ['Headers', 'Uint8Array', 'Error']],
    ]
    const swallowed = ['label', 'value', 'rid', 'kind', 'id', 'items', 'handler', 'options', 'type', 'width', 'height', 'x', 'y', 'text', 'icon', 'menu', 'headers', 'paths', 'position', 'payload', 'event', 'target', 'get', 'set', '0', '1']
    for (let i = 0; i < patches.length; i++) {
      const owner = patches[i][0]
      const names = patches[i][1]
      for (let j = 0; j < names.length; j++) define(owner, names[j], { __proto__: null, value: broken, writable: true, configurable: true })
    }
    // Setters that swallow what a library would assign to a fresh object.
    for (let i = 0; i < swallowed.length; i++) define(Object.prototype, swallowed[i], { __proto__: null, set() {}, configurable: true })
  `)
  await runCases(page, B, state)
})

test('a channel passes messages on in index order and releases its callback after the end', async () => {
  const { page, B } = libraryPage()
  const received = []
  const channel = new B.core.Channel((message) => received.push(message))
  const internals = page.win.__BRIDGE_INTERNALS__
  const registered = () => internals.callbacks.has(channel.id)
  internals.runCallback(channel.id, { message: 'one', index: 1 })
  assert.deepEqual(received, [])
  internals.runCallback(channel.id, { message: 'zero', index: 0 })
  assert.deepEqual(received, ['zero', 'one'])
  assert.equal(registered(), true)
  internals.runCallback(channel.id, { end: true, index: 2 })
  assert.equal(registered(), false)

  // An end that overtakes the last message waits for it; a settable handler takes over.
  const late = new B.core.Channel()
  late.onmessage = (message) => received.push(message)
  internals.runCallback(late.id, { end: true, index: 1 })
  assert.equal(internals.callbacks.has(late.id), true)
  internals.runCallback(late.id, { message: 'last', index: 0 })
  assert.deepEqual(received, ['zero', 'one', 'last'])
  assert.equal(internals.callbacks.has(late.id), false)
})

test('__BRIDGE__ holds frozen modules without prototype; service members cannot be replaced', () => {
  const { page, B } = libraryPage()
  assert.deepEqual(Object.keys(B).sort(), ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview', 'webviewWindow', 'window'])
  for (const name of Object.getOwnPropertyNames(B)) {
    assert.equal(Object.isFrozen(B[name]), true, name)
    assert.equal(Object.getPrototypeOf(B[name]), null, name)
  }
  for (const member of serviceModuleNames()) {
    const descriptor = Object.getOwnPropertyDescriptor(B, member)
    assert.deepEqual([descriptor.writable, descriptor.enumerable, descriptor.configurable], [false, false, false], member)
    assert.equal(descriptor.value, page.win[`__BRIDGE_PLUGIN_${member.toUpperCase()}__`], member)
    assert.throws(() => page.run(`'use strict'; window.__BRIDGE__.${member} = {}`), { name: 'TypeError' })
  }
  assert.equal(page.win.__BRIDGE_IIFE__, B)
  page.run('window.__BRIDGE__ = 5')
  assert.equal(page.win.__BRIDGE__, 5)
})

test('service bundles define nothing when __BRIDGE__ is missing', () => {
  const page = makeWindow()
  page.run(source('presence'))
  for (const name of serviceModuleNames()) page.run(serviceModuleSource(name))
  assert.equal('__BRIDGE__' in page.win, false)
  assert.equal(page.win.__BRIDGE_PLUGIN_DIALOG__, undefined)
})

test('the notification module asks the native side only while the permission reads "default"', async () => {
  for (const [bootstrapAnswer, calls, result] of [[null, 1, true], [false, 0, false], [true, 0, true]]) {
    const page = makeWindow()
    page.run(source('presence'))
    page.run(librarySource())
    const B = page.win.__BRIDGE__
    const sent = []
    B.mocks.mockIPC((cmd) => {
      sent.push(cmd)
      return cmd === 'plugin:notification|is_permission_granted' && sent.length > 1 ? true : bootstrapAnswer
    })
    loadService(page, 'notification', {}, { __TEMPLATE_windows__: 'false' })
    page.run(serviceModuleSource('notification'))
    await tick()
    assert.equal(await B.notification.isPermissionGranted(), result, `bootstrap answer ${bootstrapAnswer}`)
    assert.equal(sent.length - 1, calls, `bootstrap answer ${bootstrapAnswer}`)
  }
})

test('mocks: events served in the page, window labels, file URLs, and clearing them', async () => {
  const page = makeWindow()
  page.run(librarySource())
  const B = page.win.__BRIDGE__
  const toHandler = []
  B.mocks.mockIPC((cmd, args) => toHandler.push([cmd, args]), { shouldMockEvents: true })
  const heard = []
  const unlisten = await B.event.listen('ping', (event) => heard.push(event.payload))
  await B.event.emit('ping', 1)
  await B.event.emit('other', 2)
  await unlisten()
  await B.event.emit('ping', 3)
  assert.deepEqual(heard, [1])
  assert.deepEqual(toHandler, [])
  assert.equal(await B.core.invoke('plugin:x|y', { a: 1 }), 1)
  assert.deepEqual(JSON.parse(JSON.stringify(toHandler)), [['plugin:x|y', { a: 1 }]])

  B.mocks.mockWindows('side')
  assert.equal(B.window.getCurrentWindow().label, 'side')
  assert.equal(B.webview.getCurrentWebview().label, 'side')
  B.mocks.mockConvertFileSrc('windows')
  assert.equal(B.core.convertFileSrc('/a b', 'x'), 'http://x.localhost/%2Fa%20b')
  B.mocks.mockConvertFileSrc('linux')
  assert.equal(B.core.convertFileSrc('/a'), 'asset://localhost/%2Fa')

  const internals = page.win.__BRIDGE_INTERNALS__
  const warned = page.record.warnings.length
  internals.runCallback(12345, null)
  assert.match(page.record.warnings[warned][0], /Couldn't find callback id 12345/)
  B.mocks.clearMocks()
  for (const name of ['invoke', 'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'convertFileSrc', 'metadata']) {
    assert.equal(name in internals, false, name)
  }
  assert.equal('unregisterListener' in page.win.__BRIDGE_EVENT_PLUGIN_INTERNALS__, false)
})

test('in a page of the shell the mocks cannot replace the bridge', () => {
  const page = makeWindow()
  page.run(source('ipc_shim'))
  page.run(source('presence'))
  page.run(fill(source('metadata'), {}, { window_label: '"main"', webview_label: '"main"' }))
  page.run(fill(source('init'), {}, { freeze_prototype: '', pattern: '', ipc_dispatcher: '', event_delivery: '', core: fill(source('core'), { os_name: 'linux', protocol_scheme: 'http' }) }))
  page.run(librarySource())
  const B = page.win.__BRIDGE__
  const invoke = page.win.__BRIDGE_INTERNALS__.invoke
  assert.throws(() => B.mocks.mockIPC(() => 1), { name: 'TypeError' })
  assert.throws(() => B.mocks.mockWindows('x'), { name: 'TypeError' })
  B.mocks.clearMocks()
  assert.equal(page.win.__BRIDGE_INTERNALS__.invoke, invoke)
})
