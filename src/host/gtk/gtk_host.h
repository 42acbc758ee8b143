// The window host on GTK 3: a GtkApplication that runs the GLib main loop, carries the menu bar and owns the
// main window.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gtk_shared/glib_owners.h"
#include "host/gtk/desktop_appearance.h"
#include "host/gtk/main_window.h"
#include "host/gtk/sandbox_probe.h"
#include "host/window_host.h"

namespace halvex::host::gtk {

class GtkHost final : public Host, public EventLoop {
 public:
  explicit GtkHost(AppIdentity identity);
  ~GtkHost() override;

  // Host
  EventLoop& loop() override { return *this; }
  Result<void> installMenu(const MenuBar& menu) override;
  int run(std::function<void()> onReady) override;
  Result<Window*> createMainWindow(MainWindowParams params) override;
  Window* mainWindow() override { return window_ && window_->gtkWindow() ? window_.get() : nullptr; }
  void presentMainWindow(const std::string& activationToken) override;

  // EventLoop
  void post(std::function<void()> fn) override;
  void exit(int status) override;
  bool onMainThread() const override;

 private:
  void onStartup();
  void onActivate();
  void applyMenu();
  void perform(MenuAction action);
  void showAbout();
  void applyIcons();
  void releaseBusName();

  AppIdentity identity_;
  gtk_shared::GObjectPtr<GtkApplication> app_;
  std::optional<MenuBar> menu_;
  bool started_ = false;
  bool activated_ = false;
  std::function<void()> onReady_;
  std::unique_ptr<GtkMainWindow> window_;
  gtk_shared::GObjectPtr<GSimpleActionGroup> menuActions_;  // put on the main window, off the bus
  std::unique_ptr<DesktopAppearance> appearance_;
  gtk_shared::GObjectPtr<GdkPixbuf> logo_;  // the largest icon, for the About dialog
  std::atomic<int> exitStatus_{0};
  // Started with the host, so that its answer is in by the time the main window wants it.
  SandboxProbe sandboxProbe_;
};

}  // namespace halvex::host::gtk
