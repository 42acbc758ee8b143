// A release executable that needs a shared library of its own, found beside it ($ORIGIN): without the
// library it cannot start, as a release built against a library this system lacks.
#include <cstdio>
#include <string_view>

std::string_view preflightProbeVersion();

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("%.*s\n", static_cast<int>(preflightProbeVersion().size()), preflightProbeVersion().data());
    return 0;
  }
  return 1;
}
