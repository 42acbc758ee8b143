// Marks the page as running inside the shell and creates the internals object the other scripts fill.
Object.defineProperty(window, 'isBridge', { value: true })
if (!('__BRIDGE_INTERNALS__' in window)) {
  Object.defineProperty(window, '__BRIDGE_INTERNALS__', { value: { plugins: {} } })
}
