'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { pageWithInvoke, loadService, tick } = require('../../ipc/scripts/node_tests/harness')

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
