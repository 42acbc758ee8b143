// Module `menu`: menus and their items as native resources. On the wire an existing item is [rid, kind].
(need, lib) => {
const { getOwnPropertyNames, isArray, then, isA, mapList, frozenModule, invoke, defineMethod } = lib
const { Channel, Resource } = need('core')
const { toPosition } = need('dpi')
const { transformImage } = need('image')
const { enumeration } = need('window')
class MenuItemBase extends Resource {
  #id
  #kind
  constructor(rid, id, kind) {
    super(rid)
    this.#id = id
    this.#kind = kind
  }
  get id() {
    return this.#id
  }
  get kind() {
    return this.#kind
  }
}

const itemPair = (item) => [item.rid, item.kind]

// Options and nested descriptions: images converted, existing items as pairs, an `action` replaced by the
// channel that carries its clicks.
function menuOptions(options) {
  const converted = { ...options }
  if (converted.icon) converted.icon = transformImage(converted.icon)
  const item = converted.item
  if (item !== null && typeof item === 'object' && item.About && item.About.icon) {
    converted.item = { ...item, About: { ...item.About, icon: transformImage(item.About.icon) } }
  }
  if (converted.items) converted.items = mapList(converted.items, menuEntry)
  return converted
}
function menuEntry(entry) {
  if (isA(MenuItemBase, entry)) return itemPair(entry)
  if (entry === null || typeof entry !== 'object') return entry
  const { action, ...converted } = menuOptions(entry)
  return action ? { ...converted, handler: new Channel(action) } : converted
}
const entryList = (items) => mapList(isArray(items) ? items : [items], menuEntry)

function newMenu(Class, kind, options) {
  const handler = new Channel()
  let converted = options
  if (options !== null && typeof options === 'object') {
    const { action, ...rest } = menuOptions(options)
    if (action) handler.onmessage = action
    converted = rest
  }
  return then(invoke('plugin:menu|new', { kind, options: converted, handler }), (made) => new Class(made[0], made[1]))
}

function itemFromKind(made) {
  const kinds = { __proto__: null, Submenu, Predefined: PredefinedMenuItem, Check: CheckMenuItem, Icon: IconMenuItem }
  const Class = kinds[made[2]] || MenuItem
  return new Class(made[0], made[1])
}
const maybeItem = (made) => (made === null || made === undefined ? null : itemFromKind(made))
const maybeMenu = (made) => (made === null || made === undefined ? null : new Menu(made[0], made[1]))

// Methods sending {rid, kind} plus the named arguments in order.
function defineMenuMethods(Class, table) {
  for (const entry of table.split(' ')) {
    const parts = entry.split(':')
    const name = parts[0]
    const command = 'plugin:menu|' + parts[1]
    const keys = parts[2] ? parts[2].split(',') : []
    defineMethod(Class, name, function () {
      let args = { rid: this.rid, kind: this.kind }
      for (let i = 0; i < keys.length; i++) args = { ...args, [keys[i]]: arguments[i] }
      return invoke(command, args)
    })
  }
}
const textMethods = 'text:text setText:set_text:text'
const itemMethods = textMethods + ' isEnabled:is_enabled setEnabled:set_enabled:enabled setAccelerator:set_accelerator:accelerator'

class MenuItem extends MenuItemBase {
  constructor(rid, id) {
    super(rid, id, 'MenuItem')
  }
  static new(options) {
    return newMenu(MenuItem, 'MenuItem', options)
  }
}
defineMenuMethods(MenuItem, itemMethods)

class CheckMenuItem extends MenuItemBase {
  constructor(rid, id) {
    super(rid, id, 'Check')
  }
  static new(options) {
    return newMenu(CheckMenuItem, 'Check', options)
  }
  isChecked() {
    return invoke('plugin:menu|is_checked', { rid: this.rid })
  }
  setChecked(checked) {
    return invoke('plugin:menu|set_checked', { rid: this.rid, checked })
  }
}
defineMenuMethods(CheckMenuItem, itemMethods)

function setMenuIcon(icon) {
  return invoke('plugin:menu|set_icon', { rid: this.rid, kind: this.kind, icon: transformImage(icon) })
}

class IconMenuItem extends MenuItemBase {
  constructor(rid, id) {
    super(rid, id, 'Icon')
  }
  static new(options) {
    return newMenu(IconMenuItem, 'Icon', options)
  }
}
defineMenuMethods(IconMenuItem, itemMethods)
defineMethod(IconMenuItem, 'setIcon', setMenuIcon)

class PredefinedMenuItem extends MenuItemBase {
  constructor(rid, id) {
    super(rid, id, 'Predefined')
  }
  static new(options) {
    return newMenu(PredefinedMenuItem, 'Predefined', options)
  }
}
defineMenuMethods(PredefinedMenuItem, textMethods)

// What a submenu and a menu share: their items.
function defineContainerMethods(Class) {
  const call = (self, command, args) => invoke('plugin:menu|' + command, { rid: self.rid, kind: self.kind, ...args })
  const methods = {
    append(items) {
      return call(this, 'append', { items: entryList(items) })
    },
    prepend(items) {
      return call(this, 'prepend', { items: entryList(items) })
    },
    insert(items, position) {
      return call(this, 'insert', { items: entryList(items), position })
    },
    remove(item) {
      return call(this, 'remove', { item: itemPair(item) })
    },
    removeAt(position) {
      return then(call(this, 'remove_at', { position }), maybeItem)
    },
    items() {
      return then(call(this, 'items', {}), (items) => mapList(items, itemFromKind))
    },
    get(id) {
      return then(call(this, 'get', { id }), maybeItem)
    },
    popup(at, ownerWindow) {
      const window = ownerWindow ? ownerWindow.label : null
      return call(this, 'popup', { window, at: at ? toPosition(at) : null })
    },
  }
  for (const name of getOwnPropertyNames(methods)) defineMethod(Class, name, methods[name])
}

class Submenu extends MenuItemBase {
  constructor(rid, id) {
    super(rid, id, 'Submenu')
  }
  static new(options) {
    return newMenu(Submenu, 'Submenu', options)
  }
  setAsWindowsMenuForNSApp() {
    return invoke('plugin:menu|set_as_windows_menu_for_nsapp', { rid: this.rid })
  }
  setAsHelpMenuForNSApp() {
    return invoke('plugin:menu|set_as_help_menu_for_nsapp', { rid: this.rid })
  }
}
defineMenuMethods(Submenu, itemMethods)
defineMethod(Submenu, 'setIcon', setMenuIcon)
defineContainerMethods(Submenu)

class Menu extends MenuItemBase {
  constructor(rid, id) {
    super(rid, id, 'Menu')
  }
  static new(options) {
    return newMenu(Menu, 'Menu', options)
  }
  static default() {
    return then(invoke('plugin:menu|create_default'), (made) => new Menu(made[0], made[1]))
  }
  setAsAppMenu() {
    return then(invoke('plugin:menu|set_as_app_menu', { rid: this.rid }), maybeMenu)
  }
  setAsWindowMenu(ownerWindow) {
    const window = ownerWindow ? ownerWindow.label : null
    return then(invoke('plugin:menu|set_as_window_menu', { rid: this.rid, window }), maybeMenu)
  }
}
defineContainerMethods(Menu)

const menu = frozenModule({
  Menu,
  MenuItem,
  CheckMenuItem,
  IconMenuItem,
  PredefinedMenuItem,
  Submenu,
  itemFromKind,
  NativeIcon: enumeration('Add Advanced Bluetooth Bookmarks Caution ColorPanel ColumnView Computer EnterFullScreen Everyone ExitFullScreen FlowView Folder FolderBurnable FolderSmart FollowLinkFreestanding FontPanel GoLeft GoRight Home IChatTheater IconView Info InvalidDataFreestanding LeftFacingTriangle ListView LockLocked LockUnlocked MenuMixedState MenuOnState MobileMe MultipleDocuments Network Path PreferencesGeneral QuickLook RefreshFreestanding Refresh Remove RevealFreestanding RightFacingTriangle Share Slideshow SmartBadge StatusAvailable StatusNone StatusPartiallyAvailable StatusUnavailable StopProgressFreestanding StopProgress TrashEmpty TrashFull User UserAccounts UserGroup UserGuest', (key) => key),
})

return { bridge: { menu }, itemPair }
}
