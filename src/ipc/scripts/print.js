// Printing goes through the native web view.
window.print = function () {
  return window.__BRIDGE_INTERNALS__.invoke('plugin:webview|print')
}
