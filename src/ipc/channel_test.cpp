/*
 * Checks channels and the parked payload table: parsing, the switch between inline and fetched
 * messages, page ownership, indices and the "fetch" command. Scripts are compared as whole
 * strings, so a change in the script text of messageScript must be repeated here. FakeWebView
 * holds posted tasks until runPosted(), which lets a test change the page, or look at the scripts,
 * between a send and its delivery. Data ids start at 0 in each new table, and the expected scripts
 * rely on that.
 */
#include "ipc/channel.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "ipc/fake_webview_for_tests.h"
#include "ipc/page_port.h"

namespace halvex::ipc {
namespace {

using testing::FakeWebView;

// Builds the expected script for a parked message. The data id goes into the header and the
// channel id into runCallback, so swapped ids show up whenever the two differ.
std::string fetchScript(std::uint32_t channel, std::uint32_t dataId, std::uint32_t index) {
  return "window.__BRIDGE_INTERNALS__.invoke('plugin:__BRIDGE_CHANNEL__|fetch', null, { headers: { "
         "'Bridge-Channel-Id': '" +
         std::to_string(dataId) + "' } }).then((response) => window.__BRIDGE_INTERNALS__.runCallback(" +
         std::to_string(channel) + ", { message: response, index: " + std::to_string(index) +
         " })).catch(console.error)";
}

TEST(Channel, ParsesOnlyTheChannelPrefixWithADecimalU32) {
  EXPECT_EQ(Channel::parse("__CHANNEL__:4294967295", nullptr, nullptr)->id(), 4294967295u);
  // In order: no digits, one above the 32-bit maximum, a sign, a trailing letter, and no prefix.
  for (const char* bad :
       {"__CHANNEL__:", "__CHANNEL__:4294967296", "__CHANNEL__:-1", "__CHANNEL__:1a", "1"}) {
    Result<Channel> channel = Channel::parse(bad, nullptr, nullptr);
    ASSERT_FALSE(channel.ok()) << bad;
    EXPECT_EQ(channel.error().message, "invalid channel value `" + std::string(bad) +
                                           "`, expected a string in the `__CHANNEL__:ID` format");
  }
}

TEST(Channel, JsonSwitchesToTheFetchPathAt8192BytesAndRawAt1024) {
  ParkedPayloads parked;
  const ParkedPayloads::Page page{"main", 1};
  // The two quotes count towards the size: 8189 + 2 = 8191 is the largest inline text, and 8190 +
  // 2 = 8192 is the first to be parked.
  std::string text8191 = "\"" + std::string(8189, 'x') + "\"";
  std::string text8192 = "\"" + std::string(8190, 'x') + "\"";
  EXPECT_EQ(Channel::messageScript(5, 0, ParkedPayloads::JsonText{text8191}, parked, page),
            "window.__BRIDGE_INTERNALS__.runCallback(5, { message: " + text8191 + ", index: 0 })");
  EXPECT_EQ(Channel::messageScript(5, 1, ParkedPayloads::JsonText{text8192}, parked, page),
            fetchScript(5, 0, 1));

  EXPECT_EQ(
      Channel::messageScript(5, 2, Bytes{1, 2}, parked, page),
      "window.__BRIDGE_INTERNALS__.runCallback(5, { message: new Uint8Array([1,2]).buffer, index: 2 })");
  EXPECT_NE(Channel::messageScript(5, 3, Bytes(1023, 7), parked, page).find("new Uint8Array"),
            std::string::npos);
  // The data id is 1 although this is message 4: inline messages use no data id, and only message
  // 1 was parked before it, under id 0.
  EXPECT_EQ(Channel::messageScript(5, 4, Bytes(1024, 7), parked, page), fetchScript(5, 1, 4));

  auto json = parked.take(0, page);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(std::get<ParkedPayloads::JsonText>(*json).text, text8192);
  EXPECT_EQ(std::get<Bytes>(*parked.take(1, page)).size(), 1024u);
  // The take above removed the entry, so the same page gets nothing the second time.
  EXPECT_FALSE(parked.take(1, page).has_value());
}

TEST(ParkedPayloads, APayloadGoesOnlyToItsPageAndGoesWhenTheWebViewShowsAnother) {
  ParkedPayloads parked;
  std::uint32_t first = parked.park({"main", 1}, Bytes{1});
  std::uint32_t other = parked.park({"other", 1}, Bytes{2});
  std::uint32_t second = parked.park({"main", 2}, Bytes{3});
  EXPECT_FALSE(parked.take(first, {"main", 2}).has_value()) << "a later page of the same web view";
  EXPECT_FALSE(parked.take(first, {"other", 1}).has_value()) << "the same number in another web view";
  EXPECT_EQ(parked.size(), 3u) << "a refused fetch leaves the owner's payload";

  // Removes only the entry of page 1 in "main"; `second` and `other` must survive it, as the takes
  // below show.
  parked.keepOnly("main", 2);
  EXPECT_FALSE(parked.take(first, {"main", 1}).has_value()) << "gone with its page";
  EXPECT_EQ(std::get<Bytes>(*parked.take(second, {"main", 2})), Bytes{3});
  EXPECT_EQ(std::get<Bytes>(*parked.take(other, {"other", 1})), Bytes{2});
  EXPECT_EQ(parked.size(), 0u);
}

TEST(Channel, MessagesForAPageThatIsGoneAreNeitherEvaluatedNorParked) {
  auto view = std::make_shared<FakeWebView>();
  auto parked = std::make_shared<ParkedPayloads>();
  // The port is bound to page 1, so it keeps speaking for that page after the view has moved on.
  Channel channel = *Channel::parse("__CHANNEL__:3", std::make_shared<PagePort>(view, 1), parked);
  // At 9000 characters this would be parked if the page were still shown, so the size check at the
  // end covers parking as well as evaluation.
  channel.send(std::string(9000, 'x'));
  channel.send(1);  // sent while the page was shown, delivered after it has gone
  view->commit("https://other.example/");
  channel.send(std::string(9000, 'y'));
  channel.sendBytes(Bytes(2000, 1));
  channel.end();
  // The tasks run only now, after the commit, so the two messages sent before it are dropped as
  // well.
  view->runPosted();
  EXPECT_TRUE(view->scripts().empty());
  EXPECT_EQ(parked->size(), 0u);
}

TEST(Channel, MessagesTakeDistinctIndicesAcrossThreadsAndEndReportsTheCount) {
  auto view = std::make_shared<FakeWebView>();
  auto parked = std::make_shared<ParkedPayloads>();
  Channel channel = *Channel::parse("__CHANNEL__:9", view, parked);
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 25; ++i) channel.send(i);
    });
  }
  // All sends must have taken their index before end() reads the counter, otherwise the count of
  // 100 would not be certain.
  for (auto& s : senders) s.join();
  channel.end();
  EXPECT_TRUE(view->scripts().empty()) << "scripts reach the web view only on the main thread";
  view->runPosted();
  std::vector<std::string> scripts = view->scripts();
  // 4 threads with 25 messages each, plus the end script.
  ASSERT_EQ(scripts.size(), 101u);
  std::set<std::string> indices;
  // Leaves out the last script, which is the end script and has an index of its own. The order of
  // the others depends on the threads, so their indices are collected in a set: 100 distinct
  // entries mean that none was used twice.
  for (std::size_t i = 0; i + 1 < scripts.size(); ++i) {
    auto at = scripts[i].find("index: ");
    indices.insert(scripts[i].substr(at));
  }
  EXPECT_EQ(indices.size(), 100u);
  EXPECT_EQ(scripts.back(), "window.__BRIDGE_INTERNALS__.runCallback(9, { end: true, index: 100 })");
}

