// Every case of the web-platform-tests URL data, run through parse() and the getters.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "url/url.h"

namespace halvex::url {
namespace {

// Cases this parser does not pass, keyed by input and base, with the reason. The test fails if a case
// outside this list fails, or if a listed case starts passing (so the list stays honest).
const std::map<std::pair<std::string, std::string>, std::string>& knownFailures() {
  static const std::map<std::pair<std::string, std::string>, std::string> cases = {};
  return cases;
}

// Cases this copy of the data expects to parse that the web view's engine refuses, and so does this
// parser: a label that begins with "xn--" must decode to a valid label ("xn--" alone decodes to nothing,
// "xn--pokxncvks" to a label that maps to another). Each must fail to parse.
const std::set<std::pair<std::string, std::string>>& refusedAceLabels() {
  static const std::set<std::pair<std::string, std::string>> cases = {
      {"http://a.b.c.xn--pokxncvks", ""},
      {"http://10.0.0.xn--pokxncvks", ""},
      {"http://a.b.c.XN--pokxncvks", ""},
      {"http://a.b.c.Xn--pokxncvks", ""},
      {"http://10.0.0.XN--pokxncvks", ""},
      {"http://10.0.0.xN--pokxncvks", ""},
      {"file://xn--/p", ""},
      {"https://xn--/", ""},
  };
  return cases;
}

nlohmann::json loadCases() {
  std::ifstream file(std::string(HALVEX_TESTDATA_DIR) + "/wpt/urltestdata.json");
  return nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
}

std::string str(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : "";
}

// Checks one case; returns "" when it passes, otherwise what went wrong.
std::string check(const nlohmann::json& test) {
  const std::string input = test["input"].get<std::string>();
  std::optional<Url> base;
  if (test["base"].is_string()) {
    auto parsedBase = parse(test["base"].get<std::string>());
    if (!parsedBase) return "base failed to parse";
    base = *parsedBase;
  }
  auto url = parse(input, base ? &*base : nullptr);
  if (test.value("failure", false)) {
    return url ? "parsed as " + url->href() + " but should fail" : "";
  }
  if (!url) return "failed: " + url.error().message;
  std::ostringstream diff;
  const std::pair<const char*, std::string> fields[] = {
      {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
      {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
      {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},
  };
  for (const auto& [name, actual] : fields) {
    if (actual != str(test[name]))
      diff << name << " is \"" << actual << "\", expected \"" << str(test[name]) << "\"; ";
  }
  if (test.contains("origin") && url->origin() != str(test["origin"])) {
    diff << "origin is \"" << url->origin() << "\", expected \"" << str(test["origin"]) << "\"; ";
  }
  // A serialised URL must parse back to itself.
  auto reparsed = parse(url->href());
  if (!reparsed || reparsed->href() != url->href()) diff << "href does not parse back to itself; ";
  return diff.str();
}

TEST(UrlWpt, EveryCaseOfTheUrlTestDataParsesAsExpectedExceptTheListedOnes) {
  const nlohmann::json cases = loadCases();
  ASSERT_TRUE(cases.is_array()) << "cannot read urltestdata.json";
  int total = 0, passed = 0;
  std::size_t seenRefused = 0;
  std::set<std::pair<std::string, std::string>> failedListed;
  for (const auto& test : cases) {
    if (!test.is_object()) continue;  // section comments
    ++total;
    const auto key = std::make_pair(test["input"].get<std::string>(), str(test["base"]));
    const bool refused = refusedAceLabels().contains(key);
    seenRefused += refused ? 1 : 0;
    const std::string problem = check(
        refused ? nlohmann::json{{"input", key.first}, {"base", test["base"]}, {"failure", true}} : test);
    const bool listed = knownFailures().contains(key);
    if (problem.empty()) {
      ++passed;
      EXPECT_FALSE(listed) << "listed as failing but passes: " << test.dump();
    } else if (listed) {
      failedListed.insert(key);
    } else {
      ADD_FAILURE() << test.dump() << "\n  " << problem;
    }
  }
  std::cout << "[ WPT ] " << passed << " of " << total << " URL cases pass\n";
  EXPECT_GT(total, 800);
  EXPECT_EQ(seenRefused, refusedAceLabels().size()) << "a refused case is no longer in the data";
}

}  // namespace
}  // namespace halvex::url
