// Module `dpi`: sizes and positions in logical or physical pixels. Members are class fields, so that they
// are own properties before the constructor assigns them and no setter page code put on a prototype runs.
(need, lib) => {
const { isA, frozenModule } = lib
const { SERIALIZE_TO_IPC_FN } = need('core')
// From two numbers, from an object with the two members, or from one with a `Logical` or `Physical` member
// holding them.
function setPair(target, first, second, a, b) {
  const source = b === undefined && a !== null && typeof a === 'object' ? a.Logical || a.Physical || a : null
  target[first] = source ? source[first] : a
  target[second] = source ? source[second] : b
}

class LogicalSize {
  type = 'Logical'
  width
  height
  constructor(width, height) {
    setPair(this, 'width', 'height', width, height)
  }
  toPhysical(scaleFactor) {
    return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor)
  }
  [SERIALIZE_TO_IPC_FN]() {
    return { width: this.width, height: this.height }
  }
  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class PhysicalSize {
  type = 'Physical'
  width
  height
  constructor(width, height) {
    setPair(this, 'width', 'height', width, height)
  }
  toLogical(scaleFactor) {
    return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor)
  }
  [SERIALIZE_TO_IPC_FN]() {
    return { width: this.width, height: this.height }
  }
  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class LogicalPosition {
  type = 'Logical'
  x
  y
  constructor(x, y) {
    setPair(this, 'x', 'y', x, y)
  }
  toPhysical(scaleFactor) {
    return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor)
  }
  [SERIALIZE_TO_IPC_FN]() {
    return { x: this.x, y: this.y }
  }
  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class PhysicalPosition {
  type = 'Physical'
  x
  y
  constructor(x, y) {
    setPair(this, 'x', 'y', x, y)
  }
  toLogical(scaleFactor) {
    return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor)
  }
  [SERIALIZE_TO_IPC_FN]() {
    return { x: this.x, y: this.y }
  }
  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

// Either kind of size; on the wire tagged with its kind.
class Size {
  size
  constructor(size) {
    this.size = size
  }
  toLogical(scaleFactor) {
    return this.size.type === 'Logical' ? this.size : this.size.toLogical(scaleFactor)
  }
  toPhysical(scaleFactor) {
    return this.size.type === 'Physical' ? this.size : this.size.toPhysical(scaleFactor)
  }
  [SERIALIZE_TO_IPC_FN]() {
    return { [this.size.type]: { width: this.size.width, height: this.size.height } }
  }
  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class Position {
  position
  constructor(position) {
    this.position = position
  }
  toLogical(scaleFactor) {
    return this.position.type === 'Logical' ? this.position : this.position.toLogical(scaleFactor)
  }
  toPhysical(scaleFactor) {
    return this.position.type === 'Physical' ? this.position : this.position.toPhysical(scaleFactor)
  }
  [SERIALIZE_TO_IPC_FN]() {
    return { [this.position.type]: { x: this.position.x, y: this.position.y } }
  }
  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

const toSize = (size) => (isA(Size, size) ? size : new Size(size))
const toPosition = (position) => (isA(Position, position) ? position : new Position(position))

const dpi = frozenModule({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition, Size, Position })

return { bridge: { dpi }, PhysicalSize, PhysicalPosition, toSize, toPosition }
}
