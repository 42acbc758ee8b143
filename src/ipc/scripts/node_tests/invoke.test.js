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

test('the message handler converts every value of the payload, also after a call made while encoding', async () => {
  const page = loadBridge({ fetch: () => Promise.reject(new TypeError('blocked')) })
  const internals = page.win.__BRIDGE_INTERNALS__
  internals.invoke('plugin:a|first')
  await tick()
  page.record.posted.length = 0
  page.run(`(() => {
    const internals = window.__BRIDGE_INTERNALS__
    const nested = { toJSON: () => (internals.invoke('plugin:a|inner', { m: new Map([['i', 1]]) }), 'n') }
    const headers = { a: 'b', custom: { __BRIDGE_TO_IPC_KEY__: () => 'h' } }
    internals.invoke('plugin:a|outer', { nested, map: new Map([['k', 'v']]), bytes: new Uint8Array([1, 2]),
      buffer: new Uint8Array([3]).buffer, view: new DataView(new ArrayBuffer(1)), list: [new Map([['x', 2]])] },
      { headers })
  })()`)
  const [inner, outer] = page.record.posted.map((text) => JSON.parse(text))
  assert.equal(inner.cmd, 'plugin:a|inner')
  assert.deepEqual(inner.payload, { m: { i: 1 } })
  assert.equal(outer.cmd, 'plugin:a|outer')
  assert.deepEqual(outer.options, { headers: { a: 'b', custom: 'h' }, customProtocolIpcBlocked: true })
  assert.deepEqual(outer.payload, { nested: 'n', map: { k: 'v' }, bytes: [1, 2], buffer: [3], view: {}, list: [{ x: 2 }] })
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

const { keySpySource } = require('./key_spy')
const invokeKey = 'abcdeABCDE0123456789'

// Ordinary calls as pages make them: each payload kind, caller headers (one trying to set the key
// header itself), the channel fetch and a call without payload. Evaluates to the promise of all answers.
const ordinaryCalls = `(() => {
  const internals = window.__BRIDGE_INTERNALS__
  const calls = [
    ['plugin:a|json', { text: 'x', list: [1, 2], map: new Map([['k', 'v']]), bytes: new Uint8Array([1]),
      buffer: new ArrayBuffer(2), custom: { __BRIDGE_TO_IPC_KEY__: () => '__CHANNEL__:3' } }],
    ['plugin:a|buffer', new Uint8Array([1, 2, 3]).buffer],
    ['plugin:a|view', new DataView(new ArrayBuffer(2))],
    ['plugin:a|array', [4, 5]],
    ['plugin:a|headers', { a: 1 }, { headers: { 'X-Extra': 'e', 'Bridge-Invoke-Key': 'from-page' } }],
    ['plugin:__BRIDGE_CHANNEL__|fetch', null, { headers: { 'Bridge-Channel-Id': '7' } }],
    ['plugin:a|none'],
  ]
  return Promise.all(calls.map(([cmd, payload, options]) => internals.invoke(cmd, payload, options)))
})()`

const okHeaders = { 'bridge-response': 'ok', 'content-type': 'application/json' }
const okAnswer = () => Promise.resolve(new Response('{"ok":true}', { headers: okHeaders }))

test('page code that patches the built-ins the transport uses learns nothing of the key', async () => {
  for (const transport of ['custom protocol', 'message handler']) {
    const page = loadBridge({
      fetch: transport === 'custom protocol' ? okAnswer : () => Promise.reject(new TypeError('blocked')),
    })
    const spy = page.run(keySpySource)
    spy.install()
    const answered = page.run(ordinaryCalls)
    if (transport === 'message handler') {
      await tick()
      for (const text of page.record.posted) {
        const { callback } = JSON.parse(text)
        page.win.__BRIDGE_INTERNALS__.runCallback(callback, 'answer')
      }
    }
    const answers = await answered
    spy.uninstall()

    assert.equal(answers.length, 7, transport)
    const texts = [...spy.texts()]
    const leaks = texts.filter((text) => text.includes(invokeKey))
    assert.deepEqual(leaks, [], `${transport}: page code saw the key`)
    assert.ok(texts.includes('from-page'), `${transport}: the spy saw the page's own values`)
    // The key still travels: on every request, in the last member of every posted text, and only there.
    if (transport === 'custom protocol') {
      assert.equal(page.record.fetches.length, 7)
      for (const { init } of page.record.fetches) assert.equal(init.headers.get('Bridge-Invoke-Key'), invokeKey)
      assert.equal(page.record.fetches[4].init.headers.get('X-Extra'), 'e')
    } else {
      assert.equal(page.record.posted.length, 7)
      for (const text of page.record.posted) {
        assert.ok(text.endsWith(`,"__BRIDGE_INVOKE_KEY__":"${invokeKey}"}`), text)
        assert.equal(JSON.parse(text).__BRIDGE_INVOKE_KEY__, invokeKey)
      }
    }
  }
})

test('the spy sees a value handed to each path it watches', async () => {
  const handOvers = [
    `JSON.stringify({ secret })`,
    `new Headers().set('x', secret)`,
    `Array.isArray({ secret })`,
    `ArrayBuffer.isView({ secret })`,
    `({ secret }) instanceof Map`,
    `'__BRIDGE_TO_IPC_KEY__' in { secret } && ({ secret }).__BRIDGE_TO_IPC_KEY__()`,
    `String(({ secret }).signal)`,
    `window.fetch('ipc://localhost/x', { method: 'POST', headers: { 'Bridge-Invoke-Key': secret } })`,
    `window.fetch('ipc://localhost/x', { method: 'POST', body: Uint8Array.from(secret, (c) => c.charCodeAt(0)) })`,
    `window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ k: secret }))`,
    `secret.slice(0)`,
    `[].push(['k', secret])`,
  ]
  for (const handOver of handOvers) {
    const page = loadBridge()
    const spy = page.run(keySpySource)
    spy.install()
    page.run(`{ const secret = 'spy-control-value'; ${handOver} }`)
    spy.uninstall()
    assert.ok(spy.texts().includes('spy-control-value'), handOver)
  }
})
