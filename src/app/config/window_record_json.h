// The JSON form of a window record.
//
// decodeWindowRecord() reads a window description: absent fields take their defaults, camel-case names and
// their kebab-case aliases are both accepted, and an unknown or repeated field (an alias and its name count
// as the same field) refuses the whole description with the decoder's message. encodeWindowRecord() writes
// every field under its serialised name, in record order; decoding its output gives the same record.
//
// Pure functions; safe from any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "app/config/window_record.h"
#include "base/json_value.h"
#include "base/result.h"

namespace halvex::app {

Result<WindowRecord> decodeWindowRecord(std::string_view jsonText);
Result<WindowRecord> decodeWindowRecord(const base::JsonValue& value);

nlohmann::ordered_json encodeWindowRecord(const WindowRecord& record);

// Every serialised name (aliases excluded), in record order.
std::vector<std::string_view> windowRecordFieldNames();

}  // namespace halvex::app
