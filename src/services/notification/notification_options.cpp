/*
 * Turns the page's JSON into a NotificationOptions, or into an error for the first thing found
 * wrong. Plain fields go through small readers that share a length check and differ in what
 * absence and null mean. Schedules and attachments have decoders of their own, which use the same
 * readers for their inner fields. Each error returns at once up the chain, so a partly filled
 * result never reaches the caller.
 */
#include "services/notification/notification_options.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <random>
#include <string_view>

#include "base/json_fields.h"
#include "ipc/arg_decode.h"
#include "url/url.h"

namespace halvex::notification {
namespace {

using Json = nlohmann::json;

// Adds the field to a decoder message, so that a page author can find the offending key.
Error forField(const Error& error, std::string_view field) {
  // For a title of 5 this gives "invalid type: integer `5`, expected a string for field `title`".
  return fail(error.message + " for field `" + std::string(field) + "`");
}

Error expectedObject(const Json& value, std::string_view what) {
  return base::invalidType(value, "struct " + std::string(what));
}

// Returns a pointer into `object`, or null when the key is absent; it must not outlive the object.
// A key holding JSON null gives a non-null pointer, which lets the readers tell the two cases
// apart.
const Json* member(const Json& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Texts are measured before they are copied.
Result<void> checkLength(const Json& value, std::string_view key) {
  // The size is in bytes, not characters, and a text of exactly the limit passes. Values other
  // than strings pass untouched and are left to the decoder that follows.
  if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxTextBytes) {
    return fail("invalid length " + std::to_string(value.get_ref<const std::string&>().size()) +
                ", expected a text of at most " + std::to_string(kMaxTextBytes) + " bytes for field `" +
                std::string(key) + "`");
  }
  return {};
}

// Absent or null: the default stays.
template <class T>
Result<void> readOptional(const Json& object, std::string_view key, std::optional<T>& out) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return {};
  if (auto r = checkLength(*value, key); !r) return r;
  Result<T> decoded = ipc::decodeJson<T>(*value);
  if (!decoded) return forField(decoded.error(), key);
  // Written only after decoding succeeded, so a failed read leaves `out` as it was.
  out = std::move(*decoded);
  return {};
}

// Absent: the default stays. Null is a value of the wrong type here, as for any field with a default.
template <class T>
Result<void> readDefaulted(const Json& object, std::string_view key, T& out) {
  const Json* value = member(object, key);
  if (value == nullptr) return {};
  if (auto r = checkLength(*value, key); !r) return r;
  Result<T> decoded = ipc::decodeJson<T>(*value);
  if (!decoded) return forField(decoded.error(), key);
  out = std::move(*decoded);
  return {};
}

template <class T>
Result<void> readRequired(const Json& object, std::string_view key, T& out) {
  // Only absence is handled here. A present null goes on to readDefaulted, which hands it to the
  // decoder instead of calling the field missing.
  if (member(object, key) == nullptr) return base::missingField(key);
  return readDefaulted(object, key, out);
}

// "2024-05-01T09:30:00Z", "2024-05-01T09:30:00.123+02:00": what the page's Date.toISOString() and other
// ISO 8601 writers produce for a moment in time.
bool isIsoDateTime(const std::string& text) {
  // Filled by strptime but not read afterwards: the function judges the form, and the schedule
  // keeps the text itself.
  std::tm parts{};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
  if (rest == nullptr || rest == text.c_str()) return false;
  std::string_view tail(rest);
  if (tail.starts_with('.')) {
    // Starts at 1 to count the dot, so a result of 1 means a dot without digits. For ".123+02:00"
    // it ends at 4, leaving "+02:00".
    std::size_t digits = 1;
    while (digits < tail.size() && tail[digits] >= '0' && tail[digits] <= '9') ++digits;
    if (digits == 1) return false;
    tail.remove_prefix(digits);
  }
  if (tail == "Z") return true;
  // An offset is six characters, as in "+02:00": the sign at 0, the colon at 3, and digits at 1,
  // 2, 4 and 5.
  if (tail.size() != 6 || (tail[0] != '+' && tail[0] != '-') || tail[3] != ':') return false;
  for (std::size_t i : {1, 2, 4, 5}) {
    if (tail[i] < '0' || tail[i] > '9') return false;
  }
  return true;
}

Result<ScheduleAt> decodeAt(const Json& value) {
  if (!value.is_object()) return expectedObject(value, "ScheduleAt");
  ScheduleAt at;
  if (auto r = readRequired(value, "date", at.date); !r) return r.error();
  // Runs after readRequired, so the text is known to be a string within the length limit.
  if (!isIsoDateTime(at.date)) {
    return forField(base::invalidValue(Json(at.date), "an ISO 8601 date-time"), "date");
  }
  if (auto r = readDefaulted(value, "repeating", at.repeating); !r) return r.error();
  if (auto r = readDefaulted(value, "allowWhileIdle", at.allowWhileIdle); !r) return r.error();
  return at;
}

Result<ScheduleInterval> decodeInterval(const Json& value) {
  if (!value.is_object()) return expectedObject(value, "ScheduleInterval");
  ScheduleInterval every;
  const Json* interval = member(value, "interval");
  if (interval == nullptr) return base::missingField("interval");
  // The units sit one level down, as in {"interval": {"hour": 9}}, so the inner value needs its
  // own object check before its members are read.
  if (!interval->is_object()) return forField(expectedObject(*interval, "ScheduleInterval"), "interval");
  // Pairs each key with the field it fills. A unit that is absent or null stays unset.
  for (auto [key, field] : std::array<std::pair<std::string_view, std::optional<std::uint8_t>*>, 7>{
           {{"year", &every.year},
            {"month", &every.month},
            {"day", &every.day},
            {"weekday", &every.weekday},
            {"hour", &every.hour},
            {"minute", &every.minute},
            {"second", &every.second}}}) {
    if (auto r = readOptional(*interval, key, *field); !r) return r.error();
  }
  if (auto r = readDefaulted(*interval, "allowWhileIdle", every.allowWhileIdle); !r) return r.error();
  return every;
}

const std::vector<std::string_view> kEveryKinds = {"year", "month", "twoWeeks", "week",
                                                   "day",  "hour",  "minute",   "second"};
const std::vector<std::string_view> kScheduleKinds = {"at", "interval", "every"};

Result<ScheduleEvery> decodeEvery(const Json& value) {
  if (!value.is_object()) return expectedObject(value, "ScheduleEvery");
  ScheduleEvery every;
  if (auto r = readRequired(value, "interval", every.interval); !r) return r.error();
  // The field is a plain string, so unknown names are turned away here; the same list goes into
  // the error.
  if (std::find(kEveryKinds.begin(), kEveryKinds.end(), every.interval) == kEveryKinds.end()) {
    return base::unknownVariant(every.interval, kEveryKinds);
  }
  if (auto r = readRequired(value, "count", every.count); !r) return r.error();
  if (auto r = readDefaulted(value, "allowWhileIdle", every.allowWhileIdle); !r) return r.error();
  return every;
}

Result<Schedule> decodeSchedule(const Json& value) {
  // The single key names the kind of schedule. Requiring exactly one also rules out the empty
  // object, for which begin() below would not be valid to read.
  if (!value.is_object() || value.size() != 1) {
    return base::invalidType(value, "a schedule with exactly one of `at`, `interval`, `every`");
  }
  const std::string& kind = value.begin().key();
  const Json& inner = value.begin().value();
  if (kind == "at") {
    auto at = decodeAt(inner);
    if (!at) return at.error();
    return Schedule(std::move(*at));
  }
  if (kind == "interval") {
    auto interval = decodeInterval(inner);
    if (!interval) return interval.error();
    return Schedule(*interval);
  }
  if (kind == "every") {
    auto every = decodeEvery(inner);
    if (!every) return every.error();
    return Schedule(std::move(*every));
  }
  return base::unknownVariant(kind, kScheduleKinds);
}

Result<NotificationAttachment> decodeAttachment(const Json& value) {
  if (!value.is_object()) return expectedObject(value, "NotificationAttachment");
  NotificationAttachment attachment;
  if (auto r = readRequired(value, "id", attachment.id); !r) return r.error();
  std::string url;
  if (auto r = readRequired(value, "url", url); !r) return r.error();
  auto parsed = url::parse(url);
  if (!parsed) return forField(base::invalidValue(Json(url), "a URL"), "url");
  // Stores the parser's serialised form, which may differ from the page's spelling.
  attachment.url = parsed->href();
  return attachment;
}

std::int32_t randomId() {
  // One generator per thread, seeded on that thread's first use, so concurrent callers share no
  // state and need no lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  // The default range runs from 0 to the largest 32-bit signed value, so a generated id is never
  // negative.
  return std::uniform_int_distribution<std::int32_t>()(generator);
}

}  // namespace

