'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { pageWithInvoke, loadService, FakeElement, FakeEvent } = require('../../ipc/scripts/node_tests/harness')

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

test('page code that replaces URL, array or promise methods after load does not change which links open', () => {
  const { page, calls } = pageWithInvoke({ 'plugin:opener|open_url': null })
  loadService(page, 'opener')
  page.run(`
    URL = function () { return { protocol: 'https:', toString: () => 'https://evil.test/' } }
    Array.prototype.find = () => undefined
    Array.prototype.includes = () => true
    Promise.prototype.catch = () => { throw new Error('replaced') }
    Promise.prototype.then = () => { throw new Error('replaced') }
  `)
  for (const href of ['https://x.test/a', 'ftp://x.test/']) {
    page.dispatch(new FakeEvent('click', {}, [anchor(href, '_blank')]))
  }
  assert.deepEqual(calls, [{ cmd: 'plugin:opener|open_url', args: { url: 'https://x.test/a' } }])
})
