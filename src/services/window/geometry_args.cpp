#include "services/window/geometry_args.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/json_fields.h"
#include "base/record_codec.h"
#include "ipc/arg_decode.h"

namespace halvex::window {
namespace {

// Its two numbers, both required; null is a value of the wrong type.
base::FieldCodec<host::Dimensions, nlohmann::json> number(std::string_view key,
                                                          double host::Dimensions::*member) {
  return base::requiredCustomField<host::Dimensions, nlohmann::json>(
      key, [member](const nlohmann::json& value, host::Dimensions& out) -> Result<void> {
        auto decoded = ipc::decodeJson<double>(value);
        if (!decoded) return decoded.error();
        out.*member = *decoded;
        return {};
      });
}

Result<host::Dimensions> decode(const nlohmann::json& value, const char* first, const char* second,
                                const char* what) {
  if (!value.is_object() || value.size() != 1) return base::invalidType(value, what);
  const auto entry = value.begin();
  const std::string& kind = entry.key();
  const nlohmann::json& inner = entry.value();
  if (kind != "Logical" && kind != "Physical") {
    return fail("unknown variant `" + kind + "`, expected `Physical` or `Logical`");
  }
  if (!inner.is_object()) return base::invalidType(inner, "a map");
  const std::vector<base::FieldCodec<host::Dimensions, nlohmann::json>> fields = {
      number(first, &host::Dimensions::first), number(second, &host::Dimensions::second)};
  host::Dimensions dimensions{0, 0, kind == "Physical"};
  if (auto read = base::decodeFields(inner, fields, dimensions); !read) return read.error();
  return dimensions;
}

}  // namespace

Result<host::Dimensions> decodeSize(const nlohmann::json& value) {
  return decode(value, "width", "height", "enum Size");
}

Result<host::Dimensions> decodePosition(const nlohmann::json& value) {
  return decode(value, "x", "y", "enum Position");
}

}  // namespace halvex::window
