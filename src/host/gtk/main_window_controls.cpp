// The window's properties for the page's window commands (WindowControls). GTK offers no getter for some
// of them (maximizable, minimizable, always on top): those are kept here as last set.
#include <algorithm>

#include "host/gtk/main_window.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace halvex::host::gtk {

namespace {

// Turns a GTK length into device pixels, so 800 at scale 2 gives 1600. Zero and negative lengths
// give 0, because a cast of -1 to unsigned would wrap to 4294967295.
std::uint32_t physical(int logical, int scale) {
  return logical > 0 ? static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale) : 0;
}

}  // namespace

// Goes the opposite way to physical(): 1600 physical at scale 2 becomes 800, and 801 becomes 400
// because the fraction is cut off. The clamp to 0..32767 comes before the cast, since casting a
// double beyond the range of int is undefined.
int GtkMainWindow::logical(double value, bool isPhysical) const {
  const double scaled = isPhysical ? value / scaleFactor() : value;
  return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(G_MAXINT16)));
}

// Builds the whole hint set from minSize_ and maxSize_ on each call, because GTK replaces the
// earlier hints instead of merging them. Either setter can therefore change its own limit and call
// this without losing the other one.
void GtkMainWindow::applyGeometryHints() {
  if (!window_) return;
  // Geometry hints hold the limits even without a window manager enforcing them.
  GdkGeometry geometry{};
  int hints = 0;
  if (minSize_) {
    geometry.min_width = static_cast<int>(minSize_->width);
    geometry.min_height = static_cast<int>(minSize_->height);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (maxSize_) {
    geometry.max_width = static_cast<int>(maxSize_->width);
    geometry.max_height = static_cast<int>(maxSize_->height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  // With neither limit set the mask is 0 and the geometry null, which lifts limits set earlier.
  gtk_window_set_geometry_hints(window_, nullptr, hints ? &geometry : nullptr,
                                static_cast<GdkWindowHints>(hints));
}

// Needs the native GdkWindow, which exists only once the window is realized. Until then the call
// does nothing and the flags wait in their fields; the "realize" handler from connectWindowEvents
// runs this again and applies them.
void GtkMainWindow::applyWindowFunctions() {
  GdkWindow* native = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (!native) return;
  // The window manager shows only the buttons of the functions offered.
  int functions = GDK_FUNC_MOVE | GDK_FUNC_RESIZE;
  if (maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  if (minimizable_) functions |= GDK_FUNC_MINIMIZE;
  // Closable has no field of its own: GTK has a getter for it, so set() must change the window
  // before it calls this method.
  if (gtk_window_get_deletable(window_)) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(native, static_cast<GdkWMFunction>(functions));
}

std::string GtkMainWindow::title() const {
  const char* text = window_ ? gtk_window_get_title(window_) : nullptr;
  // GTK returns null for a window without a title, and building a std::string from a null pointer
  // is undefined.
  return text ? text : "";
}

void GtkMainWindow::setTitle(const std::string& title) {
  if (window_) gtk_window_set_title(window_, title.c_str());
}

// The fallback of 1.0 leaves values unchanged where logical() and setPosition() divide by the
// scale.
double GtkMainWindow::scaleFactor() const {
  return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1.0;
}

PhysicalSize GtkMainWindow::innerSize() const {
  if (!window_) return {};
  int width = 0;
  int height = 0;
  // GTK reports this size in logical pixels, without the window manager's frame, so it still has
  // to be multiplied by the scale.
  gtk_window_get_size(window_, &width, &height);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return {physical(width, scale), physical(height, scale)};
}

PhysicalSize GtkMainWindow::outerSize() const {
  GdkWindow* native = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  // Before the window is realized there is no frame to measure, so the inner size stands in for
  // the outer one.
  if (!native) return innerSize();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(native, &frame);
  const int scale = gdk_window_get_scale_factor(native);
  return {physical(frame.width, scale), physical(frame.height, scale)};
}

bool GtkMainWindow::knowsPositions() const {
#ifdef GDK_WINDOWING_WAYLAND
  // Wayland does not tell clients where their windows are on the screen. The display is tested at
  // run time because a build with Wayland support can still run on X11. Without a window the
  // answer is true.
  return !window_ || !GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_)));
#else
  return true;
#endif
}

PhysicalPosition GtkMainWindow::innerPosition() const {
  GdkWindow* native = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (!native) return {};
  int x = 0;
  int y = 0;
  gdk_window_get_origin(native, &x, &y);
  const int scale = gdk_window_get_scale_factor(native);
  // Plain signed arithmetic is used because a window can lie left of or above the origin: -100 at
  // scale 2 must give -200, where physical() would give 0.
  return {x * scale, y * scale};
}

// Gives the corner of the frame, so it differs from innerPosition() by the title bar and border
// that the window manager adds.
PhysicalPosition GtkMainWindow::outerPosition() const {
  GdkWindow* native = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (!native) return {};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(native, &frame);
  const int scale = gdk_window_get_scale_factor(native);
  return {frame.x * scale, frame.y * scale};
}

Theme GtkMainWindow::theme() const {
  // The value kept by connectWindowEvents and onThemeSettingChanged, so it agrees with the last
  // theme passed to the themeChanged hook.
  return reportedTheme_;
}

bool GtkMainWindow::is(State state) const {
  // Without a window every state reads as false, including those kept in fields.
  if (!window_) return false;
  GtkWidget* widget = GTK_WIDGET(window_);
  switch (state) {
    case State::Fullscreen:
      // set() asks GTK for full screen but does not write this field, so a request alone does not
      // change the answer here.
      return fullScreen_;
    case State::Minimized:
      return minimized_;
    case State::Maximized:
      return gtk_window_is_maximized(window_);
    case State::Focused:
      return gtk_window_is_active(window_);
    case State::Decorated:
      return gtk_window_get_decorated(window_);
    case State::Resizable:
      return gtk_window_get_resizable(window_);
    case State::Maximizable:
      return maximizable_;
    case State::Minimizable:
      return minimizable_;
    case State::Closable:
      return gtk_window_get_deletable(window_);
    case State::Visible:
      return gtk_widget_get_visible(widget);
    case State::Enabled:
      return gtk_widget_get_sensitive(widget);
    case State::AlwaysOnTop:
      return alwaysOnTop_;
  }
  return false;
}

// A setting made while there is no window is dropped, not remembered: the early return comes
// before any field is written.
void GtkMainWindow::set(Setting setting, bool on) {
  if (!window_) return;
  switch (setting) {
    case Setting::Resizable:
      gtk_window_set_resizable(window_, on);
      return;
    case Setting::Maximizable:
      // The field must change first, because applyWindowFunctions reads it to build the mask.
      maximizable_ = on;
      applyWindowFunctions();
      return;
    case Setting::Minimizable:
      minimizable_ = on;
      applyWindowFunctions();
      return;
    case Setting::Closable:
      gtk_window_set_deletable(window_, on);
      applyWindowFunctions();
      return;
    case Setting::Decorations:
      gtk_window_set_decorated(window_, on);
      return;
    case Setting::AlwaysOnTop:
      alwaysOnTop_ = on;
      gtk_window_set_keep_above(window_, on);
      return;
    case Setting::AlwaysOnBottom:
      gtk_window_set_keep_below(window_, on);
      return;
    case Setting::Fullscreen:
      if (on) {
        gtk_window_fullscreen(window_);
      } else {
        gtk_window_unfullscreen(window_);
      }
      return;
    case Setting::Focusable:
      gtk_window_set_accept_focus(window_, on);
      return;
    case Setting::SkipTaskbar:
      gtk_window_set_skip_taskbar_hint(window_, on);
      return;
    case Setting::VisibleOnAllWorkspaces:
      if (on) {
        gtk_window_stick(window_);
      } else {
        gtk_window_unstick(window_);
      }
      return;
    case Setting::Enabled:
      gtk_widget_set_sensitive(GTK_WIDGET(window_), on);
      return;
  }
}

void GtkMainWindow::perform(Action action) {
  if (!window_) return;
  switch (action) {
    case Action::Show:
      gtk_widget_show(GTK_WIDGET(window_));
      return;
    case Action::Hide:
      gtk_widget_hide(GTK_WIDGET(window_));
      return;
    case Action::Maximize:
      gtk_window_maximize(window_);
      return;
    case Action::Unmaximize:
      gtk_window_unmaximize(window_);
      return;
    case Action::ToggleMaximize:
      toggleMaximized();
      return;
    case Action::Minimize:
      gtk_window_iconify(window_);
      return;
    case Action::Unminimize:
      gtk_window_deiconify(window_);
      return;
    case Action::Center: {
      // GTK centres only on mapping; a shown window is moved to the middle of its monitor's work area.
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
      GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
      // An unrealized window is on no monitor yet, so the primary one is used. That can be null
      // too, and then the window stays where it is.
      GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native)
                                   : gdk_display_get_primary_monitor(display);
      if (!monitor) return;
      GdkRectangle area{};
      gdk_monitor_get_workarea(monitor, &area);
      int width = 0;
      int height = 0;
      gtk_window_get_size(window_, &width, &height);
      // All values are logical, so no scale is applied. For a work area at (0, 30) of 1920x1050
      // and a window of 800x600 the target is (560, 255). A window wider than the area gets a
      // negative offset and sticks out equally on both sides.
      gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
      return;
    }
    case Action::Focus:
      // Presenting also shows a hidden window, so this does more than move the keyboard focus.
      gtk_window_present(window_);
      return;
    case Action::RequestClose:
      requestClose();
      return;
    case Action::Destroy:
      close();
      return;
  }
}