Result<NotificationOptions> decodeNotificationOptions(const Json& value) {
  if (!value.is_object()) return expectedObject(value, "NotificationOptions");
  NotificationOptions options;
  std::optional<std::int32_t> id;
  if (auto r = readOptional(value, "id", id); !r) return r.error();
  // Only an absent or null id is replaced; an id of 0 from the page is kept.
  options.id = id ? *id : randomId();

  // Read in this order, so with several bad fields the earliest in the list is the one reported.
  // Null leaves a field unset.
  for (auto [key, field] : std::array<std::pair<std::string_view, std::optional<std::string>*>, 11>{
           {{"channelId", &options.channelId},
            {"title", &options.title},
            {"body", &options.body},
            {"largeBody", &options.largeBody},
            {"summary", &options.summary},
            {"actionTypeId", &options.actionTypeId},
            {"group", &options.group},
            {"sound", &options.sound},
            {"icon", &options.icon},
            {"largeIcon", &options.largeIcon},
            {"iconColor", &options.iconColor}}}) {
    if (auto r = readOptional(value, key, *field); !r) return r.error();
  }
  // Unlike the texts above, these have defaults: leaving out `silent` keeps its default, while a
  // null goes to the decoder.
  for (auto [key, field] :
       std::array<std::pair<std::string_view, bool*>, 4>{{{"groupSummary", &options.groupSummary},
                                                          {"ongoing", &options.ongoing},
                                                          {"autoCancel", &options.autoCancel},
                                                          {"silent", &options.silent}}}) {
    if (auto r = readDefaulted(value, key, *field); !r) return r.error();
  }
  // The length check in readDefaulted looks at a string value only, so each line of an array is
  // measured here before the whole list is copied. A value that is no array falls through to
  // readDefaulted.
  if (const Json* lines = member(value, "inboxLines"); lines != nullptr && lines->is_array()) {
    for (const Json& line : *lines) {
      if (auto r = checkLength(line, "inboxLines"); !r) return r.error();
    }
  }
  if (auto r = readDefaulted(value, "inboxLines", options.inboxLines); !r) return r.error();
  if (auto r = readDefaulted(value, "extra", options.extra); !r) return r.error();

  // A null schedule counts as none, whereas null attachments fail the array check below.
  if (const Json* schedule = member(value, "schedule"); schedule != nullptr && !schedule->is_null()) {
    auto decoded = decodeSchedule(*schedule);
    if (!decoded) return decoded.error();
    options.schedule = std::move(*decoded);
  }
  if (const Json* attachments = member(value, "attachments"); attachments != nullptr) {
    if (!attachments->is_array())
      return forField(base::invalidType(*attachments, "a sequence"), "attachments");
    // One bad attachment fails the whole call; those already decoded are dropped with `options`.
    for (const Json& item : *attachments) {
      auto attachment = decodeAttachment(item);
      if (!attachment) return attachment.error();
      options.attachments.push_back(std::move(*attachment));
    }
  }
  return options;
}

}  // namespace halvex::notification
