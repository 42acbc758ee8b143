// Channels: a stream of messages from a command back to the page, and the table of payloads too large to
// evaluate inline, which the page fetches with "plugin:__BRIDGE_CHANNEL__|fetch".
//
// Threads: a Channel may be used from any thread; its scripts reach the web view on the main thread. Each
// message takes the channel's next index atomically, so concurrent senders get distinct indices and the
// page puts them back in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "ipc/command.h"

namespace halvex::ipc {

inline constexpr std::string_view kChannelFetchCommand = "plugin:__BRIDGE_CHANNEL__|fetch";
inline constexpr std::string_view kChannelService = "__BRIDGE_CHANNEL__";
inline constexpr std::string_view kChannelIdHeader = "Bridge-Channel-Id";
// JSON messages shorter than this are evaluated inline; raw messages below the second threshold.
inline constexpr std::size_t kInlineJsonLimit = 8192;
inline constexpr std::size_t kInlineBytesLimit = 1024;

// Payloads parked until the page fetches them, keyed by a process-wide data id. Thread-safe.
//
// A payload belongs to the page it was parked for: only that page may fetch it, and it goes when the web
// view shows another document, so a page that follows, of whatever origin, cannot fetch it by its id.
class ParkedPayloads {
 public:
  // JSON is parked as its text, serialised once when it was sent.
  struct JsonText {
    std::string text;
  };
  using Payload = std::variant<JsonText, Bytes>;
  // A page: the label of its web view and its number there (WebViewPort::page()).
  struct Page {
    std::string webview;
    std::uint64_t number = 0;
    bool operator==(const Page&) const = default;
  };

  // Parks `payload` for `owner` under the next data id and returns that id.
  std::uint32_t park(Page owner, Payload payload);
  // Removes and returns the payload of `id` when `caller` owns it; nullopt when nothing of the caller's
  // is parked under it.
  std::optional<Payload> take(std::uint32_t id, const Page& caller);
  // Drops what earlier pages of the web view `webview` left: it now shows page `shown`.
  void keepOnly(std::string_view webview, std::uint64_t shown);
  std::size_t size();

 private:
  struct Entry {
    Page owner;
    Payload payload;
  };
  std::atomic<std::uint32_t> nextId_{0};
  std::mutex mutex_;
  std::map<std::uint32_t, Entry> payloads_;
};

class Channel {
 public:
  // Parses "__CHANNEL__:{decimal u32}"; any other text gives "invalid channel value `{value}`, expected a
  // string in the `__CHANNEL__:ID` format". `webview` and `parked` may be null (then sending does nothing).
  // Messages go to the page `webview` speaks for (WebViewPort::page()); once it has gone they are dropped.
  static Result<Channel> parse(std::string_view value, std::shared_ptr<WebViewPort> webview,
                               std::shared_ptr<ParkedPayloads> parked);

  std::uint32_t id() const;
  // Any thread. Sends the next message; large ones are parked and fetched by the page.
  void send(const Json& message) const;
  void sendBytes(Bytes message) const;
  // Any thread. Tells the page that the channel has ended after the messages sent so far.
  void end() const;

  // The script that delivers message `index` of channel `id`, parking large payloads in `parked` for
  // `page`.
  static std::string messageScript(std::uint32_t id, std::uint32_t index, ParkedPayloads::Payload payload,
                                   ParkedPayloads& parked, ParkedPayloads::Page page);

 private:
  struct State;
  explicit Channel(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void deliver(ParkedPayloads::Payload payload) const;
  std::shared_ptr<State> state_;
};

// The channel service's table: "fetch", answering a parked payload unchanged, or "missing channel id
// header" / "data not found".
CommandTable channelCommands(const std::shared_ptr<ParkedPayloads>& parked);

}  // namespace halvex::ipc
