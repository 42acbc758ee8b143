// Every case of the web-platform-tests URL Pattern data, run through create(), the component getters,
// test() and exec().
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "url/url_pattern.h"

namespace halvex::url {
namespace {

using nlohmann::json;

// Cases this matcher does not pass, by index in the data file, with the reason. The test fails if a case
// outside this list fails, or if a listed case starts passing (so the list stays honest). Empty: every
// case passes. Two deliberate departures from browsers are covered by no case here: author groups that
// nest unbounded repetition ("((?:a+)+)") are refused at create(), and lookbehind must have a bounded
// length (a PCRE2 limit).
const std::map<size_t, std::string>& knownFailures() {
  static const std::map<size_t, std::string> cases = {};
  return cases;
}

// The data holds a few lone UTF-16 surrogates ("\ud83d "), which no UTF-8 string can carry. Browsers
// turn them into U+FFFD before URLPattern sees them (the arguments are USVStrings), so do the same to the
// raw text before parsing it.
std::string replaceLoneSurrogates(const std::string& text) {
  auto hexAt = [&](size_t i) -> long {
    if (i + 6 > text.size() || text[i] != '\\' || (text[i + 1] != 'u')) return -1;
    const std::string digits = text.substr(i + 2, 4);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return -1;
    return std::stol(digits, nullptr, 16);
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    const long unit = hexAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long next = hexAt(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 11;
      } else {
        out += "\\ufffd";
        i += 5;
      }
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\ufffd";
      i += 5;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

const json& cases() {
  static const json data = [] {
    std::ifstream file(std::string(HALVEX_TESTDATA_DIR) + "/wpt/urlpatterntestdata.json");
    std::stringstream raw;
    raw << file.rdbuf();
    return json::parse(replaceLoneSurrogates(raw.str()), nullptr, /*allow_exceptions=*/false);
  }();
  return data;
}

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

UrlPatternInit toInit(const json& object) {
  UrlPatternInit init;
  std::optional<std::string>* fields[] = {&init.protocol, &init.username, &init.password, &init.hostname,
                                          &init.port,     &init.pathname, &init.search,   &init.hash};
  for (size_t i = 0; i < 8; ++i) {
    if (object.contains(kComponents[i])) *fields[i] = object[kComponents[i]].get<std::string>();
  }
  if (object.contains("baseURL")) init.baseURL = object["baseURL"].get<std::string>();
  return init;
}

const std::string& patternComponent(const UrlPattern& p, std::string_view name) {
  if (name == "protocol") return p.protocol();
  if (name == "username") return p.username();
  if (name == "password") return p.password();
  if (name == "hostname") return p.hostname();
  if (name == "port") return p.port();
  if (name == "pathname") return p.pathname();
  if (name == "search") return p.search();
  return p.hash();
}

const UrlPatternComponentResult& resultComponent(const UrlPatternResult& r, std::string_view name) {
  if (name == "protocol") return r.protocol;
  if (name == "username") return r.username;
  if (name == "password") return r.password;
  if (name == "hostname") return r.hostname;
  if (name == "port") return r.port;
  if (name == "pathname") return r.pathname;
  if (name == "search") return r.search;
  return r.hash;
}

// The constructor's argument forms; any other combination is a TypeError in a browser.
std::optional<Result<UrlPattern>> construct(const json& args) {
  UrlPatternOptions options;
  if (args.empty()) return UrlPattern::create(UrlPatternInit{});
  if (args[0].is_object()) {
    if (args.size() == 2 && args[1].is_object()) options.ignoreCase = args[1].value("ignoreCase", false);
    if (args.size() > 2 || (args.size() == 2 && !args[1].is_object())) return std::nullopt;
    return UrlPattern::create(toInit(args[0]), options);
  }
  const std::string pattern = args[0].get<std::string>();
  std::optional<std::string> base;
  size_t next = 1;
  if (args.size() > next && args[next].is_string()) base = args[next++].get<std::string>();
  if (args.size() > next && args[next].is_object())
    options.ignoreCase = args[next++].value("ignoreCase", false);
  if (args.size() > next) return std::nullopt;
  return UrlPattern::create(pattern, base ? std::optional<std::string_view>(*base) : std::nullopt, options);
}

// What a component's pattern should read when the case does not say, as the WPT harness derives it.
std::string defaultComponent(const json& entry, const std::string& component) {
  const json& args = entry["pattern"];
  if (entry.contains("exactly_empty_components")) {
    for (const auto& empty : entry["exactly_empty_components"]) {
      if (empty == component) return "";
    }
  }
  std::optional<Url> base;
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
    if (auto parsed = parse(args[0]["baseURL"].get<std::string>())) base = *parsed;
  } else if (args.size() > 1 && args[1].is_string()) {
    if (auto parsed = parse(args[1].get<std::string>())) base = *parsed;
  }
  static const std::map<std::string, std::vector<std::string>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  if (!args.empty() && args[0].is_object() && args[0].contains(component) &&
      !args[0][component].get<std::string>().empty()) {
    return args[0][component].get<std::string>();
  }
  if (!args.empty() && args[0].is_object()) {
    for (const std::string& e : earlier.at(component)) {
      if (args[0].contains(e)) return "*";
    }
  }
  if (base && component != "username" && component != "password") {
    if (component == "protocol") return base->scheme();
    if (component == "hostname") return base->hostname();
    if (component == "port") return base->port();
    if (component == "pathname") return base->pathname();
    if (component == "search") return base->query().value_or("");
    if (component == "hash") return base->fragment().value_or("");
  }
  return "*";
}

std::string groupsText(const std::vector<std::pair<std::string, std::optional<std::string>>>& groups) {
  json out = json::object();
  for (const auto& [name, value] : groups) out[name] = value ? json(*value) : json(nullptr);
  return out.dump();
}

// Checks one case; returns "" when it passes, otherwise what went wrong. Two things differ from the
// browser harness by construction of the C++ interface: exec(dict, baseURL) has no overload (so that
// argument form is the expected TypeError), and results do not echo `inputs` back (the caller has them).
std::string check(const json& entry) {
  const json& args = entry["pattern"];
  const auto created = construct(args);
  const bool expectError = entry.contains("expected_obj") && entry["expected_obj"] == "error";
  if (expectError) {
    if (!created.has_value() || !created->ok()) return "";
    return "create() succeeded but should fail";
  }
  if (!created.has_value()) return "argument form not supported";
  if (!created->ok()) return "create() failed: " + created->error().message;
  const UrlPattern& pattern = created->value();

  std::ostringstream diff;
  for (const char* component : kComponents) {
    std::string expected;
    if (entry.contains("expected_obj") && entry["expected_obj"].contains(component)) {
      expected = entry["expected_obj"][component].get<std::string>();
    } else {
      expected = defaultComponent(entry, component);
    }
    if (patternComponent(pattern, component) != expected) {
      diff << component << " pattern is \"" << patternComponent(pattern, component) << "\", expected \""
           << expected << "\"; ";
    }
  }
  if (!entry.contains("inputs")) return diff.str();

  const json& inputs = entry["inputs"];
  const json& expectedMatch = entry["expected_match"];
  const bool typeError = inputs.size() == 2 && inputs[0].is_object();  // exec(dict, baseURL) throws
  if (expectedMatch == "error") {
    if (!typeError) diff << "expected a TypeError from the argument form; ";
    return diff.str();
  }
  if (typeError) return diff.str() + "argument form not supported";

  bool tested = false;
  std::optional<UrlPatternResult> result;
  if (inputs.empty() || inputs[0].is_object()) {
    const UrlPatternInit init = inputs.empty() ? UrlPatternInit{} : toInit(inputs[0]);
    tested = pattern.test(init);
    result = pattern.exec(init);
  } else {
    const std::string input = inputs[0].get<std::string>();
    std::optional<std::string> base;
    if (inputs.size() > 1) base = inputs[1].get<std::string>();
    const auto baseView = base ? std::optional<std::string_view>(*base) : std::nullopt;
    tested = pattern.test(input, baseView);
    result = pattern.exec(input, baseView);
  }
  const bool shouldMatch = expectedMatch.is_object();
  if (tested != shouldMatch) diff << "test() is " << tested << "; ";
  if (result.has_value() != shouldMatch) {
    diff << "exec() " << (result ? "matched" : "did not match") << "; ";
    return diff.str();
  }
  if (!shouldMatch) return diff.str();

  std::vector<std::string> exactlyEmpty;
  if (entry.contains("exactly_empty_components")) exactlyEmpty = entry["exactly_empty_components"];
  for (const char* component : kComponents) {
    json expected;
    if (expectedMatch.contains(component)) {
      expected = expectedMatch[component];
    } else {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (std::find(exactlyEmpty.begin(), exactlyEmpty.end(), component) == exactlyEmpty.end()) {
        expected["groups"]["0"] = "";
      }
    }
    const UrlPatternComponentResult& actual = resultComponent(*result, component);
    if (actual.input != expected["input"].get<std::string>()) {
      diff << component << " input is \"" << actual.input << "\", expected " << expected["input"].dump()
           << "; ";
    }
    json actualGroups = json::parse(groupsText(actual.groups));
    if (actualGroups != expected["groups"]) {
      diff << component << " groups are " << actualGroups.dump() << ", expected " << expected["groups"].dump()
           << "; ";
    }
  }
  return diff.str();
}

TEST(UrlPatternWpt, the_data_file_loads) {
  ASSERT_TRUE(cases().is_array());
  EXPECT_EQ(cases().size(), 369u);
}

class UrlPatternWptCase : public testing::TestWithParam<size_t> {};

TEST_P(UrlPatternWptCase, matches_the_expected_outcome) {
  const size_t index = GetParam();
  ASSERT_TRUE(cases().is_array());
  ASSERT_LT(index, cases().size());
  const json& entry = cases()[index];
  const std::string problem = check(entry);
  const auto known = knownFailures().find(index);
  if (known == knownFailures().end()) {
    EXPECT_EQ(problem, "") << "case " << index << ": " << entry.dump();
  } else {
    EXPECT_NE(problem, "") << "case " << index << " now passes; remove it from the known failures ("
                           << known->second << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(AllCases, UrlPatternWptCase, testing::Range<size_t>(0, 369),
                         [](const testing::TestParamInfo<size_t>& param) {
                           return "case" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace halvex::url
