// The page listeners of every web view: web view label -> event name -> listener records, behind one mutex.
//
// Any thread; every operation takes the lock for one update or one collection and never calls out while
// holding it. The registry keeps, per web view, the port of the page that registered its listeners: a
// web view's records are forgotten when it shows a new document or is destroyed, so all records of a
// label belong to the page that port speaks for.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ipc/webview_port.h"
#include "services/event/listener_target.h"
#include "services/event/matching.h"

namespace halvex::event {

// Any thread. The next event id of the process: one counter for every registry, never reset.
std::uint32_t takeEventId();

class ListenerRegistry {
 public:
  struct Listener {
    std::uint32_t id = 0;
    ListenerTarget target;
  };

  // One delivery: the ids of one web view's listeners that an emission reaches, in registration order.
  struct Delivery {
    std::string label;
    std::shared_ptr<ipc::WebViewPort> port;
    std::vector<std::uint32_t> ids;
  };

  // Records a listener of `event` for the page behind `port`, in the web view `label`.
  void add(const std::string& label, std::shared_ptr<ipc::WebViewPort> port, const std::string& event,
           Listener listener);
  // Removes the listener `id` of `event` from the web view `label`; nothing happens when there is none.
  void remove(const std::string& label, const std::string& event, std::uint32_t id);
  // Forgets every listener of the web view `label` (it was destroyed, or shows another document now).
  void forgetWebView(const std::string& label);

  // The web views with listeners of `event` that `audience` reaches, each with those listeners' ids.
  // Web views without such listeners are left out.
  std::vector<Delivery> collect(const std::string& event, const Audience& audience) const;
  // Whether a listener of `event` that names a target of its own (not "Any") is reached by `audience`:
  // a page listens for the close requests of a window this way, and holds them.
  bool targetedBy(const std::string& event, const Audience& audience) const;

  // How many listeners the web view `label` has, over all event names (tests and diagnostics).
  std::size_t count(const std::string& label) const;

 private:
  struct WebViewListeners {
    std::shared_ptr<ipc::WebViewPort> port;
    std::map<std::string, std::vector<Listener>, std::less<>> events;
  };

  mutable std::mutex mutex_;
  std::map<std::string, WebViewListeners, std::less<>> webviews_;
};

}  // namespace halvex::event
