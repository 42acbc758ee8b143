/*
 * Drives a real Bridge through both of its ways in, with a fake web view in place of the engine
 * and a command table whose handlers answer in different ways. The fixture's callbacks append to
 * shared vectors: each access check, each request that reached the recording handler, each log
 * line. A test sends a call, drains the view's main-thread queue with runPosted, then compares the
 * responses or scripts with those vectors. An empty vector is as much a result as a full one,
 * since it shows how far a refused call got.
 */
#include "ipc/bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "ipc/fake_webview_for_tests.h"
#include "ipc/input_limits.h"

namespace halvex::ipc {
namespace {

using testing::FakeWebView;

// Twenty characters, none of which needs escaping in JSON, so postMessage can paste the key in as
// it stands.
constexpr const char* kKey = "abcdeABCDE0123456789";

// The callbacks given to the bridge and the handlers in the table capture the fixture, so neither
// may be used after it is destroyed.
class BridgeTest : public ::testing::Test {
 protected:
  // Runs after the member initializers, so the bridge already exists when the commands are added.
  // That works because findService hands out the table's address at each lookup, not its contents
  // at construction.
  BridgeTest() {
    notification.add("notify", [this](Request request, Responder responder) {
      seen.push_back(request);
      responder.resolve(nullptr);
    });
    notification.add("later", [this](Request request, Responder responder) {
      // The worker takes its own copies of the responder and the request, because the handler
      // returns before the thread has finished. The text it answers tells which alternative of the
      // body variant arrived.
      workers.emplace_back(
          [responder, request] { responder.resolve(request.body.index() == 0 ? "json" : "raw"); });
    });
    notification.add("echo_bytes", [](Request, Responder responder) {
      responder.resolveBytes(Bytes{1, 2, 3});
    });
    notification.add("fail", [](Request, Responder responder) { responder.reject("it failed"); });
    notification.add("throws", [](Request, Responder) -> void { throw std::runtime_error("thrown"); });
    notification.add("stream", [this](Request request, Responder responder) {
      Result<Channel> channel =
          Channel::parse(std::get<Json>(request.body).value("onEvent", ""), request.webview, request.parked);
      if (!channel) return responder.reject(channel.error());
      // Keeps the channel beyond the handler's return, so that a test can send on it later, even
      // after the page has changed.
      channels.push_back(*channel);
      responder.resolve(nullptr);
    });
  }
  ~BridgeTest() override {
    // A std::thread destroyed while joinable ends the process, and the workers use objects of the
    // fixture, so they are joined before any member goes. A test that joins them itself must clear
    // the vector, since a second join throws.
    for (auto& worker : workers) worker.join();
  }

  std::shared_ptr<Bridge> makeBridge() {
    BridgeConfig config;
    config.invokeKey = kKey;
    config.checkAccess = [this](const std::string& command, const std::string& window,
                                const std::string& webview,
                                const url::Url& origin) -> Result<std::shared_ptr<const Grants>> {
      // Recorded before the decision, so refused commands are counted too. An empty `checks`
      // therefore means that the gate was never asked.
      checks.push_back(command + " " + window + " " + webview + " " + origin.href());
      // Any command with "denied" in its name is refused, whatever service it names;
      // "plugin:denied|x" gets the gate's text although no such service is registered.
      if (command.find("denied") != std::string::npos)
        return fail("Command " + command + " not allowed by ACL");
      // A null grants pointer inside a successful Result still means permitted; only the Error
      // above refuses.
      return std::shared_ptr<const Grants>();
    };
    config.findService = [this](std::string_view service) -> const CommandTable* {
      return service == "notification" ? &notification : nullptr;
    };
    config.logLine = [this](std::string_view line) { log.emplace_back(line); };
    return std::make_shared<Bridge>(std::move(config));
  }

  // The command goes into the path unchanged, so a caller that wants percent-encoding passes it
  // already encoded. Callback 11 and error 22 are the same ids that postMessage uses.
  SchemeRequest post(const std::string& command, std::string key = kKey, std::string body = "{}") {
    SchemeRequest request;
    request.method = "POST";
    request.path = "/" + command;
    request.headers = {{"Content-Type", "application/json"},
                       {"Bridge-Invoke-Key", key},
                       {"Origin", "https://work.example"},
                       {"Bridge-Callback", "11"},
                       {"Bridge-Error", "22"}};
    request.body = std::move(body);
    return request;
  }

