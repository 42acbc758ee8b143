/*
 * Names the operating system and processor the program was built for, picked by compiler macros
 * and not by asking the running machine; a platform outside the lists still compiles and gets an
 * error when called.
 */
#include "release/target.h"

#include "release/errors.h"

namespace halvex::release {

Result<std::string> currentTarget() {
#if defined(__linux__)
  return std::string("linux");
#elif defined(__APPLE__)
  return std::string("darwin");
#elif defined(_WIN32)
  return std::string("windows");
#else
  return fail(std::string(errors::kUnsupportedOs));
#endif
}

Result<std::string> currentArch() {
#if defined(__x86_64__)
  return std::string("x86_64");
#elif defined(__i386__)
  return std::string("x86");
#elif defined(__aarch64__)
  return std::string("aarch64");
#elif defined(__arm__)
  return std::string("arm");
#else
  return fail(std::string(errors::kUnsupportedArch));
#endif
}

}  // namespace halvex::release