TEST(Channel, FetchAnswersAParkedPayloadOnceAndReportsItsTwoErrors) {
  auto parked = std::make_shared<ParkedPayloads>();
  // Parked for page number 0 because the requests below have no web view, and the handler then
  // uses 0 as the caller's page.
  std::uint32_t id = parked->park({"main", 0}, ParkedPayloads::JsonText{R"({"big":true})"});
  CommandTable table = channelCommands(parked);
  const Handler* fetch = table.find("fetch");
  ASSERT_NE(fetch, nullptr);

  auto call = [&](std::optional<std::string> header) {
    Request request;
    request.command = "plugin:__BRIDGE_CHANNEL__|fetch";
    request.shortCommand = "fetch";
    request.webviewLabel = "main";
    if (header) request.headers.add("Bridge-Channel-Id", *header);
    std::optional<Answer> answer;
    (*fetch)(request, Responder("fetch", [&](Answer a) { answer = std::move(a); }));
    // Dereferencing is valid because this handler answers before it returns.
    return *answer;
  };
  Answer first = call(std::to_string(id));
  EXPECT_EQ(first.kind, Answer::Kind::JsonValue);
  EXPECT_EQ(first.json, R"({"big":true})");
  // The error is compared as JSON text, hence the inner quotes. The id is the same as before, but
  // the first call took the payload.
  EXPECT_EQ(call(std::to_string(id)).json, R"("data not found")");
  EXPECT_EQ(call(std::nullopt).json, R"("missing channel id header")");
  EXPECT_EQ(call("x").json, R"("missing channel id header")");
}

TEST(ParkedPayloads, DataIdsComeFromOneCounterAcrossThreads) {
  ParkedPayloads parked;
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::set<std::uint32_t> ids;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        std::uint32_t id = parked.park({"main", 1}, Bytes{1});
        // Guards the set alone; park() is called outside this lock so that the threads really
        // compete for ids.
        std::lock_guard lock(mutex);
        ids.insert(id);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ids.size(), 200u);
  // 200 distinct ids with 199 as the largest can only be 0 to 199, so the counter left no gap.
  EXPECT_EQ(*ids.rbegin(), 199u);
}

}  // namespace
}  // namespace halvex::ipc