  // Sends one scheme request and returns its responses (none, or one).
  std::vector<SchemeResponse> send(const SchemeRequest& request) {
    // The completion refers to this local vector, so `send` suits only calls that are answered by
    // the time runPosted returns. A call to "later" may be answered after that, which is why its
    // test calls onSchemeRequest itself with a vector that lives longer.
    std::vector<SchemeResponse> responses;
    bridge->onSchemeRequest(view, request, [&](SchemeResponse r) { responses.push_back(std::move(r)); });
    view->runPosted();
    return responses;
  }

  // Both arguments are pasted between quotes without escaping. A caller can thus pass JSON
  // escapes: a backslash followed by "n" in `key` becomes a line feed once the bridge decodes the
  // text.
  std::string postMessage(const std::string& cmd, const std::string& key = kKey) {
    return R"({"cmd":")" + cmd + R"(","callback":11,"error":22,"payload":{"a":1},"__BRIDGE_INVOKE_KEY__":")" +
           key + R"("})";
  }

  CommandTable notification;
  std::vector<Channel> channels;
  std::vector<Request> seen;
  std::vector<std::string> checks;
  std::vector<std::string> log;
  std::vector<std::thread> workers;
  std::shared_ptr<FakeWebView> view = std::make_shared<FakeWebView>();
  // Must stay the last member: makeBridge hands out callbacks that use the table and the vectors
  // above, and members are destroyed in reverse order, so the table outlives the fixture's hold on
  // the bridge.
  std::shared_ptr<Bridge> bridge = makeBridge();
};

TEST_F(BridgeTest, APercentEncodedServiceCommandIsCheckedRoutedAndAnsweredOk) {
  // %3A is ":" and %7C is "|", so the gate and the handler must both see the decoded
  // "plugin:notification|notify".
  std::vector<SchemeResponse> responses = send(post("plugin%3Anotification%7Cnotify"));
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, 200);
  EXPECT_EQ(responses[0].headers.get("bridge-response"), "ok");
  EXPECT_EQ(responses[0].body, "null");
  ASSERT_EQ(checks.size(), 1u);
  // The Origin header had no trailing slash; the gate receives a parsed URL, whose href ends in
  // "/".
  EXPECT_EQ(checks[0], "plugin:notification|notify main content https://work.example/");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].command, "plugin:notification|notify");
  EXPECT_EQ(seen[0].shortCommand, "notify");
  EXPECT_EQ(seen[0].windowLabel, "main");
  ASSERT_NE(seen[0].webview, nullptr);
  EXPECT_EQ(seen[0].webview->label(), "content");
  EXPECT_EQ(seen[0].webview->page(), view->currentPage());
  EXPECT_EQ(seen[0].headers.get("Bridge-Callback"), "11");
}

TEST_F(BridgeTest, RoutingErrorsNameTheServiceOrTheShortCommand) {
  // Expected bodies are JSON texts, hence the quotes inside the raw strings. Without a "|" the
  // short command is empty, which leaves two spaces in "Command  not found"; anything after a
  // second "|" is ignored; a name without the "plugin:" prefix is reported whole.
  const std::pair<std::string, std::string> cases[] = {
      {"plugin:denied|x", R"("Command plugin:denied|x not allowed by ACL")"},
      {"plugin:dialog|message", R"("plugin dialog not found")"},
      {"plugin:notification|nope", R"("Command nope not found")"},
      {"plugin:notification", R"("Command  not found")"},
      {"plugin:notification|notify|ignored", "null"},
      {"app_command", R"("Command app_command not found")"},
  };
  for (const auto& [command, body] : cases) {
    std::vector<SchemeResponse> responses = send(post(command));
    ASSERT_EQ(responses.size(), 1u) << command;
    EXPECT_EQ(responses[0].body, body) << command;
  }
  EXPECT_EQ(seen.back().shortCommand, "notify");
}

