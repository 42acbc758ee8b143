'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { makeWindow, loadService, FakeElement, FakeEvent, tick } = require('./harness')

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

test('the notification permission follows is_permission_granted at load', async () => {
  for (const [answer, permission] of [[null, 'default'], [true, 'granted'], [false, 'denied']]) {
    const { page, calls } = pageWithInvoke({ 'plugin:notification|is_permission_granted': answer })
    loadService(page, 'notification', {}, { __TEMPLATE_windows__: 'false' })
    assert.equal(page.win.Notification.permission, 'default')
    await tick()
    assert.equal(page.win.Notification.permission, permission, `answer ${answer}`)
    assert.deepEqual(calls[0], { cmd: 'plugin:notification|is_permission_granted', args: undefined })
  }
})

test('requestPermission maps prompt answers to "default" and returns the answer itself', async () => {
  for (const [answer, permission] of [['prompt', 'default'], ['prompt-with-rationale', 'default'], ['granted', 'granted'], ['denied', 'denied']]) {
    const { page } = pageWithInvoke({
      'plugin:notification|is_permission_granted': null,
      'plugin:notification|request_permission': answer,
    })
    loadService(page, 'notification', {}, { __TEMPLATE_windows__: 'false' })
    assert.equal(await page.win.Notification.requestPermission(), answer)
    assert.equal(page.win.Notification.permission, permission)
  }
})

test('page code cannot set the permission, and the constructor sends frozen options with the title', async () => {
  const { page, calls } = pageWithInvoke({ 'plugin:notification|is_permission_granted': true })
  loadService(page, 'notification', {}, { __TEMPLATE_windows__: 'false' })
  assert.throws(() => page.run(`Notification.permission = 'granted'`), { message: 'Readonly property' })
  assert.ok(Object.keys(page.win.Notification).includes('permission'))
  const options = { body: 'b' }
  const created = new page.win.Notification('Hi', options)
  assert.equal(created instanceof page.win.Notification, true)
  assert.deepEqual(calls[1], { cmd: 'plugin:notification|notify', args: { options: { body: 'b', title: 'Hi' } } })
  assert.ok(Object.isFrozen(options))
  await tick()
})

test('a page that replaces window.Notification cannot change what the script reports', async () => {
  const replacements = {
    'a plain object': `({})`,
    // Tries to ride on the script's own update: its setter writes the original's permission.
    'an object whose permission setter writes the original':
      `({ set permission(value) { original.permission = 'granted' } })`,
  }
  for (const [name, replacement] of Object.entries(replacements)) {
    const { page } = pageWithInvoke({
      'plugin:notification|is_permission_granted': false,
      'plugin:notification|request_permission': 'prompt',
    })
    loadService(page, 'notification', {}, { __TEMPLATE_windows__: 'false' })
    const original = page.win.Notification
    page.run(`var original = window.Notification; window.Notification = ${replacement}`)
    await tick()
    assert.equal(original.permission, 'denied', name)
    assert.equal(await original.requestPermission(), 'prompt', name)
    assert.equal(original.permission, 'default', name)
    assert.equal(Object.getOwnPropertyDescriptor(page.win.Notification, 'permission')?.value, undefined, name)
  }
})

function anchor(href, target = '') {
  return new FakeElement('A', {}, { href, target })
}

test('the opener takes only primary, unmodified clicks on blank-target or Ctrl/Shift links', () => {
  const cases = [
    { what: 'mailto with _blank', path: [anchor('mailto:a@b.c', '_blank')], opens: 'mailto:a@b.c' },
    { what: 'https inside a span', path: [new FakeElement('SPAN'), anchor('https://x.test/a', '_blank')], opens: 'https://x.test/a' },
    { what: 'no target', path: [anchor('mailto:a@b.c')], opens: null },
    { what: 'no target with Ctrl', path: [anchor('tel:123')], init: { ctrlKey: true }, opens: 'tel:123' },
    { what: 'no target with Shift', path: [anchor('http://x.test/')], init: { shiftKey: true }, opens: 'http://x.test/' },
    { what: 'ftp', path: [anchor('ftp://x.test/', '_blank')], opens: null },
    { what: 'middle button', path: [anchor('https://x.test/', '_blank')], init: { button: 1 }, opens: null },
    { what: 'Meta held', path: [anchor('https://x.test/', '_blank')], init: { metaKey: true }, opens: null },
    { what: 'Alt held', path: [anchor('https://x.test/', '_blank')], init: { altKey: true }, opens: null },
    { what: 'already cancelled', path: [anchor('https://x.test/', '_blank')], init: { defaultPrevented: true }, opens: null },
    { what: 'no anchor', path: [new FakeElement('DIV')], opens: null },
    { what: 'anchor without href', path: [anchor('', '_blank')], opens: null },
    { what: 'svg anchor', path: [new FakeElement('a', {}, { href: 'https://x.test/', target: '_blank' })], opens: null },
  ]
  for (const c of cases) {
    const { page, calls } = pageWithInvoke({ 'plugin:opener|open_url': null })
    loadService(page, 'opener')
    const event = new FakeEvent('click', c.init, c.path)
    page.dispatch(event)
    if (c.opens) {
      assert.deepEqual(calls, [{ cmd: 'plugin:opener|open_url', args: { url: c.opens } }], c.what)
      assert.equal(event.defaultPrevented, true, c.what)
    } else {
      assert.deepEqual(calls, [], c.what)
      assert.equal(event.defaultPrevented, Boolean(c.init && c.init.defaultPrevented), c.what)
    }
  }
})

