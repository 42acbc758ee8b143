// Links meant for a new window, or clicked with Ctrl or Shift, open in the user's default application
// instead of a window of the shell.
const openableSchemes = ['http:', 'https:', 'mailto:', 'tel:']

function anchorOf(event) {
  return event.composedPath().find((element) => element && element.tagName === 'A')
}

window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return
  const anchor = anchorOf(event)
  if (!anchor || !anchor.href) return
  if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return
  let url
  try {
    url = new URL(anchor.href)
  } catch {
    return
  }
  if (!openableSchemes.includes(url.protocol)) return
  event.preventDefault()
  window.__BRIDGE_INTERNALS__.invoke('plugin:opener|open_url', { url: url.toString() }).catch(() => {})
})
