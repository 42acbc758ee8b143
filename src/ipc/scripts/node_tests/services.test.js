'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { pageWithInvoke, loadService, FakeElement, FakeEvent } = require('./harness')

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
