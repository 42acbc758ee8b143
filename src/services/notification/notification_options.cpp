/*
 * Turns the page's JSON for one notification into a NotificationOptions record, or into the first
 * error found. Each record type has a static table of field codecs, built on first use, which
 * decodeStruct or decodeNotificationOptions runs over the object. Plain fields go through read,
 * which checks null, length and type before it stores anything; fields with extra rules wrap such
 * a codec or call a nested decoder. Schedules branch on their single key into one of three
 * decoders. A failure at any depth is returned upwards, and the partly filled record is dropped.
 */
#include "services/notification/notification_options.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <string_view>
#include <vector>

#include "base/json_fields.h"
#include "base/record_codec.h"
#include "ipc/arg_decode.h"
#include "url/url.h"

namespace halvex::notification {
namespace {

using Json = nlohmann::json;

// Adds the field to a decoder message, so that a page author can find the offending key.
Error forField(const Error& error, std::string_view field) {
  // A message "invalid length 9" for the key sound would become "invalid length 9 for field
  // `sound`".
  return fail(error.message + " for field `" + std::string(field) + "`");
}

Error expectedObject(const Json& value, std::string_view what) {
  return base::invalidType(value, "struct " + std::string(what));
}

// Texts are measured before they are copied.
Result<void> checkLength(const Json& value, std::string_view key) {
  // The size counts bytes, not characters, and a text of exactly kMaxTextBytes passes. Values that
  // are not strings pass too, since judging their type is left to the decoder that runs next; a
  // list therefore needs this check on each of its lines.
  if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxTextBytes) {
    return fail("invalid length " + std::to_string(value.get_ref<const std::string&>().size()) +
                ", expected a text of at most " + std::to_string(kMaxTextBytes) + " bytes for field `" +
                std::string(key) + "`");
  }
  return {};
}

// Reads `key` into `member` as decodeJson reads its type. Absent: the default stays; so does null when
// `nullIsAbsent` (the optional texts), and elsewhere null is a value of the wrong type, as for any field with
// a default.
template <class Record, class Member>
base::FieldCodec<Record, Json> read(Member Record::*member, std::string_view key, bool nullIsAbsent) {
  // The lambda keeps key as a view inside tables that live as long as the process, so callers must
  // pass text that lives equally long, such as the literals used below.
  return base::customField<Record, Json>(key, [member, key, nullIsAbsent](const Json& value, Record& record) {
    if (nullIsAbsent && value.is_null()) return Result<void>();
    if (auto r = checkLength(value, key); !r) return r;
    // The value is decoded into a local first, so a value of the wrong type leaves the member as
    // it was.
    auto decoded = ipc::decodeJson<typename ipc::MemberValue<Member>::type>(value);
    if (!decoded) return Result<void>(forField(decoded.error(), key));
    record.*member = std::move(*decoded);
    return Result<void>();
  });
}
// The three helpers below differ in two cases. For a null value, orNull keeps the default while
// the other two treat it as a wrong type; for an absent key, orNull and defaulted keep the default
// while required makes it an error.
template <class Record, class Member>
base::FieldCodec<Record, Json> orNull(Member Record::*member, std::string_view key) {
  return read(member, key, true);
}
template <class Record, class Member>
base::FieldCodec<Record, Json> defaulted(Member Record::*member, std::string_view key) {
  return read(member, key, false);
}
template <class Record, class Member>
base::FieldCodec<Record, Json> required(Member Record::*member, std::string_view key) {
  auto codec = defaulted(member, key);
  codec.required = true;
  return codec;
}

// "2024-05-01T09:30:00Z", "2024-05-01T09:30:00.123+02:00": what the page's Date.toISOString() and other
// ISO 8601 writers produce for a moment in time.
bool isIsoDateTime(const std::string& text) {
  // The parsed parts are never read: strptime serves only to check the shape and to find where the
  // seconds end, and the record keeps the page's text.
  std::tm parts{};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
  if (rest == nullptr || rest == text.c_str()) return false;
  std::string_view tail(rest);
  if (tail.starts_with('.')) {
    // Counting starts at 1 to step over the dot. For ".123+02:00" it stops at 4, which leaves
    // "+02:00"; a dot with no digit after it stays at 1 and is refused.
    std::size_t digits = 1;
    while (digits < tail.size() && tail[digits] >= '0' && tail[digits] <= '9') ++digits;
    if (digits == 1) return false;
    tail.remove_prefix(digits);
  }
  if (tail == "Z") return true;
  // An offset is exactly six characters, as in "+02:00": the sign at 0, the colon at 3 and digits
  // at 1, 2, 4 and 5. "+0200" has five and fails, and so does an empty tail, so a time without a
  // zone is refused.
  if (tail.size() != 6 || (tail[0] != '+' && tail[0] != '-') || tail[3] != ':') return false;
  for (std::size_t i : {1, 2, 4, 5}) {
    if (tail[i] < '0' || tail[i] > '9') return false;
  }
  return true;
}

// A record of these fields: the object check names it "struct {what}".
template <class Record>
Result<Record> decodeStruct(const Json& value, const std::vector<base::FieldCodec<Record, Json>>& fields,
                            std::string_view what) {
  // Checked before any field is looked up, so a list or a text is reported as the wrong type and
  // not as an object with missing fields.
  if (!value.is_object()) return expectedObject(value, what);
  Record record;
  if (auto r = base::decodeFields(value, fields, record); !r) return r.error();
  return record;
}

Result<ScheduleAt> decodeAt(const Json& value) {
  static const std::vector<base::FieldCodec<ScheduleAt, Json>> kFields = {
      base::requiredCustomField<ScheduleAt, Json>(
          "date",
          [date = required(&ScheduleAt::date, "date")](const Json& text, ScheduleAt& at) -> Result<void> {
            // The inner codec checks length and type and stores the text, so the format check must
            // come after it and reads at.date. The outer codec is the one in the table, and it
            // makes an absent date an error.
            if (auto r = date.decode(text, at, {}); !r) return r;
            if (isIsoDateTime(at.date)) return {};
            return forField(base::invalidValue(Json(at.date), "an ISO 8601 date-time"), "date");
          }),
      defaulted(&ScheduleAt::repeating, "repeating"),
      defaulted(&ScheduleAt::allowWhileIdle, "allowWhileIdle"),
  };
  return decodeStruct(value, kFields, "ScheduleAt");
}

Result<ScheduleInterval> decodeIntervalFields(const Json& value) {
  // The units are independent of one another: {"hour": 9, "minute": 30} sets two and leaves the
  // rest at their defaults, and {} is accepted as well.
  static const std::vector<base::FieldCodec<ScheduleInterval, Json>> kFields = {
      orNull(&ScheduleInterval::year, "year"),
      orNull(&ScheduleInterval::month, "month"),
      orNull(&ScheduleInterval::day, "day"),
      orNull(&ScheduleInterval::weekday, "weekday"),
      orNull(&ScheduleInterval::hour, "hour"),
      orNull(&ScheduleInterval::minute, "minute"),
      orNull(&ScheduleInterval::second, "second"),
      defaulted(&ScheduleInterval::allowWhileIdle, "allowWhileIdle"),
  };
  return decodeStruct(value, kFields, "ScheduleInterval");
}

// {"interval": {fields}}: the fields are nested one level down.
Result<ScheduleInterval> decodeInterval(const Json& value) {
  // Both levels are checked by hand so that the error tells them apart: only a wrong inner value
  // gets "for field `interval`" added. From {"interval": {"hour": 9}}, the object {"hour": 9} goes
  // on to decodeIntervalFields.
  if (!value.is_object()) return expectedObject(value, "ScheduleInterval");
  const Json* interval = base::findMember(value, "interval");
  if (interval == nullptr) return base::missingField("interval");
  if (!interval->is_object()) return forField(expectedObject(*interval, "ScheduleInterval"), "interval");
  return decodeIntervalFields(*interval);
}

// decodeEvery uses this list both to accept a unit and to build the error for an unknown one, so a
// unit added here reaches both.
const std::vector<std::string_view> kEveryKinds = {"year", "month", "twoWeeks", "week",
                                                   "day",  "hour",  "minute",   "second"};
const std::vector<std::string_view> kScheduleKinds = {"at", "interval", "every"};

Result<ScheduleEvery> decodeEvery(const Json& value) {
  static const std::vector<base::FieldCodec<ScheduleEvery, Json>> kFields = {
      base::requiredCustomField<ScheduleEvery, Json>(
          "interval",
          [interval = required(&ScheduleEvery::interval, "interval")](const Json& text,
                                                                      ScheduleEvery& every) -> Result<void> {
            if (auto r = interval.decode(text, every, {}); !r) return r;
            // The match is exact, including case: "twoWeeks" passes and "twoweeks" does not.
            if (std::find(kEveryKinds.begin(), kEveryKinds.end(), every.interval) != kEveryKinds.end())
              return {};
            return base::unknownVariant(every.interval, kEveryKinds);
          }),
      required(&ScheduleEvery::count, "count"),
      defaulted(&ScheduleEvery::allowWhileIdle, "allowWhileIdle"),
  };
  return decodeStruct(value, kFields, "ScheduleEvery");
}

Result<Schedule> decodeSchedule(const Json& value) {
  // The size check makes the begin() calls below valid and the choice unambiguous: {} is refused,
  // and so is an object holding both "at" and "every".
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
  // Reached by an object whose single key is none of the three, such as {"daily": {}}.
  return base::unknownVariant(kind, kScheduleKinds);
}

Result<NotificationAttachment> decodeAttachment(const Json& value) {
  static const std::vector<base::FieldCodec<NotificationAttachment, Json>> kFields = {
      required(&NotificationAttachment::id, "id"),
      base::requiredCustomField<NotificationAttachment, Json>(
          "url",
          [url = required(&NotificationAttachment::url, "url")](
              const Json& text, NotificationAttachment& attachment) -> Result<void> {
            // As with the schedule's date, the plain codec must run first, because the URL parser
            // reads the text it stored.
            if (auto r = url.decode(text, attachment, {}); !r) return r;
            auto parsed = url::parse(attachment.url);
            if (!parsed) return forField(base::invalidValue(Json(attachment.url), "a URL"), "url");
            // The page's spelling is replaced by the parser's own serialisation, so later readers
            // see the URL in the form that was parsed.
            attachment.url = parsed->href();
            return {};
          }),
  };
  return decodeStruct(value, kFields, "NotificationAttachment");
}

std::int32_t randomId() {
  // A generator changes with every draw and must not be shared unguarded between threads, so each
  // thread seeds its own once.
  thread_local std::mt19937 generator{std::random_device{}()};
  // The default range runs from 0 to the largest 32-bit value, so a drawn id is not negative.
  // Nothing here compares it with earlier ids, so a repeat is unlikely but possible.
  return std::uniform_int_distribution<std::int32_t>()(generator);
}

}  // namespace

