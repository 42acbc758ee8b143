// Zoom shortcuts: the platform modifier with "-", "=" / "+" and "0", and Ctrl with the mouse wheel.
;(function () {
  const osName = __TEMPLATE_os_name__
  const step = 0.2
  const minZoom = 0.2
  const maxZoom = 10
  let zoom = 1

  function setZoom(value) {
    zoom = Math.min(maxZoom, Math.max(minZoom, value))
    window.__BRIDGE_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: zoom }).catch(() => {})
  }

  window.addEventListener('keydown', (event) => {
    const modifier = osName === 'macos' ? event.metaKey : event.ctrlKey
    if (!modifier) return
    if (event.key === '-') setZoom(zoom - step)
    else if (event.key === '=' || event.key === '+') setZoom(zoom + step)
    else if (event.key === '0') setZoom(1)
  })

  window.addEventListener(
    'wheel',
    (event) => {
      if (!event.ctrlKey) return
      event.preventDefault()
      setZoom(event.deltaY < 0 ? zoom + step : zoom - step)
    },
    { passive: false }
  )
})()
