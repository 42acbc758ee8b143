// A release executable that needs a shared library of its own, found beside it ($ORIGIN): without the
// library it cannot start, as a release built against a library this system lacks. It calls one function
// of it only once started, never for `--version`: with an older library that lacks it, only immediate
// binding stops it from starting.
#include <cstdio>
#include <string_view>

std::string_view preflightProbeVersion();
int preflightProbeRun();

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("%.*s\n", static_cast<int>(preflightProbeVersion().size()), preflightProbeVersion().data());
    return 0;
  }
  return preflightProbeRun();
}
