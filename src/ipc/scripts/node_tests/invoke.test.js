'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { loadBridge, tick } = require('./harness')

function response(status, headers, body) {
  return new Response(body, { status, headers })
}

test('the encoder sends JSON through the replacer and raw data as octet-stream', () => {
  const page = loadBridge()
  const internals = page.win.__BRIDGE_INTERNALS__
  const payload = page.run(`({
    map: new Map([['a', 1]]),
    bytes: new Uint8Array([1, 2]),
    buffer: new Uint8Array([3]).buffer,
    custom: { __BRIDGE_TO_IPC_KEY__: () => '__CHANNEL__:7' },
    plain: [1, 'x'],
  })`)
  internals.postMessage({ cmd: 'plugin:x|y', callback: 1, error: 2, payload, options: { headers: { 'X-Extra': 'e' } } })
  const [json] = page.record.fetches
  assert.equal(json.url, 'ipc://localhost/plugin%3Ax%7Cy')
  assert.equal(json.init.method, 'POST')
  assert.deepEqual(JSON.parse(json.init.body), {
    map: { a: 1 },
    bytes: [1, 2],
    buffer: [3],
    custom: '__CHANNEL__:7',
    plain: [1, 'x'],
  })
  const headers = json.init.headers
  assert.equal(headers.get('Content-Type'), 'application/json')
  assert.equal(headers.get('Bridge-Callback'), '1')
  assert.equal(headers.get('Bridge-Error'), '2')
  assert.equal(headers.get('Bridge-Invoke-Key'), 'abcdeABCDE0123456789')
  assert.equal(headers.get('X-Extra'), 'e')

  internals.postMessage({ cmd: 'c', callback: 1, error: 2, payload: new Uint8Array([9, 8]).buffer })
  internals.postMessage({ cmd: 'c', callback: 1, error: 2, payload: [7, 6] })
  const [, buffer, array] = page.record.fetches
  assert.equal(buffer.init.headers.get('Content-Type'), 'application/octet-stream')
  assert.deepEqual([...new Uint8Array(buffer.init.body)], [9, 8])
  assert.deepEqual([...array.init.body], [7, 6], 'an array goes as its byte values, not as its text')
})

test('a response settles the result id on "ok" and the error id otherwise, by content type', async () => {
  const answers = [
    response(200, { 'bridge-response': 'ok', 'content-type': 'application/json' }, '{"v":1}'),
    response(500, { 'content-type': 'text/plain' }, 'missing Origin header'),
    response(200, { 'bridge-response': 'ok', 'content-type': 'application/octet-stream' }, new Uint8Array([5])),
  ]
  const page = loadBridge({ fetch: () => Promise.resolve(answers.shift()) })
  const internals = page.win.__BRIDGE_INTERNALS__
  const ok = internals.invoke('plugin:a|b')
  const failed = internals.invoke('plugin:a|b')
  const raw = internals.invoke('plugin:a|b')
  assert.deepEqual(JSON.parse(JSON.stringify(await ok)), { v: 1 })
  await assert.rejects(failed, (error) => error === 'missing Origin header')
  assert.deepEqual([...new Uint8Array(await raw)], [5])
})

test('a failed request warns once, falls back to the message handler and stays there', async () => {
  let fetches = 0
  const page = loadBridge({
    fetch: () => {
      fetches += 1
      return Promise.reject(new TypeError('blocked by CSP'))
    },
  })
  const internals = page.win.__BRIDGE_INTERNALS__
  internals.postMessage({ cmd: 'plugin:a|b', callback: 1, error: 2, payload: new Uint8Array([1, 2]).buffer })
  await tick()
  assert.equal(page.record.warnings.length, 1)
  assert.equal(page.record.warnings[0][0], 'IPC custom protocol failed, Bridge will now use the postMessage interface instead')
  internals.postMessage({ cmd: 'plugin:a|c', callback: 3, error: 4, payload: { x: 1 }, options: { headers: { h: 'v' } } })
  assert.equal(fetches, 1)
  assert.deepEqual(page.record.posted.map((text) => JSON.parse(text)), [
    {
      cmd: 'plugin:a|b',
      callback: 1,
      error: 2,
      options: { customProtocolIpcBlocked: true },
      payload: [1, 2],
      __BRIDGE_INVOKE_KEY__: 'abcdeABCDE0123456789',
    },
    {
      cmd: 'plugin:a|c',
      callback: 3,
      error: 4,
      options: { headers: { h: 'v' }, customProtocolIpcBlocked: true },
      payload: { x: 1 },
      __BRIDGE_INVOKE_KEY__: 'abcdeABCDE0123456789',
    },
  ])
})

test('on android only the channel fetch uses the custom protocol', () => {
  const page = loadBridge({ templates: { os_name: 'android' } })
  const internals = page.win.__BRIDGE_INTERNALS__
  internals.postMessage({ cmd: 'plugin:a|b', callback: 1, error: 2, payload: {} })
  internals.postMessage({ cmd: 'plugin:__BRIDGE_CHANNEL__|fetch', callback: 1, error: 2, payload: null })
  assert.equal(page.record.posted.length, 1)
  assert.equal(page.record.fetches.length, 1)
  assert.equal(page.record.fetches[0].url, 'http://ipc.localhost/plugin%3A__BRIDGE_CHANNEL__%7Cfetch')
})

test('the globals cannot be replaced by page code', () => {
  const page = loadBridge()
  const internals = page.win.__BRIDGE_INTERNALS__
  page.run(`window.isBridge = false; window.__BRIDGE_INTERNALS__ = {}; window.__BRIDGE_INTERNALS__.invoke = null`)
  assert.equal(page.win.isBridge, true)
  assert.equal(page.win.__BRIDGE_INTERNALS__, internals)
  assert.equal(typeof internals.invoke, 'function')
  assert.equal(internals.metadata.currentWindow.label, 'main')
  assert.equal(internals.metadata.currentWebview.label, 'main')
  assert.ok(Object.isFrozen(internals.__BRIDGE_PATTERN__))
  assert.equal(internals.__BRIDGE_PATTERN__.pattern, 'brownfield')
  assert.ok(Object.isFrozen(internals.ipc))
})
