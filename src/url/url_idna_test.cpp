// Hosts through the host parser, rule by rule, with the host a browser following the URL standard gives:
// UTS #46 ToASCII, non-transitional, CheckBidi and CheckJoiners on, CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace halvex::url {
namespace {

// One row of a table: a host as typed in a URL and what the parser must make of it. The rule text
// appears in failure messages and has no effect on the check.
struct Case {
  const char* rule;
  std::string host;
  std::optional<std::string> hostname;  // none: the URL fails to parse
};

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

void expectHosts(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto url = parse("http://" + c.host + "/");
    if (!c.hostname) {
      // The streamed hostname is evaluated when the expectation fails, which is exactly when there
      // is a parsed URL to read it from.
      EXPECT_FALSE(url.ok()) << c.rule << ": " << c.host << " parsed as " << url->hostname();
      continue;
    }
    // The next line dereferences the result, so a failed parse has to leave the function here; the
    // remaining rows of that table are then not run.
    ASSERT_TRUE(url.ok()) << c.rule << ": " << c.host << ": " << url.error().message;
    EXPECT_EQ(url->hostname(), *c.hostname) << c.rule << ": " << c.host;
  }
}

// The non-ASCII label next to an ASCII one sends the whole domain through ICU; without it "-x"
// would just be lower-cased. In "xn----eha" the prefix is followed by the literal hyphen, the
// Punycode delimiter and "eha".
TEST(UrlIdna, HyphensAreAllowedInEveryPosition) {
  expectHosts({
      {"leading", "-x.\u00DF", "-x.xn--zca"},
      {"trailing", "x-.\u00DF", "x-.xn--zca"},
      {"third and fourth", "ab--c.\u00DF", "ab--c.xn--zca"},
      {"third, fourth and last", "a\u2020--", "xn--a---kp0a"},
      {"leading, in a Unicode label", "-\u00FC", "xn----eha"},
      {"trailing, in a Unicode label", "\u00FC-", "xn----dha"},
      {"third and fourth, in a Unicode label", "\u00FC\u00FC--x", "xn----x-goaa"},
      {"a label of hyphens", "---.\u00FC", "---.xn--tda"},
      {"an A-label of a label with hyphens", "\u00FC.xn--a---kp0a", "xn--tda.xn--a---kp0a"},
      // The one hyphen rule left: a label must not begin with "xn--" once decoded.
      {"a label that decodes to xn--", "\u00FC.xn--xn---ooa", std::nullopt},
  });
}

// The first rows show that a joiner which is allowed changes the encoded label instead of being
// dropped. The A-label rows show that the same context check runs on the decoded text, so writing
// the label in Punycode does not bypass it.
TEST(UrlIdna, JoinersAreKeptWhereTheirContextAllowsThem) {
  expectHosts({
      {"ZWJ after a virama", "\u0DC1\u0DCA\u200D\u0DBB\u0DD3", "xn--10cl1a0b660p"},
      {"ZWNJ after a virama", "\u0915\u094D\u200C\u0937", "xn--11b2ezcs70k"},
      {"ZWNJ between joining letters", "\u0628\u200C\u0628", "xn--ngba799q"},
      {"ZWJ without a virama", "a\u200Db", std::nullopt},
      {"ZWNJ without a virama or joining letters", "a\u200Cb", std::nullopt},
      {"ZWJ at the start", "\u200D\u0915", std::nullopt},
      {"ZWNJ out of context, as an A-label", "\u00FC.xn--ab-j1t", std::nullopt},
      {"ZWJ after a virama, as an A-label", "\u00FC.xn--10cl1a0b660p", "xn--tda.xn--10cl1a0b660p"},
  });
}

TEST(UrlIdna, RightToLeftLabelsFollowTheBidiRule) {
  expectHosts({
      {"a right-to-left label", "\u05D0", "xn--4db"},
      {"ending in a European digit", "\u05D01", "xn--1-zhc"},
      {"with an Arabic-Indic digit", "\u0627\u0661", "xn--mgb0j"},
      {"starting with a digit", "1\u05D0", std::nullopt},
      {"starting with an Arabic-Indic digit", "\u0661\u0627", std::nullopt},
      {"mixing Arabic-Indic and European digits", "\u0627\u0661\u06F1", std::nullopt},
      {"holding a left-to-right letter", "\u05D0a", std::nullopt},
      {"next to a left-to-right label ending in a digit", "a1.\u05D0", "a1.xn--4db"},
      {"next to a left-to-right label starting with a digit", "1a.\u05D0", std::nullopt},
      // A label of digits is a left-to-right label that starts with a digit: the web view's engine refuses
      // these hosts too, however the right-to-left label is written.
      {"after a label that is a number", "1.\u05D0", std::nullopt},
      {"after a longer number", "123.\u05D0", std::nullopt},
      {"after a number written in full-width digits", "\uFF11.\u05D0", std::nullopt},
      {"after a number, as an A-label", "1.xn--4db", std::nullopt},
      {"before a label that is a number", "\u05D0.1.a", std::nullopt},
      {"a number label without a right-to-left label", "1.\u00FC", "1.xn--tda"},
  });
}