// Both ways in (a scheme request and a posted message) drop a key of another length: empty, a prefix, the key
// with more after it, the key twice.
TEST_F(BridgeTest, AKeyOfAnotherLengthIsDroppedOnBothWaysIn) {
  const std::string key = kKey;
  // For the 20-character key these have lengths 0, 1, 19, 21 and 40.
  const std::string others[] = {"", key.substr(0, 1), key.substr(0, key.size() - 1), key + "0", key + key};
  for (const std::string& other : others) {
    EXPECT_TRUE(send(post("plugin:notification|notify", other)).empty()) << '"' << other << '"';
    bridge->onScriptMessage(view,
                            {postMessage("plugin:notification|notify", other), "https://work.example/app"});
    view->runPosted();
  }
  EXPECT_TRUE(view->scripts().empty());
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(checks.empty());
  // Five keys, each tried on both ways in, give ten lines: one for each dropped call.
  EXPECT_EQ(log.size(), 2 * std::size(others));
}

TEST_F(BridgeTest, AWrongInvokeKeyIsDroppedWithOneLogLineThatNeverShowsTheExpectedKey) {
  // The command is one that the gate would refuse. If the gate ran before the key check, `checks`
  // would hold an entry and the page would get an answer.
  std::vector<SchemeResponse> responses = send(post("plugin:denied|x", "wrong-key"));
  EXPECT_TRUE(responses.empty());
  EXPECT_TRUE(checks.empty()) << "the key is checked before the access check";
  bridge->onScriptMessage(
      view, {postMessage("plugin:notification|notify", "other\\nkey"), "https://work.example/app"});
  view->runPosted();
  EXPECT_TRUE(view->scripts().empty());
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("wrong-key"), std::string::npos);
  EXPECT_NE(log[1].find(R"(other\nkey)"), std::string::npos);
  for (const std::string& line : log) {
    EXPECT_EQ(line.find(kKey), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST_F(BridgeTest, TheSchemeAnswersOptionsOtherMethodsAndAMissingWebView) {
  // No key, origin or path is set: a preflight has to be answered without them.
  SchemeRequest options;
  options.method = "OPTIONS";
  auto preflight = send(options);
  ASSERT_EQ(preflight.size(), 1u);
  EXPECT_EQ(preflight[0].headers.get("Access-Control-Allow-Headers"), "*");

  SchemeRequest get = post("plugin:notification|notify");
  get.method = "GET";
  auto refused = send(get);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].status, 405);
  EXPECT_EQ(refused[0].body, "only POST and OPTIONS are allowed");

  // There is no view whose queue could be drained here, so the completion has to run before
  // onSchemeRequest returns.
  std::vector<SchemeResponse> gone;
  bridge->onSchemeRequest(nullptr, post("plugin:notification|notify"),
                          [&](SchemeResponse r) { gone.push_back(r); });
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].status, 500);
  EXPECT_EQ(gone[0].body, "failed to acquire webview reference");

  SchemeRequest noOrigin = post("plugin:notification|notify");
  noOrigin.headers.set("Origin", "");
  auto malformed = send(noOrigin);
  ASSERT_EQ(malformed.size(), 1u);
  EXPECT_EQ(malformed[0].status, 500);
  EXPECT_EQ(malformed[0].body, "Origin header is not a valid URL");
  // Failures need this header as well: without it a page of another origin could not read the
  // status or the error text.
  for (const auto& response : {preflight[0], refused[0], gone[0], malformed[0]}) {
    EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "*");
  }
}

TEST_F(BridgeTest, AnAnswerFromAnotherThreadReachesThePageOnlyThroughTheMainThread) {
  std::vector<SchemeResponse> responses;
  bridge->onSchemeRequest(view, post("plugin:notification|later", kKey, ""),
                          [&](SchemeResponse r) { responses.push_back(std::move(r)); });
  // Joining first proves that the worker has already answered. The response list is still empty
  // after that, so the answer is waiting in the view's queue, and runPosted then reports exactly
  // one task.
  for (auto& worker : workers) worker.join();
  workers.clear();
  EXPECT_TRUE(responses.empty());
  EXPECT_EQ(view->runPosted(), 1);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].body, R"("json")");
}

