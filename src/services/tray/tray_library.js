// Module `tray`: tray icons as native resources. Clicks arrive on a channel, with their positions and
// rectangle converted to physical values.
(need, lib) => {
const { then, frozenModule, invoke } = lib
const { Channel, Resource } = need('core')
const { transformImage } = need('image')
const { toPhysicalPosition, toPhysicalSize, optionsOf } = need('window')
const { itemPair } = need('menu')
function trayEvent(record) {
  const converted = { ...record }
  if (record.position) converted.position = toPhysicalPosition(record.position)
  if (record.rect) converted.rect = { ...record.rect, position: toPhysicalPosition(record.rect.position), size: toPhysicalSize(record.rect.size) }
  return converted
}

class TrayIcon extends Resource {
  #id
  constructor(rid, id) {
    super(rid)
    this.#id = id
  }
  get id() {
    return this.#id
  }
  static getById(id) {
    return then(invoke('plugin:tray|get_by_id', { id }), (rid) => (rid === null || rid === undefined ? null : new TrayIcon(rid, id)))
  }
  static removeById(id) {
    return invoke('plugin:tray|remove_by_id', { id })
  }
  static new(options) {
    const handler = new Channel()
    const { action, ...given } = optionsOf(options)
    if (action) handler.onmessage = (record) => action(trayEvent(record))
    const converted = { ...given }
    if (given.menu) converted.menu = itemPair(given.menu)
    if (given.icon) converted.icon = transformImage(given.icon)
    return then(invoke('plugin:tray|new', { options: converted, handler }), (made) => new TrayIcon(made[0], made[1]))
  }
  setIcon(icon) {
    return invoke('plugin:tray|set_icon', { rid: this.rid, icon: transformImage(icon) })
  }
  setMenu(trayMenu) {
    return invoke('plugin:tray|set_menu', { rid: this.rid, menu: trayMenu ? itemPair(trayMenu) : null })
  }
  setTooltip(tooltip) {
    return invoke('plugin:tray|set_tooltip', { rid: this.rid, tooltip })
  }
  setTitle(title) {
    return invoke('plugin:tray|set_title', { rid: this.rid, title })
  }
  setVisible(visible) {
    return invoke('plugin:tray|set_visible', { rid: this.rid, visible })
  }
  setTempDirPath(tempDirPath) {
    return invoke('plugin:tray|set_temp_dir_path', { rid: this.rid, path: tempDirPath })
  }
  setIconAsTemplate(asTemplate) {
    return invoke('plugin:tray|set_icon_as_template', { rid: this.rid, asTemplate })
  }
  setIconWithAsTemplate(icon, asTemplate) {
    return invoke('plugin:tray|set_icon_with_as_template', { rid: this.rid, icon: transformImage(icon), asTemplate })
  }
  setMenuOnLeftClick(onLeft) {
    return invoke('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft })
  }
  setShowMenuOnLeftClick(onLeft) {
    return invoke('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft })
  }
}

const tray = frozenModule({ TrayIcon })

return { bridge: { tray } }
}
