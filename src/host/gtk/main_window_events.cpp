// Window events for the application: size, position, focus, scale factor and the desktop's theme. Each
// change is reported once, in physical pixels.
#include "base/c_boundary.h"
#include "host/gtk/desktop_appearance.h"
#include "host/gtk/main_window.h"
#include "host/gtk/signal_trampoline.h"

namespace halvex::host::gtk {

namespace {

// Read back from GTK's settings, which WebKit reads for the page: the window and the page never disagree.
Theme themeNow() {
  return themeOf(currentAppearance(gtk_settings_get_default()));
}

}  // namespace

void GtkMainWindow::connectWindowEvents() {
  reportedScale_ = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  reportedTheme_ = themeNow();
  watchEvent<"configure-event", &GtkMainWindow::onConfigure, GdkEventConfigure>(window_, this);
  watchEvent<"focus-in-event", &GtkMainWindow::onFocusChanged, GdkEventFocus>(window_, this);
  watchEvent<"focus-out-event", &GtkMainWindow::onFocusChanged, GdkEventFocus>(window_, this);
  // The window manager learns which buttons to offer once the window has a native window of its own.
  connectSignal<"realize", &GtkMainWindow::applyWindowFunctions>(window_, this);
  connectSignal<"notify::scale-factor", &GtkMainWindow::onScaleChanged, GParamSpec*>(window_, this);
  if (GtkSettings* settings = gtk_settings_get_default()) {
    connectSignal<"notify::gtk-theme-name", &GtkMainWindow::onThemeSettingChanged, GParamSpec*>(settings,
                                                                                                this);
    connectSignal<"notify::gtk-application-prefer-dark-theme", &GtkMainWindow::onThemeSettingChanged,
                  GParamSpec*>(settings, this);
  }
}

void GtkMainWindow::onConfigure(GdkEventConfigure* event) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  // The configure event gives the outer size; the hooks speak of the inner area, which the page fills.
  const PhysicalSize size = innerSize();
  if (!reportedSize_ || reportedSize_->width != size.width || reportedSize_->height != size.height) {
    reportedSize_ = size;
    if (params_.hooks.resized) params_.hooks.resized(size);
  }
  const PhysicalPosition position{static_cast<std::int32_t>(event->x * scale),
                                  static_cast<std::int32_t>(event->y * scale)};
  if (!reportedPosition_ || reportedPosition_->x != position.x || reportedPosition_->y != position.y) {
    const bool first = !reportedPosition_;
    reportedPosition_ = position;
    // The first configure only places the new window; it did not move.
    if (!first && params_.hooks.moved) params_.hooks.moved(position);
  }
}

void GtkMainWindow::onFocusChanged(GdkEventFocus* event) const {
  if (params_.hooks.focusChanged) params_.hooks.focusChanged(event->in != 0);
}

void GtkMainWindow::onScaleChanged() {
  if (!window_) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  if (scale == reportedScale_) return;
  reportedScale_ = scale;
  if (params_.hooks.scaleChanged) params_.hooks.scaleChanged(static_cast<double>(scale), innerSize());
}

void GtkMainWindow::onThemeSettingChanged() {
  const Theme now = themeNow();
  if (now == reportedTheme_) return;
  reportedTheme_ = now;
  if (params_.hooks.themeChanged) params_.hooks.themeChanged(now);
}

}  // namespace halvex::host::gtk
