// Module `image`: native images as resources, and the conversion of image arguments.
(need, lib) => {
const { NativeUint8Array, then, isA, frozenModule, invoke } = lib
const { Resource } = need('core')
class Image extends Resource {
  // Written out: the implicit constructor of a subclass spreads its arguments through the array iterator.
  constructor(rid) {
    super(rid)
  }
  static new(rgba, width, height) {
    return then(invoke('plugin:image|new', { rgba, width, height }), (rid) => new Image(rid))
  }
  static fromBytes(bytes) {
    return then(invoke('plugin:image|from_bytes', { bytes }), (rid) => new Image(rid))
  }
  static fromPath(path) {
    return then(invoke('plugin:image|from_path', { path }), (rid) => new Image(rid))
  }
  rgba() {
    return then(invoke('plugin:image|rgba', { rid: this.rid }), (data) => new NativeUint8Array(data))
  }
  size() {
    return invoke('plugin:image|size', { rid: this.rid })
  }
}

// A path stays, an Image goes as its rid, bytes stay; nothing is null.
function transformImage(image) {
  if (image === null || image === undefined) return null
  return isA(Image, image) ? image.rid : image
}

const image = frozenModule({ Image, transformImage })

return { bridge: { image }, transformImage, Image }
}
