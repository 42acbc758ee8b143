#include "ipc/posted_message.h"

#include <gtest/gtest.h>

namespace halvex::ipc {
namespace {

TEST(PostedMessage, DecodesEveryFieldWithOptionsHeaders) {
  Result<PostedMessage> message = decodePostedMessage(
      R"({"cmd":"plugin:x|y","callback":1,"error":4294967295,"payload":[1,2],"extra":true,)"
      R"("options":{"headers":{"Bridge-Channel-Id":"7"},"customProtocolIpcBlocked":true},)"
      R"("__BRIDGE_INVOKE_KEY__":"key"})");
  ASSERT_TRUE(message.ok()) << message.error().message;
  EXPECT_EQ(message->cmd, "plugin:x|y");
  EXPECT_EQ(message->callback, 1u);
  EXPECT_EQ(message->error, 4294967295u);
  EXPECT_EQ(message->payload, Json::parse("[1,2]"));
  EXPECT_EQ(message->headers.get("bridge-channel-id"), "7");
  EXPECT_TRUE(message->customProtocolIpcBlocked);
  EXPECT_EQ(message->invokeKey, "key");
}

TEST(PostedMessage, OptionsMayBeAbsentOrNull) {
  for (const char* options : {"", R"("options":null,)", R"("options":{},)"}) {
    std::string text = std::string(R"({"cmd":"c","callback":1,"error":2,"payload":null,)") + options +
                       R"("__BRIDGE_INVOKE_KEY__":"k"})";
    Result<PostedMessage> message = decodePostedMessage(text);
    ASSERT_TRUE(message.ok()) << options << ": " << message.error().message;
    EXPECT_TRUE(message->headers.empty());
    EXPECT_FALSE(message->customProtocolIpcBlocked);
  }
}

TEST(PostedMessage, ReportsDecoderMessagesForMissingDuplicateAndMistypedFields) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})", "missing field `cmd`"},
      {R"({"cmd":"c","error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})", "missing field `callback`"},
      {R"({"cmd":"c","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k"})", "missing field `payload`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":{}})", "missing field `__BRIDGE_INVOKE_KEY__`"},
      {R"({"cmd":"c","cmd":"d","callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "duplicate field `cmd`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k","options":{"headers":{},"headers":{}}})",
       "duplicate field `headers`"},
      {R"({"cmd":"c","callback":"1","error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid type: string \"1\", expected u32"},
      {R"({"cmd":"c","callback":4294967296,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"cmd":5,"callback":1,"error":2,"payload":{},"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid type: integer `5`, expected a string"},
      {R"("text")", "invalid type: string \"text\", expected struct PostedMessage"},
  };
  for (const auto& [text, expected] : cases) {
    Result<PostedMessage> message = decodePostedMessage(text);
    ASSERT_FALSE(message.ok()) << text;
    EXPECT_EQ(message.error().message, expected) << text;
  }
}

TEST(PostedMessage, AKeyRepeatedInsideThePayloadIsNotADuplicateField) {
  Result<PostedMessage> message = decodePostedMessage(
      R"({"cmd":"c","callback":1,"error":2,"payload":{"cmd":1,"cmd":2},"__BRIDGE_INVOKE_KEY__":"k"})");
  EXPECT_TRUE(message.ok());
}

}  // namespace
}  // namespace halvex::ipc
