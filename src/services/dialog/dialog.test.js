'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { pageWithInvoke, loadService } = require('../../ipc/scripts/node_tests/harness')

test('alert sends the message and returns at once', () => {
  const { page, calls } = pageWithInvoke({ 'plugin:dialog|message': 'Ok' })
  loadService(page, 'dialog')
  assert.equal(page.win.alert('hello'), undefined)
  assert.throws(() => page.win.alert())
  assert.deepEqual(calls, [{ cmd: 'plugin:dialog|message', args: { message: 'hello' } }])
})

test('confirm asks with Ok and Cancel and resolves true only for "Ok"', async () => {
  const answers = [['Ok', true], ['Cancel', false], ['Yes', false], ['No', false], ['ok', false], ['', false]]
  for (const [answer, confirmed] of answers) {
    const { page, calls } = pageWithInvoke({ 'plugin:dialog|message': answer })
    loadService(page, 'dialog')
    assert.equal(await page.win.confirm(5), confirmed, `answer ${JSON.stringify(answer)}`)
    assert.deepEqual(calls, [{ cmd: 'plugin:dialog|message', args: { message: '5', buttons: 'OkCancel' } }])
  }
  const refused = pageWithInvoke({})
  loadService(refused.page, 'dialog')
  await assert.rejects(refused.page.win.confirm('x'), (e) => e === 'Command not allowed by ACL')
})
