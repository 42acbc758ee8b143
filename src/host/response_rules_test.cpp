/*
 * Tables of inputs and expected results for the two text rules; each row prints its input when it
 * fails.
 */
#include "host/response_rules.h"

#include <gtest/gtest.h>

namespace halvex::host {
namespace {

// The rows cover case, blanks on either side of the type, a longer word that merely starts with
// it, the word inside a parameter, and an empty type.
TEST(ResponseRules, only_the_attachment_disposition_type_asks_for_a_download) {
  struct Case {
    const char* value;
    bool attachment;
  } cases[] = {
      {"attachment", true},
      {"Attachment; filename=\"report.csv\"", true},
      {"  ATTACHMENT ;filename=x", true},
      {"\tattachment", true},
      {"inline", false},
      {"inline; filename=attachment", false},
      {"attachments", false},
      {"", false},
      {";attachment", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAttachmentDisposition(c.value), c.attachment) << c.value;
}

// Bracketed hosts contain colons of their own, so they appear both with and without a port.
TEST(ResponseRules, a_certificate_is_bound_to_the_host_without_its_port) {
  struct Case {
    const char* serviceHost;
    const char* host;
  } cases[] = {
      {"127.0.0.1:8443", "127.0.0.1"},
      {"app.halvexre.com", "app.halvexre.com"},
      {"localhost:1", "localhost"},
      {"[::1]:8443", "::1"},
      {"[::1]", "::1"},
      {"[2001:db8::5]:443", "2001:db8::5"},
  };
  for (const auto& c : cases) EXPECT_EQ(certificateHost(c.serviceHost), c.host) << c.serviceHost;
}

}  // namespace
}  // namespace halvex::host
