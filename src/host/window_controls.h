// What the page's window commands may ask of a native window, as a neutral interface: the window service
// (src/services/window) calls it, the platform binding implements it.
//
// Main thread only. Sizes and positions are physical pixels unless a parameter says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvex::host {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A size or position as the page gives it: in logical pixels (scaled by the window's scale factor) or in
// physical pixels.
struct Dimensions {
  double first = 0;   // width or x
  double second = 0;  // height or y
  bool physical = false;

  bool operator==(const Dimensions&) const = default;
};

enum class Theme { Light, Dark };

class WindowControls {
 public:
  // The window's yes/no properties, read by the is_* queries.
  enum class State {
    Fullscreen,
    Minimized,
    Maximized,
    Focused,
    Decorated,
    Resizable,
    Maximizable,
    Minimizable,
    Closable,
    Visible,
    Enabled,
    AlwaysOnTop,
  };
  // The properties the plain setters switch.
  enum class Setting {
    Resizable,
    Maximizable,
    Minimizable,
    Closable,
    Decorations,
    AlwaysOnTop,
    AlwaysOnBottom,
    Fullscreen,
    Focusable,
    SkipTaskbar,
    VisibleOnAllWorkspaces,
    Enabled,
  };
  enum class Action {
    Show,
    Hide,
    Maximize,
    Unmaximize,
    ToggleMaximize,
    Minimize,
    Unminimize,
    Center,
    Focus,
    // As the close button does: the application may hold it.
    RequestClose,
    // Closes at once, without asking anyone.
    Destroy,
  };

  virtual ~WindowControls() = default;

  virtual std::string title() const = 0;
  virtual void setTitle(const std::string& title) = 0;
  virtual double scaleFactor() const = 0;
  virtual PhysicalSize innerSize() const = 0;
  virtual PhysicalSize outerSize() const = 0;
  // False where the windowing system keeps window positions from programs (Wayland): it neither tells
  // a window where it is nor lets it move itself.
  virtual bool knowsPositions() const = 0;
  virtual PhysicalPosition innerPosition() const = 0;
  virtual PhysicalPosition outerPosition() const = 0;
  virtual Theme theme() const = 0;
  virtual bool is(State state) const = 0;
  virtual void set(Setting setting, bool on) = 0;
  virtual void perform(Action action) = 0;
  virtual void setSize(Dimensions size) = 0;
  // Without a value the limit is lifted.
  virtual void setMinSize(std::optional<Dimensions> size) = 0;
  virtual void setMaxSize(std::optional<Dimensions> size) = 0;
  virtual void setPosition(Dimensions position) = 0;
};

}  // namespace halvex::host
