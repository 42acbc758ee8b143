// Links meant for a new window, or clicked with Ctrl or Shift, open in the user's default application
// instead of a window of the shell. What the listener calls is taken when the script loads, so page code
// that later replaces URL, the array methods or the promise methods cannot change which links open.
const invoke = window.__BRIDGE_INTERNALS__.invoke
const NativeURL = URL
const apply = Reflect.apply
const hrefOf = Object.getOwnPropertyDescriptor(NativeURL.prototype, 'href').get
const protocolOf = Object.getOwnPropertyDescriptor(NativeURL.prototype, 'protocol').get
const promiseThen = Promise.prototype.then
const openableSchemes = ['http:', 'https:', 'mailto:', 'tel:']
const ignore = () => {}

function anchorOf(event) {
  const path = event.composedPath()
  for (let i = 0; i < path.length; i++) {
    if (path[i] && path[i].tagName === 'A') return path[i]
  }
  return undefined
}

function isOpenable(protocol) {
  for (let i = 0; i < openableSchemes.length; i++) {
    if (openableSchemes[i] === protocol) return true
  }
  return false
}

window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return
  const anchor = anchorOf(event)
  if (!anchor || !anchor.href) return
  if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return
  let url
  try {
    url = new NativeURL(anchor.href)
  } catch {
    return
  }
  if (!isOpenable(apply(protocolOf, url, []))) return
  event.preventDefault()
  apply(promiseThen, invoke('plugin:opener|open_url', { url: apply(hrefOf, url, []) }), [undefined, ignore])
})
