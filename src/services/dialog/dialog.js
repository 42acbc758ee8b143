// Native alert and confirm. Neither blocks the page: alert returns at once, confirm returns a promise.
window.alert = function (message) {
  window.__BRIDGE_INTERNALS__.invoke('plugin:dialog|message', { message: message.toString() }).catch(() => {})
}

window.confirm = async function (message) {
  const answer = await window.__BRIDGE_INTERNALS__.invoke('plugin:dialog|message', {
    message: message.toString(),
    buttons: 'OkCancel',
  })
  return answer === 'Ok'
}
