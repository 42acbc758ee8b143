/*
 * Delivers a command's messages to the page as scripts, and keeps payloads too large for a script
 * until the page asks for them. A send takes an index on the caller's thread; a task on the main
 * thread then checks the page and builds the script. A small payload is written into that script,
 * while a large one is parked and the script carries its data id. The page returns that id through
 * "fetch", which takes the payload out of the table, so the channel and the command table must
 * share one ParkedPayloads.
 */
#include "ipc/channel.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "ipc/answers.h"
#include "ipc/webview_port.h"

namespace halvex::ipc {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

}  // namespace

std::uint32_t ParkedPayloads::park(Page owner, Payload payload) {
  // The counter is atomic, so the id can be taken before the lock; the first id is 0.
  std::uint32_t id = nextId_.fetch_add(1);
  std::lock_guard lock(mutex_);
  payloads_.insert_or_assign(id, Entry{std::move(owner), std::move(payload)});
  return id;
}

std::optional<ParkedPayloads::Payload> ParkedPayloads::take(std::uint32_t id, const Page& caller) {
  std::lock_guard lock(mutex_);
  auto it = payloads_.find(id);
  // An unknown id and another page's id look the same to the caller, and a refused entry stays for
  // its owner.
  if (it == payloads_.end() || !(it->second.owner == caller)) return std::nullopt;
  Payload payload = std::move(it->second.payload);
  payloads_.erase(it);
  return payload;
}

void ParkedPayloads::keepOnly(std::string_view webview, std::uint64_t shown) {
  std::lock_guard lock(mutex_);
  // Both conditions matter: with "main" now showing page 2, the entry of "main" page 1 goes, while
  // "other" page 1 stays.
  std::erase_if(payloads_, [&](const auto& entry) {
    const Page& owner = entry.second.owner;
    return owner.webview == webview && owner.number != shown;
  });
}

std::size_t ParkedPayloads::size() {
  std::lock_guard lock(mutex_);
  return payloads_.size();
}

// Shared by the copies of a Channel and by its posted tasks, so copies draw from one index counter
// and the state outlives the Channel until the last task has run.
struct Channel::State {
  State(std::uint32_t channelId, std::shared_ptr<WebViewPort> view, std::shared_ptr<ParkedPayloads> table)
      : id(channelId), webview(std::move(view)), parked(std::move(table)) {}

  std::uint32_t id;
  std::shared_ptr<WebViewPort> webview;
  std::shared_ptr<ParkedPayloads> parked;
  std::atomic<std::uint32_t> nextIndex{0};
};

Result<Channel> Channel::parse(std::string_view value, std::shared_ptr<WebViewPort> webview,
                               std::shared_ptr<ParkedPayloads> parked) {
  auto invalid = [&] {
    return fail("invalid channel value `" + std::string(value) +
                "`, expected a string in the `__CHANNEL__:ID` format");
  };
  if (!value.starts_with(kChannelPrefix)) return invalid();
  std::string_view digits = value.substr(kChannelPrefix.size());
  if (digits.empty()) return invalid();
  for (char c : digits) {
    if (c < '0' || c > '9') return invalid();
  }
  std::uint32_t id = 0;
  // Rejects values beyond 32 bits: 4294967295 parses, 4294967296 gives an out-of-range error.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc() || end != digits.data() + digits.size()) return invalid();
  return Channel(std::make_shared<State>(id, std::move(webview), std::move(parked)));
}

std::uint32_t Channel::id() const {
  return state_->id;
}