TEST_F(BridgeTest, MessageHandlerCallsAnswerThroughCallbackScripts) {
  bridge->onScriptMessage(view, {postMessage("plugin:notification|notify"), "https://work.example/app"});
  bridge->onScriptMessage(view, {postMessage("plugin:notification|echo_bytes"), "https://work.example/app"});
  bridge->onScriptMessage(view, {postMessage("plugin:notification|fail"), "https://work.example/app"});
  bridge->onScriptMessage(view, {postMessage("plugin:notification|throws"), "https://work.example/app"});
  view->runPosted();
  // Results go to callback 11 and errors to 22. Bytes are written as an array of numbers, and an
  // exception that leaves a handler becomes an error with its what() text.
  EXPECT_EQ(view->scripts(), (std::vector<std::string>{
                                 "window.__BRIDGE_INTERNALS__.runCallback(11, null)",
                                 "window.__BRIDGE_INTERNALS__.runCallback(11, [1,2,3])",
                                 R"(window.__BRIDGE_INTERNALS__.runCallback(22, "it failed"))",
                                 R"(window.__BRIDGE_INTERNALS__.runCallback(22, "thrown"))",
                             }));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<Json>(seen[0].body), (Json{{"a", 1}}));
  // Here the origin given to the gate is the frame's URL with its path, whereas a scheme request
  // is judged by its Origin header.
  EXPECT_EQ(checks[0], "plugin:notification|notify main content https://work.example/app");
}

TEST_F(BridgeTest, UndecodableMessagesOnlyLogAConsoleErrorAndInvalidUtf8IsIgnored) {
  bridge->onScriptMessage(view, {R"({"callback":1})", "https://work.example/app"});
  // The byte 0xFF never occurs in UTF-8. This message adds no script, so the single console error
  // expected below belongs to the message before it.
  bridge->onScriptMessage(view, {"\xFF", "https://work.example/app"});
  view->runPosted();
  EXPECT_EQ(view->scripts(), (std::vector<std::string>{R"(console.error("missing field `cmd`"))"}));
  EXPECT_TRUE(checks.empty());
}

TEST_F(BridgeTest, APostedMessageIsKeyCheckedBeforeAnythingOfItsPayloadIsBuilt) {
  // The key is written last, after options and payload, so the bridge has to get past both of them
  // before it can compare it.
  auto text = [](const std::string& key, const std::string& payload, const std::string& options = "{}") {
    return R"({"cmd":"plugin:notification|notify","callback":11,"error":22,"options":)" + options +
           R"(,"payload":)" + payload + R"(,"__BRIDGE_INVOKE_KEY__":")" + key + R"("})";
  };
  // values(3) gives "[256,256,256]". 256 is one more than a byte can hold, so the list cannot be
  // taken for bytes as [1,2,3] is in the last case.
  auto values = [](std::size_t count) {
    std::string list = "[256";
    for (std::size_t i = 1; i < count; ++i) list += ",256";
    return list + "]";
  };
  const std::string huge = values(1100000);  // over the budget of any text
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> scripts;  // what the page is sent
    bool logged;                       // the wrong-key line
    bool dispatched;
  };
  // The same three malformed inputs appear with a wrong and with the right key. With the wrong one
  // the page is told nothing and one line is logged; with the right one the parse error goes to
  // callback 22 and nothing is logged.
  const Case cases[] = {
      {"wrong key, payload over the budget", text("wrong", huge), {}, true, false},
      {"wrong key, malformed options", text("wrong", "{}", R"({"headers":{"a":1}})"), {}, true, false},
      {"wrong key, bytes", text("wrong", "[1,2,3]"), {}, true, false},
      {"wrong key, nested too deep",
       text("wrong", std::string(200, '[') + std::string(200, ']')),
       {},
       true,
       false},
      {"right key, payload over the budget",
       text(kKey, huge),
       {R"(window.__BRIDGE_INTERNALS__.runCallback(22, "more than 1048576 values"))"},
       false,
       false},
      {"right key, malformed options",
       text(kKey, "{}", R"({"headers":{"a":1}})"),
       {R"(window.__BRIDGE_INTERNALS__.runCallback(22, "invalid type: integer `1`, expected a string"))"},
       false,
       false},
      {"right key, nested too deep",
       text(kKey, std::string(200, '[') + std::string(200, ']')),
       {R"(window.__BRIDGE_INTERNALS__.runCallback(22, "recursion limit exceeded"))"},
       false,
       false},
      {"right key, bytes",
       text(kKey, "[1,2,3]"),
       {"window.__BRIDGE_INTERNALS__.runCallback(11, null)"},
       false,
       true},
  };
  for (const Case& c : cases) {
    // A fresh view for each case keeps the scripts of earlier cases out of the comparison. The
    // bridge can stay, because the view is passed in with every call.
    view = std::make_shared<FakeWebView>();
    log.clear();
    seen.clear();
    bridge->onScriptMessage(view, {c.text, "https://work.example/app"});
    view->runPosted();
    EXPECT_EQ(view->scripts(), c.scripts) << c.what;
    EXPECT_EQ(log.size(), c.logged ? 1u : 0u) << c.what;
    EXPECT_EQ(seen.size(), c.dispatched ? 1u : 0u) << c.what;
  }
  // `seen` is cleared at the start of each case, so this reads the last one; the dispatched bytes
  // case has to stay at the end of the table.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<Bytes>(seen[0].body), (Bytes{1, 2, 3})) << "bytes arrive as bytes, as over the scheme";
}