// The first rows reach ICU through the non-ASCII label, the later ones through the search for an
// "xn--" label. That search runs on lower-cased text, so "Xn--Zca" is found, and it looks at the
// start of each label, so "axn--b" is not.
TEST(UrlIdna, PunycodeLabelsMustDecodeToValidLabels) {
  expectHosts({
      {"valid", "\u00FC.xn--ls8h", "xn--tda.xn--ls8h"},
      {"upper-case prefix and digits", "\u00FC.XN--LS8H", "xn--tda.xn--ls8h"},
      {"decodes to a disallowed code point", "\u00FC.xn--a", std::nullopt},
      {"not Punycode", "\u00FC.xn--ls8h=", std::nullopt},
      {"empty", "\u00FC.xn--", std::nullopt},
      {"decodes to ASCII only", "\u00FC.xn--ab-", std::nullopt},
      {"decodes to a label that maps", "\u00FC.xn--pokxncvks", std::nullopt},
      {"a Unicode label behind xn--", "xn--\u00FC", std::nullopt},
      // ASCII domains with an "xn--" label are checked the same way.
      {"valid, in an ASCII domain", "a.b.XN--LS8H", "a.b.xn--ls8h"},
      {"valid, first in an ASCII domain", "Xn--Zca.a", "xn--zca.a"},
      {"empty, in an ASCII domain", "xn--", std::nullopt},
      {"empty, last in an ASCII domain", "a.xn--", std::nullopt},
      {"decodes to ASCII only, in an ASCII domain", "a.xn--ab-", std::nullopt},
      {"decodes to a label that maps, in an ASCII domain", "a.b.c.xn--pokxncvks", std::nullopt},
      {"not Punycode, in an ASCII domain", "xn--ls8h=", std::nullopt},
      {"decodes to a disallowed code point, in an ASCII domain", "a.xn--a", std::nullopt},
      {"xn-- inside a label is no A-label", "axn--b.xn-c", "axn--b.xn-c"},
  });
}

// ICU reports these lengths and empty labels as error bits, which the conversion masks out. The
// first row gives a label of 4 + 70 + 4 = 78 characters, and the long name has 8 + 260 + 1 = 269.
TEST(UrlIdna, LengthsAreNotLimited) {
  const std::string label70 = repeat("a", 70);
  const std::string name = repeat("abcdefghi.", 26);  // 260 code points
  expectHosts({
      {"a label over 63", "\u00FC" + label70, "xn--" + label70 + "-tgh"},
      {"an ASCII label over 63", "\u00FC." + label70, "xn--tda." + label70},
      {"a name over 253", "\u00FC." + name + "a", "xn--tda." + name + "a"},
      {"an empty label", "\u00FC..a", "xn--tda..a"},
      {"a trailing dot", "\u00FC.", "xn--tda."},
      {"a leading dot", ".\u00FC", ".xn--tda"},
  });
}

TEST(UrlIdna, IgnoredAndMappedCodePointsAreApplied) {
  expectHosts({
      {"soft hyphen", "a\u00AD\u00FC", "xn--a-eha"},
      {"zero width space", "\u00FC\u200B", "xn--tda"},
      {"variation selector", "\u00FC\uFE0F", "xn--tda"},
      {"only ignored code points", "\u00AD", std::nullopt},
      {"only ignored code points in a label", "a.\u00AD", "a."},
      {"full-width full stop", "\u00FC\uFF0Ea", "xn--tda.a"},
      {"ideographic full stop", "\u00FC\u3002a", "xn--tda.a"},
      {"half-width ideographic full stop", "\u00FC\uFF61a", "xn--tda.a"},
      {"full-width letters", "\uFF21\uFF22.\uFF43", "ab.c"},
      {"sharp s, non-transitional", "fa\u00DF", "xn--fa-hia"},
      {"final sigma, non-transitional", "\u03A3\u03C2", "xn--3xab"},
      {"upper case", "\u00DC", "xn--tda"},
      {"underscore (STD3 rules off)", "_\u00FC", "xn--_-eha"},
      {"maps to a forbidden code point", "\u2100\u00FC", std::nullopt},
      {"full-width percent", "\uFF05\u00FC", std::nullopt},
      {"disallowed code point", "a\uFFFD\u00FC", std::nullopt},
      {"leading combining mark", "\u0300\u00FC", std::nullopt},
      {"invalid UTF-8", "a%C3.\u00FC", std::nullopt},
  });
}

}  // namespace
}  // namespace halvex::url