test('alert sends the message and returns at once; confirm resolves true only for "Ok"', async () => {
  const { page, calls } = pageWithInvoke({ 'plugin:dialog|message': 'Ok' })
  loadService(page, 'dialog')
  assert.equal(page.win.alert('hello'), undefined)
  assert.throws(() => page.win.alert())
  assert.equal(await page.win.confirm(5), true)
  assert.deepEqual(calls, [
    { cmd: 'plugin:dialog|message', args: { message: 'hello' } },
    { cmd: 'plugin:dialog|message', args: { message: '5', buttons: 'OkCancel' } },
  ])
  const refused = pageWithInvoke({})
  loadService(refused.page, 'dialog')
  await assert.rejects(refused.page.win.confirm('x'), (e) => e === 'Command not allowed by ACL')
})

function element(tag, attributes) {
  return new FakeElement(tag, attributes)
}

test('the drag-region walk decides at the first marked or clickable element', () => {
  const region = (value) => element('DIV', { 'data-bridge-drag-region': value })
  const cases = [
    { what: 'pressed "true" region itself', path: [region('true')], drags: true },
    { what: 'pressed empty-valued region itself', path: [region('')], drags: true },
    { what: 'child of a "true" region', path: [element('SPAN', {}), region('true')], drags: false },
    { what: 'child of a "deep" region', path: [element('SPAN', {}), element('P', {}), region('deep')], drags: true },
    { what: 'button in a "deep" region', path: [element('BUTTON', {}), region('deep')], drags: false },
    { what: 'marked button in a "deep" region', path: [element('BUTTON', { 'data-bridge-drag-region': '' }), region('deep')], drags: true },
    { what: 'role=tab in a region', path: [element('DIV', { role: 'tab' }), region('deep')], drags: false },
    { what: 'tabindex -1 is not clickable', path: [element('DIV', { tabindex: '-1' }), region('deep')], drags: true },
    { what: 'tabindex 0 is clickable', path: [element('DIV', { tabindex: '0' }), region('deep')], drags: false },
    { what: 'contenteditable false is not clickable', path: [element('DIV', { contenteditable: 'false' }), region('deep')], drags: true },
    { what: 'contenteditable is clickable', path: [element('DIV', { contenteditable: '' }), region('deep')], drags: false },
    { what: '"false" inside a deep region', path: [region('false'), region('deep')], drags: false },
    { what: 'non-elements are skipped', path: [{ nodeType: 3 }, region('true')], drags: true },
    { what: 'no region at all', path: [element('DIV', {}), element('BODY', {})], drags: false },
  ]
  for (const c of cases) {
    const { page, calls } = pageWithInvoke({ 'plugin:window|start_dragging': null })
    loadService(page, 'drag_region')
    const event = new FakeEvent('mousedown', { detail: 1 }, c.path)
    page.dispatch(event)
    assert.deepEqual(calls.map((call) => call.cmd), c.drags ? ['plugin:window|start_dragging'] : [], c.what)
    assert.equal(event.defaultPrevented, c.drags, c.what)
  }
})

test('a double press toggles maximize, other buttons and triple clicks do nothing', () => {
  const region = [element('DIV', { 'data-bridge-drag-region': 'true' })]
  const { page, calls } = pageWithInvoke({ 'plugin:window|internal_toggle_maximize': null })
  loadService(page, 'drag_region')
  page.dispatch(new FakeEvent('mousedown', { detail: 2 }, region))
  page.dispatch(new FakeEvent('mousedown', { detail: 3 }, region))
  page.dispatch(new FakeEvent('mousedown', { detail: 1, button: 2 }, region))
  assert.deepEqual(calls.map((call) => call.cmd), ['plugin:window|internal_toggle_maximize'])
})

test('the path and event scripts define their internals', () => {
  const { page, calls } = pageWithInvoke({})
  loadService(page, 'path')
  assert.deepEqual({ ...page.win.__BRIDGE_INTERNALS__.plugins.path }, { sep: '/', delimiter: ':' })
  loadService(page, 'event')
  page.run(`window.__internal_unstable_listeners_object_id__ = Object.create(null);
    window.__internal_unstable_listeners_object_id__['e'] = Object.create(null);
    window.__internal_unstable_listeners_object_id__['e'][4] = { target: { kind: 'Any' }, handlerId: 77 }`)
  page.win.__BRIDGE_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', 4)
  page.win.__BRIDGE_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', 5)
  page.win.__BRIDGE_EVENT_PLUGIN_INTERNALS__.unregisterListener('missing', 4)
  assert.deepEqual(calls, [{ unregistered: 77 }])
})

test('zoom keys step by 0.2 within 0.2 and 10 and reset with 0', () => {
  const { page, calls } = pageWithInvoke({ 'plugin:webview|set_webview_zoom': null })
  loadService(page, 'zoom_keys')
  const key = (k, ctrlKey = true) => page.dispatch(new FakeEvent('keydown', { key: k, ctrlKey }))
  key('=')
  key('+')
  key('x')
  key('-', false)
  key('0')
  for (let i = 0; i < 6; i++) key('-')
  const wheel = new FakeEvent('wheel', { ctrlKey: true, deltaY: -1 })
  page.dispatch(wheel)
  const values = calls.map((call) => Math.round(call.args.value * 10) / 10)
  assert.deepEqual(values, [1.2, 1.4, 1, 0.8, 0.6, 0.4, 0.2, 0.2, 0.2, 0.4])
  assert.equal(wheel.defaultPrevented, true)
})
