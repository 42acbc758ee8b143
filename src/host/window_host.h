// The window host: the process's one event loop, its menu bar and its main window with the web view.
// Everything here is called on the main thread unless a comment says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/event_loop.h"
#include "host/menu.h"
#include "host/web_view.h"
#include "host/window_controls.h"
#include "host/window_options.h"
#include "ipc/page_scripts.h"

namespace halvex::ipc {
class Bridge;
}

namespace halvex::host {

// Started at each commit; Finished when a load ends with its page shown, Failed when it ended in a failure,
// WebKit's own error page in its place included.
enum class PageLoad { Started, Finished, Failed };

// A native drag over the web view. Positions are in logical pixels from the web view's top-left corner.
struct DragDropEvent {
  enum class Kind { Enter, Over, Drop, Leave };
  Kind kind = Kind::Enter;
  std::vector<std::string> paths;  // Enter and Drop only: the dragged files
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Callbacks from the window to the application; every one may be left empty. All run on the main thread.
struct WindowHooks {
  // Every navigation of the main frame and of sub-frames; false refuses it. Empty allows everything.
  std::function<bool(const std::string& url)> navigation;
  // "Started" when a navigation of the main frame commits, "Finished" when it has loaded.
  std::function<void(PageLoad, const std::string& url)> pageLoad;
  // Native drags (only when the window's dragDropEnabled is true).
  std::function<void(const DragDropEvent&)> dragDrop;
  // The user asked to close the window (close button, Close Window). True holds the window open; the
  // application then decides, and calls Window::close() to go ahead.
  std::function<bool()> closeRequested;
  // The window has been destroyed; the event loop ends with status 0 right after.
  std::function<void()> destroyed;
  // The window's inner size changed (physical pixels).
  std::function<void(PhysicalSize size)> resized;
  // The window moved: the top-left of its inner area on the screen (physical pixels).
  std::function<void(PhysicalPosition position)> moved;
  // The window gained (true) or lost (false) the keyboard focus.
  std::function<void(bool focused)> focusChanged;
  // The window's scale factor changed; `size` is its inner size at the new factor (physical pixels).
  std::function<void(double scaleFactor, PhysicalSize size)> scaleChanged;
  // The desktop switched between its light and its dark theme.
  std::function<void(Theme theme)> themeChanged;
};

struct MainWindowParams {
  WindowOptions window;
  std::string url;  // the address the web view loads first
  // Added at document start in this order, after the "ipc" shim. A copy of the shim in the list (the
  // bridge's list starts with it) is not added twice.
  std::vector<ipc::InitScript> scripts;
  // When set: the "ipc" URI scheme (registered as secure, so https pages may fetch it), the "ipc" script
  // message handler and the shim script, all forwarded to this bridge. It must outlive the window.
  std::shared_ptr<ipc::Bridge> bridge;
  WindowHooks hooks;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual WebView& webView() = 0;
  // Closes and destroys the window without asking the page again; with no window left the loop ends, 0.
  virtual void close() = 0;
  // The window's properties for the page's window commands; nullptr where the host offers none.
  virtual WindowControls* controls() { return nullptr; }
};

// A square image, 8-bit RGBA (not premultiplied), row-major, top row first: size * size * 4 bytes.
struct IconImage {
  std::uint32_t size = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppIdentity {
  std::string id;       // "com.halvexre.desktop": also names the data directory under the user's data dir
  std::string name;     // "Halvex"
  std::string version;  // "1.4.0"
  // The application's icon at several sizes: every window's icon (the desktop picks the size it shows)
  // and the About dialog's logo (the largest). Empty: the desktop's generic icon.
  std::vector<IconImage> icons;
  // True: one process per user. The first process owns the identifier on the session bus; a later start
  // presents the first one's main window, passing on the desktop's activation token, and its run() returns 0
  // without calling onReady. False: processes run side by side, each with its own window.
  bool singleInstance = true;
};

class Host {
 public:
  virtual ~Host() = default;

  // Any thread: post work to the main thread, or end the loop.
  virtual EventLoop& loop() = 0;

  // Installs the menu bar; call before run(). Its actions act on the main window.
  virtual Result<void> installMenu(const MenuBar& menu) = 0;

  // Runs the event loop on the calling thread, which must be the process's main thread (else returns 1 at
  // once with a message on standard error). `onReady` runs once when the loop is ready; windows are created
  // from there. Returns the exit status when the loop ends: 0 after Quit or when the last window closed.
  virtual int run(std::function<void()> onReady) = 0;

  // Creates the main window and starts loading params.url. Call from onReady (or later), once. Fails when a
  // URI scheme cannot be registered or the trusted certificate given at build time cannot be read. The
  // host owns the window; the reference stays valid until the window is destroyed.
  virtual Result<Window*> createMainWindow(MainWindowParams params) = 0;

  // The main window, or nullptr before creation and after it was destroyed.
  virtual Window* mainWindow() = 0;

  // Brings the main window to the front, as the desktop's activation of the application does; nothing
  // without one. `activationToken` came with the user's action elsewhere (a click on a notification): a
  // startup id on X11, an activation token on Wayland, which lets the window manager raise the window
  // although the user did not click it. Empty: none came.
  virtual void presentMainWindow(const std::string& activationToken) = 0;
};

// The platform's host, chosen by the build (GTK + WebKitGTK on Linux). Creating it touches no display;
// run() does.
std::unique_ptr<Host> createHost(const AppIdentity& identity);

}  // namespace halvex::host
