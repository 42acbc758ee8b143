// How many processes of the application one user runs: one. The application is unique on the session bus,
// so a second start hands over to the running process, whose window comes forward, and ends with status 0.
//
// Tests run several side by side (the update scenario starts six at once) by setting
// HALVEX_MULTIPLE_INSTANCES=1, which only a test build (HALVEX_TEST_INSTANCES) reads: the program itself
// reads no setting of its own. Even there it only relaxes this rule: the update lock
// (app/update/bundle_lock.h) still keeps two processes from installing at once.
#pragma once

namespace halvex::app {

inline constexpr const char* kMultipleInstancesVariable = "HALVEX_MULTIPLE_INSTANCES";

// False only when `multipleInstancesSetting` (the variable's value, nullptr when unset) is exactly "1".
bool singleInstance(const char* multipleInstancesSetting);

}  // namespace halvex::app
