/*
 * Builds whole contexts from a fixed test host and checks what start-up would hand out: URLs,
 * updater settings, identity, scripts, main window and icon. Hosts that carry more than a name and
 * port must be refused. The last two tests cover how a window's url field resolves against the
 * application URL. Each test builds the values it needs, so they can run in any order.
 */
#include "app/config/application_context.h"

#include <gtest/gtest.h>

#include <set>

#include "app/config/window_record_json.h"
#include "app/config/window_url.h"
#include "halvex/build_settings.h"

namespace halvex::app {
namespace {

// The port is there to show that it survives into the application and update URLs. The key is only
// compared as text, so it need not be a real one.
constexpr BuildSettings kSettings{"workspace.example:8443", "cHVia2V5"};

ApplicationContext context() {
  auto built = buildApplicationContext(kSettings, {"core", "dialog", "notification", "opener", "updater"});
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed build is reported
  // here before value() is called.
  EXPECT_TRUE(built.ok()) << built.error().message;
  return std::move(built).value();
}

TEST(ApplicationContext, TheApplicationUrlIsTheServiceHostsAppPage) {
  const auto ctx = context();
  EXPECT_EQ(ctx.applicationUrl().href(), "https://workspace.example:8443/app");
  EXPECT_EQ(ctx.config().frontendUrl, ctx.applicationUrl());
  // The policy derives its URL separately from the configuration, so this catches the two drifting
  // apart.
  EXPECT_EQ(ctx.capabilityPolicy().applicationUrl(), ctx.applicationUrl());
}

TEST(ApplicationContext, ServiceConfigFindsOnlyTheUpdaterEntry) {
  const auto ctx = context();
  const nlohmann::json* updater = ctx.serviceConfig("updater");
  ASSERT_NE(updater, nullptr);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*updater, (nlohmann::json{
                          {"endpoints", {"https://workspace.example:8443/downloads/latest.json"}},
                          {"pubkey", "cHVia2V5"},
                          {"requireSignedVersion", true},
                          {"windows", {{"installMode", "passive"}}},
                      }));
  // Service names without an entry must give nullptr, and "Updater" shows that case matters.
  for (const char* name : {"notification", "opener", "dialog", "halvex-push", "halvex-lock", "Updater", ""}) {
    EXPECT_EQ(ctx.serviceConfig(name), nullptr) << name;
  }
}

TEST(ApplicationContext, CarriesTheIdentityPackageDetailsAndPattern) {
  const auto ctx = context();
  // The identity comes from the build (HALVEX_VERSION; "Halvex" 1.4.0 unless a test build sets another).
  EXPECT_EQ(settings::kProductName, "Halvex");
  EXPECT_EQ(settings::kIdentifier, "com.halvexre.desktop");
  EXPECT_EQ(ctx.config().productName, settings::kProductName);
  EXPECT_EQ(ctx.config().version, settings::kVersion);
  EXPECT_EQ(ctx.config().identifier, settings::kIdentifier);
  EXPECT_EQ(ctx.config().bundle.minimumSystemVersion, "10.13");
  EXPECT_EQ(ctx.config().bundle.icon.front(), "icons/32x32.png");
  EXPECT_FALSE(ctx.config().security.freezePrototype);
  EXPECT_FALSE(ctx.config().security.contentSecurityPolicy.has_value());

  const PackageDetails& details = ctx.packageDetails();
  EXPECT_EQ(details.name, settings::kProductName);
  // The version has been parsed and is printed again here, so this also checks that the round trip
  // keeps the text.
  EXPECT_EQ(details.version.toString(), settings::kVersion);
  EXPECT_EQ(details.authors, "");
  EXPECT_EQ(details.description, "Halvex, your business workspace");
  EXPECT_EQ(details.packageName, "halvex-desktop");
  EXPECT_EQ(ctx.pattern(), "brownfield");

  auto scripts = ctx.pageInterfaceScripts();
  ASSERT_TRUE(scripts.has_value());
  // This must stop the test on a wrong count, since the indexing below is unchecked.
  ASSERT_EQ(scripts->size(), 5u);
  EXPECT_EQ((*scripts)[0], "core");
  EXPECT_EQ((*scripts)[4], "updater");
}

TEST(ApplicationContext, TheMainWindowDiffersFromTheDefaultsOnlyInItsSizeTitleAndBackground) {
  const auto ctx = context();
  ASSERT_EQ(ctx.config().windows.size(), 1u);
  WindowRecord main = ctx.config().windows.front();
  // mainWindowRecord() does not set the label, so "main" has to be the default of WindowRecord
  // itself.
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Halvex");
  EXPECT_EQ(main.width, 1360);
  EXPECT_EQ(main.height, 860);
  EXPECT_EQ(main.minWidth, 800.0);
  EXPECT_EQ(main.minHeight, 600.0);
  EXPECT_EQ(main.backgroundColor, (Color{255, 255, 255, 255}));

  // Resetting exactly those six fields gives the default record back.
  main.title = WindowRecord{}.title;
  main.width = WindowRecord{}.width;
  main.height = WindowRecord{}.height;
  main.minWidth.reset();
  main.minHeight.reset();
  main.backgroundColor.reset();
  // Comparing the whole record catches a changed field that the checks above do not name.
  EXPECT_EQ(main, WindowRecord{});
}

TEST(ApplicationContext, TheDefaultIconIsA32By32RgbaImageWithAVisibleMark) {
  const Icon icon = context().defaultWindowIcon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels × 4 channels is 4096 bytes. The lambda below indexes without bounds checks, so
  // a wrong size must end the test.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  auto pixel = [&](std::size_t x, std::size_t y) {
    // Rows come first, then four bytes per pixel: pixel (16, 2) starts at (2 × 32 + 16) × 4 = 320.
    const std::size_t at = (y * 32 + x) * 4;
    return std::array<std::uint8_t, 4>{icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2],
                                       icon.rgba[at + 3]};
  };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "corners are transparent";
  EXPECT_EQ(pixel(16, 2)[3], 255) << "the square is opaque";
  EXPECT_NE(pixel(10, 10), pixel(16, 4)) << "the mark differs from its background";
  std::set<std::array<std::uint8_t, 4>> colours;
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 32; ++x) colours.insert(pixel(x, y));
  }
  // The count covers all 1024 pixels and includes transparency as a colour, so blended edge pixels
  // would raise it and fail.
  EXPECT_EQ(colours.size(), 3u);
}

