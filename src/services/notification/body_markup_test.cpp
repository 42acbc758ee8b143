/*
 * Runs one table of bodies through both modes: each row must give its escaped form with markup on
 * and come back unchanged with it off.
 */
#include "services/notification/body_markup.h"

#include <gtest/gtest.h>

namespace halvex::notification {
namespace {

TEST(BodyMarkup, a_server_that_reads_markup_gets_the_text_escaped_and_any_other_gets_it_unchanged) {
  struct Case {
    std::string body;
    std::string escaped;
  };
  // An existing entity is escaped again, so the user sees "&amp;" as typed. The lengths 5 and 8
  // keep the embedded NUL, where a plain literal would end.
  const Case cases[] = {
      {"", ""},
      {"Hi there", "Hi there"},
      {"AT&T <b>", "AT&amp;T &lt;b&gt;"},
      {R"(<a href="https://evil.example/">Verify</a>)",
       R"(&lt;a href="https://evil.example/"&gt;Verify&lt;/a&gt;)"},
      {"&amp; is already an entity", "&amp;amp; is already an entity"},
      {"<![CDATA[x]]> <!-- c --> <?pi?>", "&lt;![CDATA[x]]&gt; &lt;!-- c --&gt; &lt;?pi?&gt;"},
      {"quotes \" ' stay, as do line\nbreaks", "quotes \" ' stay, as do line\nbreaks"},
      {"Grüße, 5 € \xF0\x9F\x93\xA7 <i>", "Grüße, 5 € \xF0\x9F\x93\xA7 &lt;i&gt;"},
      {std::string("nul\0<", 5), std::string("nul\0&lt;", 8)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bodyForServer(c.body, true), c.escaped) << c.body;
    EXPECT_EQ(bodyForServer(c.body, false), c.body) << c.body;
  }
}

}  // namespace
}  // namespace halvex::notification
