// Module `app`.
(need, lib) => {
const { then, frozenModule, invoke } = lib
const { addPluginListener } = need('core')
const { Image } = need('image')
const app = frozenModule({
  getVersion: () => invoke('plugin:app|version'),
  getName: () => invoke('plugin:app|name'),
  getBridgeVersion: () => invoke('plugin:app|bridge_version'),
  getIdentifier: () => invoke('plugin:app|identifier'),
  getBundleType: () => invoke('plugin:app|bundle_type'),
  show: () => invoke('plugin:app|app_show'),
  hide: () => invoke('plugin:app|app_hide'),
  defaultWindowIcon: () => then(invoke('plugin:app|default_window_icon'), (rid) => (rid === null ? null : new Image(rid))),
  setTheme: (theme) => invoke('plugin:app|set_app_theme', { theme }),
  setDockVisibility: (visible) => invoke('plugin:app|set_dock_visibility', { visible }),
  fetchDataStoreIdentifiers: () => invoke('plugin:app|fetch_data_store_identifiers'),
  removeDataStore: (uuid) => invoke('plugin:app|remove_data_store', { uuid }),
  supportsMultipleWindows: () => invoke('plugin:app|supports_multiple_windows'),
  exit: (code = 0) => invoke('plugin:app|exit', { code }),
  onBackButtonPress: (handler) => addPluginListener('app', 'back-button', handler),
  BundleType: frozenModule({ Nsis: 'nsis', Msi: 'msi', Deb: 'deb', Rpm: 'rpm', AppImage: 'appimage', App: 'app' }),
})

return { bridge: { app } }
}
