/*
 * Keeps the page listeners in nested maps and answers which of them an emission reaches. Commands
 * that register or drop listeners change the maps, while emissions read them through collect and
 * targetedBy, which leave the matching itself to accepts. Each member function locks the same
 * mutex for its whole walk, and what it returns is a copy, so callers work on the result without
 * the lock.
 */
#include "services/event/listener_registry.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace halvex::event {

std::uint32_t takeEventId() {
  // Ids only need to be unique within the process; the page treats them as opaque.
  static std::atomic<std::uint32_t> next{1};
  // Relaxed order is enough: the increment is atomic, so two threads cannot draw the same value,
  // and no other data is published through the counter.
  return next.fetch_add(1, std::memory_order_relaxed);
}

void ListenerRegistry::add(const std::string& label, std::shared_ptr<ipc::WebViewPort> port,
                           const std::string& event, Listener listener) {
  std::lock_guard lock(mutex_);
  WebViewListeners& webview = webviews_[label];
  // The port is replaced on every registration, so deliveries to this label go through the one
  // passed last, for older records as well.
  webview.port = std::move(port);
  webview.events[event].push_back(std::move(listener));
}

void ListenerRegistry::remove(const std::string& label, const std::string& event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  const auto webview = webviews_.find(label);
  if (webview == webviews_.end()) return;
  const auto listeners = webview->second.events.find(event);
  if (listeners == webview->second.events.end()) return;
  // The id is looked for under this event only; the right id with another event name removes
  // nothing.
  std::erase_if(listeners->second, [id](const Listener& listener) { return listener.id == id; });
  // An event without listeners leaves no empty list behind. The web view's own entry and its port
  // stay until forgetWebView.
  if (listeners->second.empty()) webview->second.events.erase(listeners);
}

void ListenerRegistry::forgetWebView(const std::string& label) {
  std::lock_guard lock(mutex_);
  if (const auto webview = webviews_.find(label); webview != webviews_.end()) webviews_.erase(webview);
}

std::vector<ListenerRegistry::Delivery> ListenerRegistry::collect(const std::string& event,
                                                                  const Audience& audience) const {
  std::vector<Delivery> deliveries;
  std::lock_guard lock(mutex_);
  for (const auto& [label, webview] : webviews_) {
    const auto listeners = webview.events.find(event);
    if (listeners == webview.events.end()) continue;
    // Copying the shared port keeps it alive for the caller, even if the web view is forgotten
    // right after the lock is released.
    Delivery delivery{label, webview.port, {}};
    for (const Listener& listener : listeners->second) {
      if (accepts(listener.target, audience)) delivery.ids.push_back(listener.id);
    }
    // A web view may listen to the event and still have no listener that this audience reaches; it
    // is dropped here.
    if (!delivery.ids.empty()) deliveries.push_back(std::move(delivery));
  }
  return deliveries;
}

bool ListenerRegistry::targetedBy(const std::string& event, const Audience& audience) const {
  std::lock_guard lock(mutex_);
  for (const auto& [label, webview] : webviews_) {
    const auto listeners = webview.events.find(event);
    if (listeners == webview.events.end()) continue;
    if (std::any_of(listeners->second.begin(), listeners->second.end(), [&](const Listener& listener) {
          // The kind has to be tested separately because accepts returns true for an "Any"
          // listener whatever the audience.
          return listener.target.kind != ListenerTarget::Kind::Any && accepts(listener.target, audience);
        })) {
      return true;
    }
  }
  return false;
}

std::size_t ListenerRegistry::count(const std::string& label) const {
  std::lock_guard lock(mutex_);
  const auto webview = webviews_.find(label);
  if (webview == webviews_.end()) return 0;
  std::size_t total = 0;
  // Two listeners of one event and one of another give 3; an unknown label gives 0.
  for (const auto& [event, listeners] : webview->second.events) total += listeners.size();
  return total;
}

}  // namespace halvex::event
