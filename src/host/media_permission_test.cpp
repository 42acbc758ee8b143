/*
 * Runs the permission prompt over a table of committed addresses against one fixed service
 * address, then once with a service address that cannot be parsed. A row holds either the exact
 * sentence expected or a null pointer for a refusal.
 */
#include "host/media_permission.h"

#include <gtest/gtest.h>

namespace halvex::host {
namespace {

constexpr const char* kService = "https://work.example/app";

TEST(MediaPermission, only_the_services_committed_page_may_ask_and_the_prompt_names_its_origin) {
  struct Case {
    const char* committed;
    MediaDevices devices;
    const char* prompt;  // nullptr: refused without asking
  };
  // The first four rows share the service's origin despite a different path, fragment, letter case
  // or explicit default port. Later rows change the host, scheme or port, or carry the service's
  // name in a query or as a host prefix, which a plain text search would accept.
  const Case cases[] = {
      {"https://work.example/app",
       {.audio = false, .video = true},
       "https://work.example wants to use your camera."},
      {"https://work.example/app#inbox",
       {.audio = true, .video = false},
       "https://work.example wants to use your microphone."},
      {"https://work.example/meet/42?x=1",
       {.audio = true, .video = true},
       "https://work.example wants to use your camera and microphone."},
      {"https://WORK.example:443/app",
       {.audio = true, .video = true},
       "https://work.example wants to use your camera and microphone."},
      {"https://other.example/app", {.audio = true, .video = true}, nullptr},
      {"https://evil.example/?next=https://work.example/app", {.audio = true, .video = false}, nullptr},
      {"https://work.example.evil.example/app", {.audio = false, .video = true}, nullptr},
      {"https://sub.work.example/app", {.audio = false, .video = true}, nullptr},
      {"http://work.example/app", {.audio = false, .video = true}, nullptr},
      {"https://work.example:8443/app", {.audio = false, .video = true}, nullptr},
      {"about:blank", {.audio = false, .video = true}, nullptr},
      {"data:text/html,hi", {.audio = false, .video = true}, nullptr},
      {"", {.audio = false, .video = true}, nullptr},  // nothing committed yet
  };
  for (const Case& c : cases) {
    std::optional<std::string> prompt = mediaPermissionPrompt(c.committed, kService, c.devices);
    if (c.prompt == nullptr) {
      // The streamed message is evaluated only on failure, when the prompt holds a value to
      // dereference.
      EXPECT_FALSE(prompt.has_value()) << c.committed << ": " << *prompt;
    } else {
      // ASSERT leaves the test here, so the next line never reads an empty optional.
      ASSERT_TRUE(prompt.has_value()) << c.committed;
      EXPECT_EQ(*prompt, c.prompt);
    }
  }
}

TEST(MediaPermission, a_service_address_that_is_no_url_lets_no_page_ask) {
  // The page address is valid, so the refusal comes from the service address alone.
  EXPECT_FALSE(mediaPermissionPrompt("https://work.example/app", "not a url", {.audio = true}).has_value());
}

}  // namespace
}  // namespace halvex::host
