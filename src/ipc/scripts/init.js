// Step four of the page setup, in one scope: optional prototype freeze, pattern, IPC dispatcher, core and
// event delivery.
;(function () {
  __RAW_freeze_prototype__
  __RAW_pattern__
  __RAW_ipc_dispatcher__
  __RAW_core__
  __RAW_event_delivery__
})()