Result<NotificationOptions> decodeNotificationOptions(const Json& value) {
  using Options = NotificationOptions;
  static const std::vector<base::FieldCodec<Options, Json>> kFields = {
      orNull(&Options::id, "id"),
      orNull(&Options::channelId, "channelId"),
      orNull(&Options::title, "title"),
      orNull(&Options::body, "body"),
      orNull(&Options::largeBody, "largeBody"),
      orNull(&Options::summary, "summary"),
      orNull(&Options::actionTypeId, "actionTypeId"),
      orNull(&Options::group, "group"),
      orNull(&Options::sound, "sound"),
      orNull(&Options::icon, "icon"),
      orNull(&Options::largeIcon, "largeIcon"),
      orNull(&Options::iconColor, "iconColor"),
      defaulted(&Options::groupSummary, "groupSummary"),
      defaulted(&Options::ongoing, "ongoing"),
      defaulted(&Options::autoCancel, "autoCancel"),
      defaulted(&Options::silent, "silent"),
      base::customField<Options, Json>("inboxLines",
                                       [lines = defaulted(&Options::inboxLines, "inboxLines")](
                                           const Json& list, Options& options) -> Result<void> {
                                         // The outer length check in read sees a list and lets it
                                         // through, so each line is measured here, before the list
                                         // is decoded. A value that is not a list skips the loop
                                         // and is left to the codec to refuse.
                                         if (list.is_array()) {
                                           for (const Json& line : list) {
                                             if (auto r = checkLength(line, "inboxLines"); !r) return r;
                                           }
                                         }
                                         return lines.decode(list, options, {});
                                       }),
      defaulted(&Options::extra, "extra"),
      base::customField<Options, Json>("schedule",
                                       [](const Json& schedule, Options& options) -> Result<void> {
                                         // This field has its own decoder and does not go through
                                         // orNull, so null has to be treated as absent here.
                                         if (schedule.is_null()) return {};
                                         auto decoded = decodeSchedule(schedule);
                                         // Passed on without adding "schedule", as most errors
                                         // from inside already name the inner key at fault.
                                         if (!decoded) return decoded.error();
                                         options.schedule = std::move(*decoded);
                                         return {};
                                       }),
      base::customField<Options, Json>("attachments",
                                       [](const Json& list, Options& options) -> Result<void> {
                                         // Null is not an array, so unlike a null schedule, null
                                         // attachments are an error; a page without any omits the
                                         // key or sends [].
                                         if (!list.is_array())
                                           return forField(base::invalidType(list, "a sequence"),
                                                           "attachments");
                                         for (const Json& item : list) {
                                           auto attachment = decodeAttachment(item);
                                           // One bad attachment fails the whole notification, even
                                           // when earlier ones were already added.
                                           if (!attachment) return attachment.error();
                                           options.attachments.push_back(std::move(*attachment));
                                         }
                                         return {};
                                       }),
  };
  if (!value.is_object()) return expectedObject(value, "NotificationOptions");
  NotificationOptions options;
  // Drawn whether or not the page gives one, so that reading stays one pass over the table.
  options.id = randomId();
  // A number given by the page overwrites the drawn id, while an absent or null id keeps it,
  // because orNull returns before it stores.
  if (auto r = base::decodeFields(value, kFields, options); !r) return r.error();
  return options;
}

}  // namespace halvex::notification
