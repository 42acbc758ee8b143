/*
 * Turns the page's JSON size or position into host::Dimensions, or into an error text. Both public
 * decoders go through decode(), passing the two field names and the type name that a refusal
 * quotes.
 */
#include "services/window/geometry_args.h"

#include <string>

#include "base/json_fields.h"

namespace halvex::window {
namespace {

Result<double> number(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return fail(std::string("missing field `") + key + "`");
  if (!found->is_number()) return base::invalidType(*found, "f64");
  return found->get<double>();
}

Result<host::Dimensions> decode(const nlohmann::json& value, const char* first, const char* second,
                                const char* what) {
  // A bare {"width": 1, "height": 1} has two keys, so it stops here as a map where the enum was
  // expected.
  if (!value.is_object() || value.size() != 1) return base::invalidType(value, what);
  const auto entry = value.begin();
  const std::string& kind = entry.key();
  const nlohmann::json& inner = entry.value();
  if (kind != "Logical" && kind != "Physical") {
    return fail("unknown variant `" + kind + "`, expected `Physical` or `Logical`");
  }
  if (!inner.is_object()) return base::invalidType(inner, "a map");
  // The first field is checked before the second, so two bad fields report just the first.
  auto a = number(inner, first);
  if (!a) return a.error();
  auto b = number(inner, second);
  if (!b) return b.error();
  return host::Dimensions{*a, *b, kind == "Physical"};
}

}  // namespace

Result<host::Dimensions> decodeSize(const nlohmann::json& value) {
  return decode(value, "width", "height", "enum Size");
}

Result<host::Dimensions> decodePosition(const nlohmann::json& value) {
  return decode(value, "x", "y", "enum Position");
}

}  // namespace halvex::window
