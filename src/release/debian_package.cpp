#include "release/debian_package.h"

#include <algorithm>
#include <string_view>

namespace halvex::release {
namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr std::string_view kFirstMember = "debian-binary";
// An ar member header: the name in 16 bytes padded with spaces (GNU ar ends it with "/"), then the fields.
constexpr std::size_t kNameField = 16;

}  // namespace

bool isDebianPackage(std::span<const std::uint8_t> bytes) {
  static_assert(kArMagic.size() + kNameField == kDebianPackageHeaderBytes);
  if (bytes.size() < kDebianPackageHeaderBytes) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), kDebianPackageHeaderBytes);
  if (!text.starts_with(kArMagic)) return false;
  std::string_view name = text.substr(kArMagic.size(), kNameField);
  if (!name.starts_with(kFirstMember)) return false;
  name.remove_prefix(kFirstMember.size());
  if (name.starts_with('/')) name.remove_prefix(1);
  return std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; });
}

}  // namespace halvex::release
