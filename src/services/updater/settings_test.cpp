/*
 * Feeds small JSON sections to decodeSettings and loadUpdaterState and compares the decoded values
 * or the exact error text. The decodeSettings tests expect the bare message of the decoder or URL
 * parser. The loadUpdaterState tests expect the same kind of message behind a prefix that names
 * the configuration section. Exact comparison makes the wording part of what is tested, so a
 * changed message in the decoder needs a change here.
 */
#include "services/updater/settings.h"

#include <gtest/gtest.h>

#include "services/updater/feed/state.h"

namespace halvex::updater {
namespace {

using nlohmann::json;

// The section leaves out all five flags, so the checks for false below cover the defaults.
TEST(UpdaterSettings, decode_reads_the_built_in_section_and_applies_the_defaults) {
  auto settings = decodeSettings(json::parse(R"({
    "endpoints": ["https://127.0.0.1:8443/downloads/latest.json"],
    "pubkey": "a2V5",
    "windows": {"installMode": "passive"}
  })"));
  ASSERT_TRUE(settings.ok()) << settings.error().message;
  ASSERT_EQ(settings->endpoints.size(), 1u);
  EXPECT_EQ(settings->endpoints[0].href(), "https://127.0.0.1:8443/downloads/latest.json");
  EXPECT_EQ(settings->pubkey, "a2V5");
  EXPECT_FALSE(settings->dangerousInsecureTransportProtocol);
  EXPECT_FALSE(settings->dangerousAcceptInvalidCerts);
  EXPECT_FALSE(settings->dangerousAcceptInvalidHostnames);
  EXPECT_FALSE(settings->requireSignedVersion);
  EXPECT_FALSE(settings->allowDowngrades);
  ASSERT_TRUE(settings->windows.has_value());
  EXPECT_EQ(settings->windows->installMode, WindowsInstallMode::Passive);
}

TEST(UpdaterSettings, decode_accepts_every_flag_under_its_name_and_its_kebab_case_alias) {
  // Each row holds the two spellings of one flag. The loops try the ten keys one at a time, since
  // giving both spellings together is a duplicate.
  const char* names[][2] = {
      {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol"},
      {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs"},
      {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames"},
      {"requireSignedVersion", "require-signed-version"},
      {"allowDowngrades", "allow-downgrades"},
  };
  for (const auto& pair : names) {
    for (const char* key : pair) {
      // The JSON library reads a list of pairs that each begin with a string as an object, so this
      // is {"pubkey": "k", key: true}. The key is there because decoding fails without it.
      json section = {{"pubkey", "k"}, {key, true}};
      auto settings = decodeSettings(section);
      ASSERT_TRUE(settings.ok()) << key << ": " << settings.error().message;
      bool values[] = {settings->dangerousInsecureTransportProtocol, settings->dangerousAcceptInvalidCerts,
                       settings->dangerousAcceptInvalidHostnames, settings->requireSignedVersion,
                       settings->allowDowngrades};
      // One true value among the five means that the key was recognised and that the other four
      // flags kept their default.
      EXPECT_EQ(std::count(std::begin(values), std::end(values), true), 1) << key;
    }
  }
}

TEST(UpdaterSettings, decode_reports_the_decoder_messages) {
  struct Case {
    const char* section;
    const char* error;
  };
  // Each section has a single fault, so the order of decoding does not matter. The duplicate row
  // uses both spellings with different values, and the message names the camel-case one. The last
  // row shows that a null section fails on its type before any field is looked up.
  const Case cases[] = {
      {R"({"endpoints": []})", "missing field `pubkey`"},
      {R"({"pubkey": "k", "allowDowngrades": true, "allow-downgrades": false})",
       "duplicate field `allowDowngrades`"},
      {R"({"pubkey": "k", "requireSignedVersion": "yes"})",
       R"(invalid type: string "yes", expected a boolean)"},
      {R"({"pubkey": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"pubkey": "k", "endpoints": "https://x/"})",
       R"(invalid type: string "https://x/", expected a sequence)"},
      {R"({"pubkey": "k", "windows": {"installMode": "loud"}})",
       "unknown variant `loud`, expected one of `basicUi`, `quiet`, `passive`"},
      {"null", "invalid type: null, expected struct Config"},
  };
  for (const Case& c : cases) {
    // The inputs are valid JSON throughout, so json::parse succeeds and the error comes from
    // decodeSettings.
    auto settings = decodeSettings(json::parse(c.section));
    ASSERT_FALSE(settings.ok()) << c.section;
    EXPECT_EQ(settings.error().message, c.error) << c.section;
  }
}

TEST(UpdaterSettings, decode_ignores_unknown_keys) {
  auto settings = decodeSettings(json::parse(R"({"pubkey": "k", "somethingElse": [1, 2]})"));
  ASSERT_TRUE(settings.ok()) << settings.error().message;
  // Shows as well that endpoints may be left out altogether, unlike `pubkey`.
  EXPECT_TRUE(settings->endpoints.empty());
}

TEST(UpdaterSettings, an_endpoint_must_use_https_unless_insecure_transport_is_allowed) {
  auto insecure =
      decodeSettings(json::parse(R"({"pubkey": "k", "endpoints": ["http://example.com/latest.json"]})"));
  ASSERT_FALSE(insecure.ok());
  EXPECT_EQ(insecure.error().message,
            "The configured updater endpoint must use a secure protocol like `https`.");

  // The same endpoint with the flag set, here under its alias, so the https rule must see the
  // decoded value whichever spelling was used.
  auto allowed = decodeSettings(json::parse(
      R"({"pubkey": "k", "endpoints": ["http://example.com/latest.json"], "dangerous-insecure-transport-protocol": true})"));
  EXPECT_TRUE(allowed.ok());
}

TEST(UpdaterSettings, an_endpoint_that_is_not_a_url_fails_with_the_url_parser_text) {
  auto settings = decodeSettings(json::parse(R"({"pubkey": "k", "endpoints": ["not a url"]})"));
  ASSERT_FALSE(settings.ok());
  // The expected text comes from the parser itself, so this test holds whatever wording the parser
  // uses and only checks that decodeSettings adds nothing.
  auto direct = url::parse("not a url");
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(settings.error().message, direct.error().message);
}

TEST(UpdaterState, load_wraps_every_failure_in_the_configuration_message) {
  // Lacks `pubkey`, so the text after the prefix is the one decodeSettings gives for a missing
  // field.
  json section = {{"endpoints", json::array({"https://127.0.0.1/latest.json"})}};
  auto state = loadUpdaterState(&section, "");
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().message,
            "Error deserializing 'plugins.updater' within your Bridge configuration: missing field `pubkey`");

  // A null pointer stands for a configuration without the section and must give the same message
  // as a JSON null.
  auto absent = loadUpdaterState(nullptr, "");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(
      absent.error().message,
      "Error deserializing 'plugins.updater' within your Bridge configuration: invalid type: null, expected "
      "struct Config");
}

TEST(UpdaterState, load_keeps_the_settings_and_the_trusted_certificate) {
  json section = {{"pubkey", "k"}, {"endpoints", json::array({"https://127.0.0.1/latest.json"})}};
  auto state = loadUpdaterState(&section, "/etc/halvex/test.pem");
  // The path is only carried into the state: the test creates no such file, and loading must
  // succeed all the same.
  ASSERT_TRUE(state.ok()) << state.error().message;
  EXPECT_EQ(state->settings.pubkey, "k");
  EXPECT_EQ(state->trustedCertificateFile, "/etc/halvex/test.pem");
  // Neither value comes from the section, so a freshly loaded state must have no target and no
  // headers.
  EXPECT_FALSE(state->target.has_value());
  EXPECT_TRUE(state->headers.empty());
}

}  // namespace
}  // namespace halvex::updater
