// Path separators of this system, for the page-side path module.
Object.defineProperty(window.__BRIDGE_INTERNALS__.plugins, 'path', {
  value: Object.freeze({ sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ }),
})