std::string Channel::messageScript(std::uint32_t id, std::uint32_t index, ParkedPayloads::Payload payload,
                                   ParkedPayloads& parked, ParkedPayloads::Page page) {
  // Left empty, this marks a payload that reached its limit and must be parked.
  std::string message;
  if (const auto* json = std::get_if<ParkedPayloads::JsonText>(&payload)) {
    if (json->text.size() < kInlineJsonLimit) message = json->text;
  } else if (const Bytes& bytes = std::get<Bytes>(payload); bytes.size() < kInlineBytesLimit) {
    // Bytes are written as decimal text, up to four characters each with the comma, so 1023 bytes
    // can already take about 4 KB of script.
    message = "new Uint8Array(" + bytesAsJsonArray(bytes) + ").buffer";
  }
  if (!message.empty()) {
    return "window.__BRIDGE_INTERNALS__.runCallback(" + std::to_string(id) + ", { message: " + message +
           ", index: " + std::to_string(index) + " })";
  }
  std::uint32_t dataId = parked.park(std::move(page), std::move(payload));
  return "window.__BRIDGE_INTERNALS__.invoke('" + std::string(kChannelFetchCommand) +
         "', null, { headers: { '" + std::string(kChannelIdHeader) + "': '" + std::to_string(dataId) +
         "' } }).then((response) => window.__BRIDGE_INTERNALS__.runCallback(" + std::to_string(id) +
         ", { message: response, index: " + std::to_string(index) + " })).catch(console.error)";
}

void Channel::deliver(ParkedPayloads::Payload payload) const {
  // Taken before posting, so the index follows the order of the sends and not the order in which
  // the tasks run. A message that is dropped later has still used its index.
  std::uint32_t index = state_->nextIndex.fetch_add(1);
  if (!state_->webview || !state_->parked) return;
  // Whether the page is still shown, and parking for it, are decided on the main thread, where the web
  // view moves on to another page: a payload is never parked for a page that is gone.
  state_->webview->postToMainThread([state = state_, index, payload = std::move(payload)]() mutable {
    WebViewPort& view = *state->webview;
    if (view.page() != view.currentPage()) return;
    view.evaluateScript(
        messageScript(state->id, index, std::move(payload), *state->parked, {view.label(), view.page()}));
  });
}

void Channel::send(const Json& message) const {
  // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
  // would throw here.
  deliver(ParkedPayloads::JsonText{message.dump(-1, ' ', false, Json::error_handler_t::replace)});
}

void Channel::sendBytes(Bytes message) const {
  deliver(std::move(message));
}

void Channel::end() const {
  // Reads the counter without advancing it: after indices 0 to 99 the end script carries 100. A
  // send that takes its index after this load is not counted.
  std::uint32_t sent = state_->nextIndex.load();
  if (!state_->webview) return;
  std::string script = "window.__BRIDGE_INTERNALS__.runCallback(" + std::to_string(state_->id) +
                       ", { end: true, index: " + std::to_string(sent) + " })";
  state_->webview->postToMainThread([view = state_->webview, script = std::move(script)]() mutable {
    view->evaluateScript(std::move(script));
  });
}

CommandTable channelCommands(const std::shared_ptr<ParkedPayloads>& parked) {
  CommandTable table;
  table.add("fetch", [parked](Request request, Responder responder) {
    std::optional<std::string_view> header = request.headers.get(kChannelIdHeader);
    std::uint32_t id = 0;
    bool numeric = header.has_value() && !header->empty();
    if (numeric) {
      auto [end, ec] = std::from_chars(header->data(), header->data() + header->size(), id);
      numeric = ec == std::errc() && end == header->data() + header->size();
    }
    if (!numeric) return responder.reject("missing channel id header");
    // A request without a web view counts as page number 0, which must match the number the
    // payload was parked under.
    ParkedPayloads::Page caller{request.webviewLabel, request.webview ? request.webview->page() : 0};
    std::optional<ParkedPayloads::Payload> payload = parked->take(id, caller);
    if (!payload) return responder.reject("data not found");
    if (auto* json = std::get_if<ParkedPayloads::JsonText>(&*payload)) {
      // The text is already JSON, so it goes into the Answer as it is; Answer::result would
      // serialise it a second time as a quoted string.
      return responder.answer(Answer{Answer::Kind::JsonValue, std::move(json->text), {}});
    }
    responder.resolveBytes(std::move(std::get<Bytes>(*payload)));
  });
  return table;
}

}  // namespace halvex::ipc