void GtkMainWindow::setSize(Dimensions size) {
  if (window_)
    gtk_window_resize(window_, logical(size.first, size.physical), logical(size.second, size.physical));
}

void GtkMainWindow::setMinSize(std::optional<Dimensions> size) {
  // Clearing first means that an empty argument removes the limit. The field is stored even
  // without a window, although applyGeometryHints then returns early.
  minSize_.reset();
  if (size) {
    // Despite its type, the stored value is in logical pixels, as GTK's hints expect: 1600
    // physical at scale 2 is kept as 800. The scale is the one in force at the time of the call.
    minSize_ = PhysicalSize{static_cast<std::uint32_t>(logical(size->first, size->physical)),
                            static_cast<std::uint32_t>(logical(size->second, size->physical))};
  }
  applyGeometryHints();
}

void GtkMainWindow::setMaxSize(std::optional<Dimensions> size) {
  maxSize_.reset();
  if (size) {
    // Logical pixels here as well, converted in the same way as the minimum.
    maxSize_ = PhysicalSize{static_cast<std::uint32_t>(logical(size->first, size->physical)),
                            static_cast<std::uint32_t>(logical(size->second, size->physical))};
  }
  applyGeometryHints();
}

void GtkMainWindow::setPosition(Dimensions position) {
  if (!window_) return;
  // logical() is not used here because it would clamp negative coordinates to 0, and those are
  // valid on a monitor left of or above the origin: -300 physical at scale 2 moves the window to
  // -150.
  const double scale = position.physical ? scaleFactor() : 1.0;
  gtk_window_move(window_, static_cast<int>(position.first / scale),
                  static_cast<int>(position.second / scale));
}

}  // namespace halvex::host::gtk
