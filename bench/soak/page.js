'use strict';
// The soak's workspace page. On each load it listens for "soak-tick" events, reports the load with an id of
// its own (the visit), and then asks the harness for work orders (/work?visit=ID, answered when the harness
// has one) until an order tells it to reload or to navigate. An order names how many mixed page calls,
// notifications and channel messages (with their sizes) to make; the page makes them, checks every answer,
// and reports the counts before it asks again.
const { page } = require('../../tests/e2e/lib/workspace');

const script = `
  const internals = window.__BRIDGE_INTERNALS__;
  const { Channel, invoke } = window.__BRIDGE__.core;
  const visit = Date.now().toString(36) + Math.random().toString(36).slice(2);
  let deliveries = 0;

  // The mixed calls, in turn: [command, arguments of call i, whether answer v of call i is right].
  const kinds = [
    ['plugin:notification|is_permission_granted', () => ({}), (v) => v === true],
    ['plugin:app|version', () => ({}), (v) => v === '1.4.0'],
    ['plugin:app|name', () => ({}), (v) => v === 'Halvex'],
    ['plugin:window|title', () => ({ label: 'main' }), (v) => typeof v === 'string'],
    ['plugin:window|inner_size', () => ({ label: 'main' }), (v) => v !== null && v.width > 0 && v.height > 0],
    ['plugin:window|is_visible', () => ({ label: 'main' }), (v) => v === true],
    ['plugin:path|join', (i) => ({ paths: ['soak', String(i)] }), (v, i) => v === 'soak/' + i],
    ['plugin:path|basename', (i) => ({ path: '/soak/' + i + '.txt' }), (v, i) => v === i + '.txt'],
    ['plugin:event|emit', (i) => ({ event: 'soak-tick', payload: i }), (v) => v === null],
    // A listener added and removed again: two calls.
    ['listen-unlisten', null, null],
  ];
  const kConcurrency = 16;
  // The calls of this load still waiting for their answer, by command: reported when an order is stuck.
  const outstanding = new Map();
  function call(command, args) {
    outstanding.set(command, (outstanding.get(command) || 0) + 1);
    const settled = () => outstanding.set(command, outstanding.get(command) - 1);
    return internals.invoke(command, args).finally(settled);
  }

  async function listenUnlisten(i) {
    const handler = internals.transformCallback(() => {});
    const id = await call('plugin:event|listen', { event: 'soak-other', target: { kind: 'Any' }, handler });
    if (typeof id !== 'number') throw new Error('listen answered ' + JSON.stringify(id));
    const removed = await call('plugin:event|unlisten', { event: 'soak-other', eventId: id });
    if (removed !== null) throw new Error('unlisten answered ' + JSON.stringify(removed));
  }

  // Makes exactly count calls, kConcurrency at a time: call i is of kind i modulo the kinds (a pair takes
  // slots i and i + 1; at the end of an order, where one slot is left, the first kind takes its place).
  async function mixedCalls(first, count, result) {
    let next = 0;
    const worker = async () => {
      while (next < count) {
        const i = first + next;
        let kind = kinds[i % kinds.length];
        if (kind[0] === 'listen-unlisten' && next + 2 > count) kind = kinds[0];
        next += kind[0] === 'listen-unlisten' ? 2 : 1;
        const [command, args, right] = kind;
        try {
          if (command === 'listen-unlisten') {
            result.calls += 2;
            await listenUnlisten(i);
            result.answered += 2;
          } else {
            result.calls += 1;
            if (command === 'plugin:event|emit') result.emits += 1;
            const value = await call(command, args(i));
            result.answered += 1;
            if (!right(value, i) && result.wrong.length < 5) result.wrong.push({ command, value });
          }
        } catch (error) {
          result.answered += command === 'listen-unlisten' ? 2 : 1;
          if (result.wrong.length < 5) result.wrong.push({ command, error: String(error) });
        }
      }
    };
    await Promise.all(Array.from({ length: kConcurrency }, worker));
  }

  async function notifications(first, count, result) {
    let next = 0;
    const worker = async () => {
      while (next < count) {
        const i = first + next++;
        try {
          const value = await call('plugin:notification|notify',
            { options: { title: 'Soak ' + i, body: 'Notification ' + i + ' of the soak' } });
          result.notified += value === null ? 1 : 0;
          if (value !== null && result.wrong.length < 5) result.wrong.push({ command: 'notify', value });
        } catch (error) {
          if (result.wrong.length < 5) result.wrong.push({ command: 'notify', error: String(error) });
        }
      }
    };
    await Promise.all(Array.from({ length: 4 }, worker));
  }

  // One message per size; byte i of a message of n bytes is (n + i) modulo 256.
  async function messages(sizes, result) {
    for (const size of sizes) {
      let arrived;
      const got = new Promise((resolve) => (arrived = resolve));
      const channel = new Channel((message) => arrived(message));
      try {
        outstanding.set('plugin:soak|stream', 1);
        await invoke('plugin:soak|stream', { size, onEvent: channel });
        outstanding.set('plugin:soak|stream', 0);
        const message = await Promise.race([got, new Promise((r) => setTimeout(() => r(null), 60000))]);
        const view = message instanceof ArrayBuffer ? new Uint8Array(message) : Uint8Array.from(message || []);
        const right = message !== null && view.length === size &&
          [0, size >> 1, size - 1].every((i) => view[i] === ((size + i) & 255));
        if (right) {
          result.streamed += 1;
          result.streamedBytes += size;
        } else if (result.wrong.length < 5) {
          result.wrong.push({ command: 'stream', size, length: message === null ? null : view.length });
        }
      } catch (error) {
        if (result.wrong.length < 5) result.wrong.push({ command: 'stream', size, error: String(error) });
      }
    }
  }

  async function work(order) {
    const result = { event: 'done', id: order.id, visit, calls: 0, answered: 0, emits: 0, notified: 0, streamed: 0,
                     streamedBytes: 0, wrong: [] };
    const before = deliveries;
    const watchdog = setInterval(() => report({ event: 'stuck', id: order.id, visit, result,
      outstanding: Object.fromEntries([...outstanding].filter(([, n]) => n > 0)) }), 20000);
    await Promise.all([
      mixedCalls(order.firstCall, order.calls, result),
      notifications(order.firstNotification, order.notifications, result),
      messages(order.sizes, result),
    ]);
    // Every emission comes back to this page's listener; wait for the last, or give up after a minute.
    const started = performance.now();
    while (deliveries - before < result.emits && performance.now() - started < 60000) {
      await new Promise((r) => setTimeout(r, 5));
    }
    result.deliveries = deliveries - before;
    clearInterval(watchdog);
    await report(result);
  }

  (async () => {
    const handler = internals.transformCallback(() => { deliveries += 1; });
    await internals.invoke('plugin:event|listen', { event: 'soak-tick', target: { kind: 'Any' }, handler });
    await report({ event: 'load', visit });
    for (;;) {
      const response = await fetch('/work?visit=' + visit, { cache: 'no-store' });
      const order = await response.json();
      await work(order);
      if (order.then === 'reload') return location.reload();
      if (order.then === 'navigate') return (location.href = '/app?after=' + order.id);
    }
  })().catch((error) => report({ event: 'page-error', visit, error: String(error) }));
`;

module.exports = { soakPage: () => page('Soak', '<p>Soak</p>', script) };
