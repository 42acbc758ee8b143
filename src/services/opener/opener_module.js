// The `opener` module of the page library: addresses and files handed to their applications.
if ('__BRIDGE__' in window) {
  var __BRIDGE_PLUGIN_OPENER__ = (function () {
    'use strict'
    const apply = Reflect.apply
    const promiseThen = Promise.prototype.then
    const isArray = Array.isArray
    const invoke = (cmd, args) => window.__BRIDGE_INTERNALS__.invoke(cmd, args)
    const nothing = () => undefined
    const withoutAnswer = (promise) => apply(promiseThen, promise, [nothing])

    return Object.freeze(
      Object.assign(Object.create(null), {
        openUrl: (url, program) => withoutAnswer(invoke('plugin:opener|open_url', { url, with: program })),
        openPath: (path, program) => withoutAnswer(invoke('plugin:opener|open_path', { path, with: program })),
        revealItemInDir: (paths) => invoke('plugin:opener|reveal_item_in_dir', { paths: isArray(paths) ? paths : [paths] }),
      })
    )
  })()
  Object.defineProperty(window.__BRIDGE__, 'opener', { value: __BRIDGE_PLUGIN_OPENER__ })
}