TEST_F(BridgeTest, TheChannelFetchIsServedByTheBridgeItself) {
  // Parked under the label and page that the fetching view will present; a fetch from another page
  // would not find it.
  std::uint32_t id = bridge->parked()->park({"content", view->currentPage()}, Bytes{4, 5});
  SchemeRequest request = post("plugin%3A__BRIDGE_CHANNEL__%7Cfetch", kKey, "null");
  request.headers.add("Bridge-Channel-Id", std::to_string(id));
  auto responses = send(request);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].headers.get("Content-Type"), "application/octet-stream");
  EXPECT_EQ(responses[0].body, std::string("\x04\x05", 2));
  // Fetching takes the payload out, so the same id finds nothing the second time.
  auto again = send(request);
  EXPECT_EQ(again[0].body, R"("data not found")");
}

TEST_F(BridgeTest, ARequestOverACapIsRefusedWithItsTextAndNothingIsDispatched) {
  SchemeRequest refused = post("plugin:notification|notify");
  refused.refusal = requestHeadTooLarge();
  // One byte over the cap with `refusal` left empty, so the bridge itself has to measure the body
  // and cannot rely on the binding.
  SchemeRequest over = post("plugin:notification|notify", kKey, std::string(kMaxRequestBodyBytes + 1, ' '));
  for (SchemeRequest* request : {&refused, &over}) {
    std::vector<SchemeResponse> responses = send(*request);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, 500);
    EXPECT_EQ(responses[0].headers.get("Content-Type"), "text/plain");
  }
  EXPECT_EQ(send(post("plugin:notification|notify", kKey, "{}"))[0].status, 200);
  EXPECT_EQ(checks.size(), 1u) << "refused requests reach neither the access check nor a service";
  EXPECT_EQ(seen.size(), 1u);

  EXPECT_EQ(requestHeadTooLarge(), "request path and headers are larger than 65536 bytes");
  // Exactly at the cap is still accepted. The content type is changed because a body of spaces is
  // not JSON, while as raw bytes it arrives whole.
  SchemeRequest atCap = post("plugin:notification|notify", kKey, std::string(kMaxRequestBodyBytes, ' '));
  atCap.headers.set("Content-Type", "application/octet-stream");
  std::vector<SchemeResponse> fits = send(atCap);
  EXPECT_EQ(fits[0].status, 200);
  EXPECT_EQ(std::get<Bytes>(seen.back().body).size(), kMaxRequestBodyBytes);
}

