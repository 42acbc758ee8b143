// Elements marked with data-bridge-drag-region move (or, on double click, maximize) the window.
const osName = __TEMPLATE_os_name__
const dragAttribute = 'data-bridge-drag-region'
const clickableTags = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']
const clickableRoles = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']

function isClickable(element) {
  if (clickableTags.includes(element.tagName)) return true
  const editable = element.getAttribute('contenteditable')
  if (editable !== null && editable !== 'false') return true
  const tabindex = element.getAttribute('tabindex')
  if (tabindex !== null && tabindex !== '-1') return true
  return clickableRoles.includes(element.getAttribute('role'))
}

// Walks from the innermost element outwards: the first element that decides, decides.
function inDragRegion(path) {
  let innermost = true
  for (const element of path) {
    if (!(element instanceof HTMLElement)) continue
    const value = element.getAttribute(dragAttribute)
    if (value === 'false') return false
    if (value === 'deep') return true
    if (value === '' || value === 'true') return innermost
    if (isClickable(element)) return false
    innermost = false
  }
  return false
}

function qualifies(event) {
  return event.button === 0 && (event.detail === 1 || event.detail === 2) && inDragRegion(event.composedPath())
}

function send(command) {
  window.__BRIDGE_INTERNALS__.invoke('plugin:window|' + command).catch(() => {})
}

let recordedPoint = null

window.addEventListener('mousedown', (event) => {
  if (!qualifies(event)) return
  if (osName === 'macos' && event.detail === 2) {
    recordedPoint = [event.clientX, event.clientY]
    return
  }
  event.preventDefault()
  event.stopImmediatePropagation()
  send(event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging')
})

if (osName === 'macos') {
  window.addEventListener('mouseup', (event) => {
    if (event.button !== 0 || event.detail !== 2 || recordedPoint === null) return
    const [x, y] = recordedPoint
    recordedPoint = null
    if (event.clientX === x && event.clientY === y && inDragRegion(event.composedPath())) {
      send('internal_toggle_maximize')
    }
  })
}
