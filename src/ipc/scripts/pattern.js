// The application pattern, frozen all the way down so that page code cannot change how calls travel.
;(function () {
  function deepFreeze(object) {
    for (const key of Reflect.ownKeys(object)) {
      const value = object[key]
      if (value !== null && typeof value === 'object') deepFreeze(value)
    }
    return Object.freeze(object)
  }
  Object.defineProperty(window.__BRIDGE_INTERNALS__, '__BRIDGE_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__),
  })
})()
