/*
 * Decides which fault a request gets and bends answer bodies accordingly. take() looks up the
 * route, prefers a queued fault to a random one and records what it chose; faulty_body() then
 * changes the reply's text, by plain string edits or by parsing the JSON, rewriting its values and
 * writing it out again. One mutex guards the queues, the settings, the record and the random
 * engine. Since all random choices draw from that engine, the same seed repeats a run only if the
 * draws come in the same order.
 */
#include "test_peer/faults.h"

#include <array>
#include <utility>

#include "core/base/json_parser.h"
#include "core/model/sorted_object.h"

namespace tovlane::test_peer {
namespace {

constexpr std::size_t kOversizedBody = 8388609;  // one byte over the clients' cap
constexpr int kUnknownKeyDepth = 40;

// Used in both directions, so values and names must each be unique. Raising the size without
// adding an entry would leave a zeroed pair, and an empty name would then be read as
// DropBeforeApplying.
constexpr std::array<std::pair<Fault, std::string_view>, 16> kNames{{
    {Fault::DropBeforeApplying, "drop-before-applying"},
    {Fault::DropAfterApplying, "drop-after-applying"},
    {Fault::Duplicate, "duplicate"},
    {Fault::Delay, "delay"},
    {Fault::ServerError, "server-error"},
    {Fault::TooManyRequests, "too-many-requests"},
    {Fault::CutStream, "cut-stream"},
    {Fault::Silence, "silence"},
    {Fault::MalformedJson, "malformed-json"},
    {Fault::TruncatedJson, "truncated-json"},
    {Fault::WrongTypes, "wrong-types"},
    {Fault::UnknownOutcome, "unknown-outcome"},
    {Fault::UnknownKeys, "unknown-keys"},
    {Fault::Oversized, "oversized"},
    {Fault::VersionsOutOfOrder, "versions-out-of-order"},
    {Fault::CursorOutOfOrder, "cursor-out-of-order"},
}};

std::string route_key(const std::string& method, const std::string& path) { return method + " " + path; }

// Changes every value for which `change(key, value)` says so, depth first.
template <class F>
void rewrite(json::Value& value, const std::string& key, F& change) {
  // Children come before their parent, so a key that `change` adds to an object is not visited
  // itself. In the other order, UnknownKeys would keep adding keys inside its own additions
  // without end.
  if (value.is_object()) {
    for (json::Member& member : value.mutable_members()) rewrite(member.value, member.key, change);
  } else if (value.is_array()) {
    // Array items are judged under the key of the array that holds them.
    for (json::Value& item : value.mutable_items()) rewrite(item, key, change);
  }
  change(key, value);
}

json::Value deep_unknown_value() {
  json::Value value = json::Value::object({json::Member{"deep", json::Value::boolean(true), {}}});
  // Wraps {"deep":true} in 40 arrays, one per pass.
  for (int i = 0; i < kUnknownKeyDepth; ++i) value = json::Value::array({std::move(value)});
  return value;
}

// "x" becomes 7, 3 and true become "7", and null becomes []. Objects and arrays keep their type,
// so the body's overall shape survives.
json::Value with_wrong_type(const json::Value& value) {
  switch (value.type()) {
    case json::Value::Type::String:
      return json::Value::integer(7);
    case json::Value::Type::Number:
    case json::Value::Type::Bool:
      return json::Value::string("7");
    case json::Value::Type::Null:
      return json::Value::array({});
    default:
      return value;
  }
}

// The JSON faults; a body that is not JSON stays as it is.
std::string rewritten(const std::string& body, Fault fault, std::int64_t after) {
  auto parsed = json::parse(body);
  if (!parsed) return body;
  json::Value value = std::move(parsed).value();
  auto change = [&](const std::string& key, json::Value& v) {
    switch (fault) {
      case Fault::WrongTypes:
        v = with_wrong_type(v);
        break;
      case Fault::UnknownOutcome:
        if (key == "outcome") v = json::Value::string("postponed");
        break;
      case Fault::UnknownKeys:
        if (v.is_object()) v.mutable_members().push_back(json::Member{"unknownKey", deep_unknown_value(), {}});
        break;
      case Fault::VersionsOutOfOrder:
        // Version 1 becomes 0; a version that isn't a number is left alone.
        if (key == "version" && v.is_number()) v = json::Value::integer(std::stoll(v.number_text()) - 1);
        break;
      case Fault::CursorOutOfOrder:
        // Counts from the request's cursor, not the service's: after=5 gives 4, whatever the
        // service answered.
        if (key == "cursor" && v.is_number()) v = json::Value::integer(after - 1);
        break;
      default:
        break;
    }
  };
  rewrite(value, "", change);
  return model::to_text(value);
}

}  // namespace

std::string_view to_string(Fault fault) {
  for (const auto& [f, name] : kNames) {
    if (f == fault) return name;
  }
  return "?";
}

std::optional<Fault> fault_from_string(std::string_view name) {
  for (const auto& [f, n] : kNames) {
    if (n == name) return f;
  }
  return std::nullopt;
}

Faults::Faults(std::uint64_t seed) : seed_(seed), engine_(seed) {}

// Lists the faults taken since construction, as clear() doesn't empty that record.
std::string Faults::describe() const {
  std::lock_guard lock(mutex_);
  std::string out = "fault seed " + std::to_string(seed_) + "; faults so far:";
  for (const std::string& applied : applied_) out += " [" + applied + "]";
  return out;
}

void Faults::queue(const std::string& method, const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  queued_[route_key(method, path)].push_back(fault);
}

// Replaces an earlier random setting for the same route, whereas queue() adds to what is there.
void Faults::randomly(const std::string& method, const std::string& path, std::vector<Fault> kinds,
                      double chance) {
  std::lock_guard lock(mutex_);
  random_[route_key(method, path)] = Random{std::move(kinds), chance};
}

// Drops what is planned, but keeps the delay, the Retry-After value, the record and the engine's
// position.
void Faults::clear() {
  std::lock_guard lock(mutex_);
  queued_.clear();
  random_.clear();
}

void Faults::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}