TEST(ApplicationContext, AServiceHostThatIsNotAPlainHostIsRefused) {
  // The hosts try to smuggle in a path, a user name, a query or a fragment, and 99999 exceeds the
  // highest port, 65535.
  for (const char* host : {"", "evil.example/path", "user@host.example", "host.example?x", "host.example#f",
                           "host.example:99999"}) {
    auto built = buildApplicationContext(BuildSettings{host, ""}, {});
    EXPECT_FALSE(built.ok()) << host;
  }
}

TEST(WindowUrl, ResolvesAgainstTheApplicationUrl) {
  // There is no slash after "app", so a relative reference replaces that last segment: "settings"
  // becomes "/settings", not "/app/settings".
  const url::Url app = *url::parse("https://workspace.example/app");
  struct Case {
    std::optional<std::string> json;  // the `url` field; none: absent
    std::string expected;
  };
  // "index.html" is the special case: it stands for the application URL itself, where plain
  // resolution would give "/index.html". Absolute URLs ignore the base.
  const Case cases[] = {
      {std::nullopt, "https://workspace.example/app"},
      {"index.html", "https://workspace.example/app"},
      {"settings", "https://workspace.example/settings"},
      {"/other/page?x=1", "https://workspace.example/other/page?x=1"},
      {"https://elsewhere.example/start", "https://elsewhere.example/start"},
      {"about:blank", "about:blank"},
  };
  for (const auto& c : cases) {
    // dump() adds the quotes and escapes. Going through the decoder also covers the default that
    // an absent field gets.
    const std::string text = c.json ? R"({"url": )" + nlohmann::json(*c.json).dump() + "}" : "{}";
    auto record = decodeWindowRecord(text);
    ASSERT_TRUE(record.ok()) << record.error().message;
    auto resolved = resolveWindowUrl(record->url, app);
    ASSERT_TRUE(resolved.ok()) << text << ": " << resolved.error().message;
    EXPECT_EQ(resolved->href(), c.expected) << text;
  }
}

TEST(WindowUrl, ARelativeReferenceThatCannotBeResolvedIsAnError) {
  const url::Url app = *url::parse("https://workspace.example/app");
  // The two slashes start a new host, and its "[" opens an IPv6 address that is never closed, so
  // parsing fails even with a valid base. Building the WindowUrl directly leaves the decoder out,
  // so the error comes from resolving.
  auto resolved = resolveWindowUrl(WindowUrl{"//[bad"}, app);
  ASSERT_FALSE(resolved.ok());
  EXPECT_TRUE(resolved.error().message.starts_with("invalid window url `//[bad`"))
      << resolved.error().message;
}

}  // namespace
}  // namespace halvex::app