TEST_F(BridgeTest, APostedTextOverTheCapOnlyTellsThePage) {
  std::string over = postMessage("plugin:notification|notify");
  // Pads the text to exactly one byte over the cap. Trailing spaces keep it valid JSON with the
  // right key, so its size is the only ground for refusing it.
  over.append(kMaxPostedMessageBytes + 1 - over.size(), ' ');
  bridge->onScriptMessage(view, {over, "https://work.example/app"});
  ScriptMessage uncopied{"", "https://work.example/app"};
  uncopied.tooLarge = true;
  bridge->onScriptMessage(view, uncopied);
  view->runPosted();
  const std::string told = R"(console.error("message is larger than 67174400 bytes"))";
  EXPECT_EQ(view->scripts(), (std::vector<std::string>{told, told}));
  EXPECT_TRUE(checks.empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(BridgeTest, TheWrongKeyLineShowsABoundedEscapedPrefixOfWhatCame) {
  std::string command = "plugin:notification|" + std::string(100000, 'c');
  // JSON escapes: the key the bridge decodes starts with ESC and U+009B, characters that drive terminals.
  std::string key = "\\u001b[2J\\u009b" + std::string(10000, 'k');
  bridge->onScriptMessage(view, {postMessage(command, key), "https://work.example/app"});
  ASSERT_EQ(log.size(), 1u);
  const std::string& line = log[0];
  EXPECT_LT(line.size(), 400u) << line;
  EXPECT_NE(line.find(R"(received "\u001b[2J\u009bkkkkkkkk)"), std::string::npos) << line;
  // The count is of decoded UTF-8 bytes: ESC is 1, "[2J" is 3, U+009B is 2, and with 10000 times
  // "k" that makes 10006. The command is 20 bytes of prefix and 100000 of "c".
  EXPECT_NE(line.find("(cut, 10006 bytes in all)"), std::string::npos) << line;
  EXPECT_NE(line.find("(cut, 100020 bytes in all)"), std::string::npos) << line;
  for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
}

TEST_F(BridgeTest, ParkedPayloadsAndLateAnswersStayWithThePageThatMadeTheCall) {
  const std::string streamCall =
      R"({"cmd":"plugin:notification|stream","callback":11,"error":22,"payload":{"onEvent":"__CHANNEL__:7"},)"
      R"("__BRIDGE_INVOKE_KEY__":")" +
      std::string(kKey) + R"("})";
  // Parks a large channel message of a call made now; returns its data id.
  auto park = [&] {
    bridge->onScriptMessage(view, {streamCall, "https://work.example/app"});
    channels.back().send(std::string(9000, 'x'));
    view->runPosted();
    std::string script = view->lastScript();
    auto at = script.find("'Bridge-Channel-Id': '");
    EXPECT_NE(at, std::string::npos) << script;
    // The marker searched for is 22 characters long, so the id starts at `at + 22` and runs up to
    // the next single quote.
    return script.substr(at + 22, script.find('\'', at + 22) - at - 22);
  };
  auto fetch = [&](const std::string& dataId) {
    SchemeRequest request = post("plugin%3A__BRIDGE_CHANNEL__%7Cfetch", kKey, "null");
    request.headers.add("Bridge-Channel-Id", dataId);
    return send(request)[0].body;
  };

  // 9000 characters and the two quotes of the JSON string make 9002.
  EXPECT_EQ(fetch(park()).size(), 9002u) << "the page that made the call fetches its payload";

  // Navigation and reload commit a new page: what the old one parked goes, whatever the new one asks.
  std::string left = park();
  view->commit("https://evil.example/");
  bridge->onPageCommitted(*view);
  EXPECT_EQ(bridge->parked()->size(), 0u);
  EXPECT_EQ(fetch(left), R"("data not found")");

  // Nor can the next page take a payload of the previous one before the commit is reported.
  std::string early = park();
  // onPageCommitted is deliberately not called here, so the payload has not been cleared away; the
  // fetch fails because the view's current page is no longer the one it was parked for.
  view->commit("https://work.example/app");
  EXPECT_EQ(fetch(early), R"("data not found")");

  // Answers and channel messages of a page's calls that come after it has gone reach no later page.
  bridge->onScriptMessage(view, {postMessage("plugin:notification|later"), "https://work.example/app"});
  bridge->onScriptMessage(view, {streamCall, "https://work.example/app"});
  channels.back().send(1);
  // Drops the scripts evaluated so far, so that the check below sees only what runs after the
  // commit.
  view->clearScripts();
  // The worker may resolve before or after this commit. Either way its answer waits in the queue
  // until runPosted, so the outcome does not depend on thread timing.
  view->commit("https://evil.example/");
  for (auto& worker : workers) worker.join();
  workers.clear();
  log.clear();
  view->runPosted();
  EXPECT_TRUE(view->scripts().empty()) << view->lastScript();
  // The dropped answer, and only the answer, leaves one line.
  EXPECT_EQ(log,
            (std::vector<std::string>{
                R"([halvex ipc] dropped the answer to "plugin:notification|later": the page that made the )"
                R"(call is gone)"}));
}

}  // namespace
}  // namespace halvex::ipc
