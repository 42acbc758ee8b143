// The `dialog` module of the page library: message boxes and file dialogs. Like every module of the
// library it takes the built-ins it calls at load.
if ('__BRIDGE__' in window) {
  var __BRIDGE_PLUGIN_DIALOG__ = (function () {
    'use strict'
    const apply = Reflect.apply
    const promiseThen = Promise.prototype.then
    const freeze = Object.freeze
    const create = Object.create
    const assign = Object.assign
    const invoke = (cmd, args) => window.__BRIDGE_INTERNALS__.invoke(cmd, args)
    const then = (promise, onFulfilled) => apply(promiseThen, promise, [onFulfilled])
    const has = (object, key) => object[key] !== undefined && object[key] !== null

    // A string is a preset; label objects become the custom forms; nothing stays absent.
    function buttonsOf(buttons) {
      if (buttons === null || buttons === undefined || typeof buttons !== 'object') return buttons
      if (has(buttons, 'ok') && has(buttons, 'cancel')) return { OkCancelCustom: [buttons.ok, buttons.cancel] }
      if (has(buttons, 'yes') && has(buttons, 'no') && has(buttons, 'cancel')) return { YesNoCancelCustom: [buttons.yes, buttons.no, buttons.cancel] }
      if (has(buttons, 'ok')) return { OkCustom: buttons.ok }
      return buttons
    }

    const optionsOf = (options) => (typeof options === 'string' ? { title: options } : options || {})

    function message(text, options) {
      const given = optionsOf(options)
      const buttons = has(given, 'okLabel') && !has(given, 'buttons') ? { ok: given.okLabel } : given.buttons
      return invoke('plugin:dialog|message', { message: text, title: given.title, kind: given.kind, buttons: buttonsOf(buttons) })
    }

    // ask and confirm: true exactly when the ok button was pressed.
    function question(text, options, okDefault, cancelDefault, preset) {
      const given = optionsOf(options)
      const custom = has(given, 'okLabel') || has(given, 'cancelLabel')
      const okLabel = has(given, 'okLabel') ? given.okLabel : okDefault
      const cancelLabel = has(given, 'cancelLabel') ? given.cancelLabel : cancelDefault
      const buttons = custom ? { OkCancelCustom: [okLabel, cancelLabel] } : preset
      return then(invoke('plugin:dialog|message', { message: text, title: given.title, kind: given.kind, buttons }), (answer) => answer === okLabel)
    }

    function fileDialog(command, options = {}) {
      if (options !== null && typeof options === 'object') freeze(options)
      return invoke(command, { options })
    }

    return freeze(
      assign(create(null), {
        message,
        ask: (text, options) => question(text, options, 'Yes', 'No', 'YesNo'),
        confirm: (text, options) => question(text, options, 'Ok', 'Cancel', 'OkCancel'),
        open: (options) => fileDialog('plugin:dialog|open', options),
        save: (options) => fileDialog('plugin:dialog|save', options),
      })
    )
  })()
  Object.defineProperty(window.__BRIDGE__, 'dialog', { value: __BRIDGE_PLUGIN_DIALOG__ })
}
