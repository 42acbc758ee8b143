'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { makeWindow, fill, source, loadBridge, sleep } = require('./harness')

test('once-callbacks remove themselves, others stay, and unknown ids only warn', () => {
  const page = loadBridge()
  const internals = page.win.__BRIDGE_INTERNALS__
  const seen = []
  const once = internals.transformCallback((data) => seen.push(['once', data]), true)
  const kept = internals.transformCallback((data) => seen.push(['kept', data]))
  assert.ok(once >= 0 && once < 2 ** 32 && Number.isInteger(once))
  internals.runCallback(once, 1)
  internals.runCallback(once, 2)
  internals.runCallback(kept, 3)
  internals.runCallback(kept, 4)
  assert.deepEqual(seen, [['once', 1], ['kept', 3], ['kept', 4]])
  assert.equal(internals.callbacks.has(once), false)
  assert.equal(page.record.warnings.length, 1)
  assert.match(page.record.warnings[0][0], new RegExp(`callback id ${once}\\b.*reloaded`))
  internals.unregisterCallback(kept)
  assert.equal(internals.callbacks.size, 0)
})

test('invoke settles through its own id pair and drops the other callback', async () => {
  const page = loadBridge()
  const internals = page.win.__BRIDGE_INTERNALS__
  const first = internals.invoke('plugin:a|one', { n: 1 })
  const second = internals.invoke('plugin:a|two')
  const [one, two] = page.record.fetches.map((f) => f.init.headers)
  assert.equal(page.record.fetches[1].init.body, '{}', 'the payload defaults to an empty object')
  assert.equal(internals.callbacks.size, 4)
  internals.runCallback(Number(two.get('Bridge-Error')), 'Command two not found')
  internals.runCallback(Number(one.get('Bridge-Callback')), 'done')
  assert.equal(await first, 'done')
  await assert.rejects(second, (e) => e === 'Command two not found')
  assert.equal(internals.callbacks.size, 0)
  internals.runCallback(Number(one.get('Bridge-Error')), 'late')
  assert.equal(page.record.warnings.length, 1)
})

test('ids are distinct draws from the random source the page had at load, not from later replacements', () => {
  const page = loadBridge()
  const internals = page.win.__BRIDGE_INTERNALS__
  page.run(`window.replacedDraws = 0
    window.crypto = { getRandomValues: (array) => { window.replacedDraws += 1; return array.fill(window.replacedDraws) } }
    Object.defineProperty(globalThis.Uint32Array.prototype, 'length', { get: () => 0 })`)
  // More ids than one batch of draws, from invoke and transformCallback alike.
  for (let i = 0; i < 50; i++) internals.invoke('plugin:a|b')
  const own = Array.from({ length: 100 }, () => internals.transformCallback(() => {}))
  const ids = [...page.record.fetches.flatMap((f) => [f.init.headers.get('Bridge-Callback'),
    f.init.headers.get('Bridge-Error')]).map(Number), ...own]
  assert.equal(new Set(ids).size, 200)
  assert.ok(ids.every((id) => Number.isInteger(id) && id >= 0 && id < 2 ** 32))
  assert.equal(internals.callbacks.size, 200)
  assert.equal(page.win.replacedDraws, 0)
})

// The core alone, before the dispatcher that defines `ipc` has loaded.
function coreWithoutDispatcher() {
  const page = makeWindow()
  page.run(source('presence'))
  page.run(`(function () { ${fill(source('core'), { os_name: 'linux', protocol_scheme: 'http' })} })()`)
  return page.win.__BRIDGE_INTERNALS__
}

test('calls made before the dispatcher exists are sent once each, in order', async () => {
  const internals = coreWithoutDispatcher()
  internals.invoke('plugin:a|first')
  internals.invoke('plugin:a|second')
  await sleep(60)
  const sent = []
  Object.defineProperty(internals, 'ipc', { value: (message) => sent.push(message.cmd) })
  internals.invoke('plugin:a|third')
  await sleep(120)
  assert.deepEqual(sent, ['plugin:a|first', 'plugin:a|second', 'plugin:a|third'])
})

test('queued calls go out on their own once the dispatcher appears, without a later call', async () => {
  const internals = coreWithoutDispatcher()
  internals.invoke('plugin:a|first')
  internals.invoke('plugin:a|second')
  const sent = []
  Object.defineProperty(internals, 'ipc', { value: (message) => sent.push(message.cmd) })
  assert.deepEqual(sent, [], 'nothing is sent before the queue is polled')
  // Only the queue's poll can send them now: no call follows. Bounded, so that a lost poll fails here.
  for (let waited = 0; sent.length < 2 && waited < 5000; waited += 10) await sleep(10)
  assert.deepEqual(sent, ['plugin:a|first', 'plugin:a|second'])
})

test('convertFileSrc percent-encodes the path behind the protocol host', () => {
  const page = loadBridge()
  const { convertFileSrc } = page.win.__BRIDGE_INTERNALS__
  assert.equal(convertFileSrc('plugin:a|b c', 'ipc'), 'ipc://localhost/plugin%3Aa%7Cb%20c')
  assert.equal(convertFileSrc('/x'), 'asset://localhost/%2Fx')
  const windows = loadBridge({ templates: { os_name: 'windows', protocol_scheme: 'https' } })
  assert.equal(windows.win.__BRIDGE_INTERNALS__.convertFileSrc('/x', 'ipc'), 'https://ipc.localhost/%2Fx')
})

test('event delivery runs the listed listeners that exist, with their ids', () => {
  const page = loadBridge()
  const internals = page.win.__BRIDGE_INTERNALS__
  const got = []
  const handler = internals.transformCallback((event) => got.push({ ...event }))
  page.run(`window.__internal_unstable_listeners_object_id__ = Object.create(null);
    window.__internal_unstable_listeners_object_id__['bridge://focus'] = { 3: { target: { kind: 'Any' }, handlerId: ${handler} } }`)
  page.win.__internal_unstable_listeners_function_id__({ event: 'bridge://focus', payload: null }, [2, 3])
  page.win.__internal_unstable_listeners_function_id__({ event: 'unknown', payload: null }, [3])
  assert.deepEqual(got, [{ event: 'bridge://focus', payload: null, id: 3 }])
})

test('the prototype-freeze option freezes Object.prototype', () => {
  const page = loadBridge({ freezePrototype: true })
  assert.equal(page.run('Object.isFrozen(Object.prototype)'), true)
  assert.equal(loadBridge().run('Object.isFrozen(Object.prototype)'), false)
})