void Faults::set_retry_after(std::string value) {
  std::lock_guard lock(mutex_);
  retry_after_ = std::move(value);
}

std::chrono::milliseconds Faults::delay() const {
  std::lock_guard lock(mutex_);
  return delay_;
}

std::string Faults::retry_after() const {
  std::lock_guard lock(mutex_);
  return retry_after_;
}

int Faults::server_error_status() {
  static constexpr int kStatuses[] = {500, 502, 503};
  std::lock_guard lock(mutex_);
  // Takes a draw from the engine that take() uses, so each call also shifts the random faults
  // chosen after it.
  return kStatuses[engine_() % 3];
}

std::optional<Fault> Faults::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string key = route_key(method, path);
  std::optional<Fault> fault;
  // A used-up queue stays in the map as an empty vector, hence the second test, which lets the
  // route fall through to its random faults.
  if (auto queued = queued_.find(key); queued != queued_.end() && !queued->second.empty()) {
    fault = queued->second.front();
    queued->second.erase(queued->second.begin());
  } else if (auto random = random_.find(key); random != random_.end() && !random->second.kinds.empty()) {
    std::uniform_real_distribution<double> roll(0, 1);
    // The roll lies in [0, 1), so a chance of 0 gives no fault. A second draw picks the kind, and
    // only when the first one hits.
    if (roll(engine_) < random->second.chance) {
      fault = random->second.kinds[engine_() % random->second.kinds.size()];
    }
  }
  if (fault) applied_.push_back(key + ": " + std::string(to_string(*fault)));
  return fault;
}

Reply faulty_body(Reply answer, Fault fault, std::int64_t after) {
  switch (fault) {
    case Fault::MalformedJson:
      answer.body = "{,," + answer.body;
      break;
    case Fault::TruncatedJson:
      // Rounds down: 5 bytes become 2, and an empty body stays empty.
      answer.body.resize(answer.body.size() / 2);
      break;
    case Fault::Oversized:
      // JSON allows trailing spaces, so a valid body stays valid and only its size is at fault. A
      // body already that long is unchanged.
      if (answer.body.size() < kOversizedBody) answer.body.append(kOversizedBody - answer.body.size(), ' ');
      break;
    default:
      answer.body = rewritten(answer.body, fault, after);
      break;
  }
  return answer;
}

}  // namespace tovlane::test_peer
