// The library the preflight probe needs (preflight_probe.cpp).
#include <string_view>

std::string_view preflightProbeVersion() {
  return "2.0.0";
}
