// The options of one notification as the page sends them (the argument `options` of "notify"), decoded in
// full so that a malformed object is refused the same way whichever fields this platform uses.
//
// Key names are exact; keys not listed here are ignored. Optional texts accept null as absent. Nothing
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

namespace halvex::notification {

// The longest text a field may hold. Desktops show a few lines of a notification; a longer text is a
// mistake of the page, refused before it is copied.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} * 1024;

// Schedules are decoded and then ignored: every notification is shown at once.
struct ScheduleAt {
  std::string date;  // an ISO 8601 date-time text
  bool repeating = false;
  bool allowWhileIdle = false;
};

struct ScheduleInterval {
  std::optional<std::uint8_t> year, month, day, weekday, hour, minute, second;
  bool allowWhileIdle = false;
};

struct ScheduleEvery {
  std::string interval;  // "year", "month", "twoWeeks", "week", "day", "hour", "minute" or "second"
  std::uint32_t count = 0;
  bool allowWhileIdle = false;
};

using Schedule = std::variant<ScheduleAt, ScheduleInterval, ScheduleEvery>;

struct NotificationAttachment {
  std::string id;
  std::string url;  // a valid absolute URL, serialised
};

struct NotificationOptions {
  std::int32_t id = 0;  // a random value when the page gives none
  std::optional<std::string> channelId;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<Schedule> schedule;
  std::optional<std::string> largeBody;
  std::optional<std::string> summary;
  std::optional<std::string> actionTypeId;
  std::optional<std::string> group;
  bool groupSummary = false;
  std::optional<std::string> sound;
  std::vector<std::string> inboxLines;
  std::optional<std::string> icon;
  std::optional<std::string> largeIcon;
  std::optional<std::string> iconColor;
  std::vector<NotificationAttachment> attachments;
  std::map<std::string, nlohmann::json> extra;
  bool ongoing = false;
  bool autoCancel = false;
  bool silent = false;
};

// The error texts are decoder messages ("missing field `date`", "invalid type: integer `5`, expected a
// string for field `title`", "unknown variant `daily`, expected one of ..."); the command wraps them in the
// argument error for the key `options`.
Result<NotificationOptions> decodeNotificationOptions(const nlohmann::json& value);

}  // namespace halvex::notification
