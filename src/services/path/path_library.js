// Module `path`: one function per base directory, and the path operations of the native side.
(need, lib) => {
const { create, freeze, frozenModule, internals, invoke } = lib
const BaseDirectory = create(null)
const pathMembers = create(null)
const directoryNames = 'Audio Cache Config Data LocalData Document Download Picture Public Video Resource Temp AppConfig AppData AppLocalData AppCache AppLog Desktop Executable Font Home Runtime Template'
directoryNames.split(' ').forEach((name, i) => {
  const directory = i + 1
  BaseDirectory[name] = directory
  pathMembers[name[0].toLowerCase() + name.slice(1) + 'Dir'] = () => invoke('plugin:path|resolve_directory', { directory })
})
freeze(BaseDirectory)

const path = frozenModule({
  ...pathMembers,
  BaseDirectory,
  resolveResource: (resourcePath) => invoke('plugin:path|resolve_directory', { directory: BaseDirectory.Resource, path: resourcePath }),
  join: (...paths) => invoke('plugin:path|join', { paths }),
  resolve: (...paths) => invoke('plugin:path|resolve', { paths }),
  normalize: (given) => invoke('plugin:path|normalize', { path: given }),
  dirname: (given) => invoke('plugin:path|dirname', { path: given }),
  extname: (given) => invoke('plugin:path|extname', { path: given }),
  basename: (given, ext) => invoke('plugin:path|basename', { path: given, ext }),
  isAbsolute: (given) => invoke('plugin:path|is_absolute', { path: given }),
  sep: () => internals().plugins.path.sep,
  delimiter: () => internals().plugins.path.delimiter,
})

return { bridge: { path } }
}
