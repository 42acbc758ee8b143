// The library the preflight probe needs (preflight_probe.cpp); built a second time as an older release of
// it, without the function the probe calls once started.
#include <string_view>

std::string_view preflightProbeVersion() {
  return "2.0.0";
}

#ifndef HALVEX_PREFLIGHT_PROBE_OLDER_LIBRARY
int preflightProbeRun() {
  return 0;
}
#endif
