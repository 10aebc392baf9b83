/*
 * Adds routes to a running peer through which a test reads what happened and steers what happens
 * next: logged requests, mailed codes, token lifetimes, faults, the usage status, files and
 * scripted answers. The constructor makes a random token and registers each handler wrapped by
 * guarded(), so a request reaches its handler only with that token. Handlers keep no state of
 * their own; they read and change the peer's. Reads answer 200 with JSON, changes answer 204 with
 * no body, and a refused body answers 400 with an error text.
 */
#include "test_peer/control_api.h"

#include <glib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "core/base/json_parser.h"
#include "core/base/json_writer.h"
#include "test_peer/identity_service.h"
#include "test_peer/reply_json.h"
#include "test_peer/usage_and_files.h"

namespace tovlane::test_peer {
namespace {

constexpr std::string_view kBearer = "Bearer ";

// The one form of answer for a refused body: status 400 and {"error": message}.
Reply bad_request(const std::string& message) {
  json::Writer writer;
  writer.begin_object().key("error").string(message).end_object();
  return Reply::json(400, writer.take());
}

// {"method":..., "path":...} and the rest of a control body.
struct Target {
  std::string method;
  std::string path;
};
// Both fields are required, and either one missing gives the same message; a field that is not a
// string fails with read_string's own error.
json::Result<Target> read_target(const json::Value& value) {
  Target target;
  auto method = value.find("method");
  auto path = value.find("path");
  if (method == nullptr || path == nullptr) return fail(JsonError{"missing field `method` or `path`"});
  auto m = json::read_string(*method);
  TOVLANE_TRY(m);
  auto p = json::read_string(*path);
  TOVLANE_TRY(p);
  return Target{*m, *p};
}

// Null stands for a body with neither `queue` nor `random`. One unknown name fails the whole list,
// and callers read the list before they touch the fault settings, so a bad list changes nothing.
json::Result<std::vector<Fault>> read_faults(const json::Value* value) {
  if (value == nullptr) return fail(JsonError{"missing field `queue` or `random`"});
  return json::read_array(*value, [](const json::Value& name) -> json::Result<Fault> {
    auto text = json::read_string(name);
    TOVLANE_TRY(text);
    auto fault = fault_from_string(*text);
    if (!fault) return fail(JsonError{"unknown fault"});
    return *fault;
  });
}

}  // namespace

// 32 random bytes become 64 lowercase hex digits. Without randomness the process aborts rather
// than go on with a guessable token.
std::string random_hex_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    // The high half comes first: the byte 0x3f is written as "3", then "f".
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// The handlers capture `this` and read token_ and peer_ on each request, so this object must stay
// alive and at the same address for as long as the peer can call them.
ControlApi::ControlApi(Peer& peer) : peer_(peer), token_(random_hex_token()) {
  peer_.serve("GET", "/_peer/log", guarded([this](const LoggedRequest&) {
                return Reply::json(200, write_requests(peer_.log().all()));
              }));
  peer_.serve("POST", "/_peer/log/clear", guarded([this](const LoggedRequest&) {
                peer_.log().clear();
                return Reply::empty(204);
              }));
  // [{"email":..,"code":..}, ...]: every code "mailed", oldest first.
  peer_.serve("GET", "/_peer/mail", guarded([this](const LoggedRequest&) {
                json::Writer writer;
                writer.begin_array();
                for (const MailedCode& mail : peer_.identity().mailed()) {
                  writer.begin_object().key("email").string(mail.email).key("code").string(mail.code).end_object();
                }
                writer.end_array();
                return Reply::json(200, writer.take());
              }));
  // {"seconds":N}: the `expiresIn` of tokens issued from now on.
  peer_.serve("POST", "/_peer/expires-in", guarded([this](const LoggedRequest& request) {
                auto seconds = json::parse(request.body);
                // Text that does not parse, a value that is not an object and an absent field all
                // end as null here, and so share the "missing field" answer.
                const json::Value* value = seconds && seconds->is_object() ? seconds->find("seconds") : nullptr;
                auto parsed = value != nullptr ? json::read_i64(*value) : fail(JsonError{"missing field `seconds`"});
                if (!parsed) return bad_request(parsed.error().message);
                peer_.identity().set_expires_in(*parsed);
                return Reply::empty(204);
              }));
  // {"method","path","queue":["drop-after-applying",..]} queues faults for a
  // route; {"method","path","random":[..],"chance":0.3} lets the seed pick.
  peer_.serve("POST", "/_peer/faults", guarded([this](const LoggedRequest& request) {
                auto body = json::parse(request.body);
                if (!body) return bad_request(body.error().message);
                auto target = read_target(*body);
                if (!target) return bad_request(target.error().message);
                // `queue` wins when a body holds both lists; `random` is then ignored.
                auto kinds = read_faults(body->find("queue") != nullptr ? body->find("queue") : body->find("random"));
                if (!kinds) return bad_request(kinds.error().message);
                if (body->find("queue") != nullptr) {
                  // Queued in the order of the array, after the whole list has been read.
                  for (Fault fault : *kinds) peer_.faults().queue(target->method, target->path, fault);
                  return Reply::empty(204);
                }
                // Only the random form needs a chance. It is checked before randomly() is called,
                // so a body without one leaves the fault settings as they were.
                const json::Value* chance = body->find("chance");
                if (chance == nullptr || !chance->is_number()) return bad_request("missing field `chance`");
                peer_.faults().randomly(target->method, target->path, *kinds, std::stod(chance->number_text()));
                return Reply::empty(204);
              }));
  peer_.serve("POST", "/_peer/faults/clear", guarded([this](const LoggedRequest&) {
                peer_.faults().clear();
                return Reply::empty(204);
              }));
  // {"seed":N,"description":"fault seed N; faults so far: ..."}
  peer_.serve("GET", "/_peer/faults", guarded([this](const LoggedRequest&) {
                json::Writer writer;
                writer.begin_object()
                    .key("seed").unsigned_integer(peer_.faults().seed())
                    .key("description").string(peer_.faults().describe())
                    .end_object();
                return Reply::json(200, writer.take());
              }));
  // {"status":N}: the usage endpoint's answers from now on.
  peer_.serve("POST", "/_peer/usage", guarded([this](const LoggedRequest& request) {
                auto body = json::parse(request.body);
                // As with `seconds`, every body without a readable object and field gets the one
                // "missing field" answer.
                const json::Value* status = body && body->is_object() ? body->find("status") : nullptr;
                auto parsed = status != nullptr ? json::read_i64(*status) : fail(JsonError{"missing field `status`"});
                if (!parsed) return bad_request(parsed.error().message);
                peer_.usage().set_status(static_cast<int>(*parsed));
                return Reply::empty(204);
              }));
  // {"path":..,"base64":..,"contentType":..}: serves the bytes at the path.
  peer_.serve("POST", "/_peer/files", guarded([this](const LoggedRequest& request) {
                auto body = json::parse(request.body);
                if (!body || !body->is_object()) return bad_request("a JSON object is needed");
                const json::Value* path = body->find("path");
                const json::Value* bytes = body->find("base64");
                const json::Value* type = body->find("contentType");
                // The path has to be absolute and outside Peer::kUnloggedPrefix. The null checks
                // come before the type checks because find() gives null for an absent field.
                if (path == nullptr || !path->is_string() || !path->as_string().starts_with("/") ||
                    path->as_string().starts_with(Peer::kUnloggedPrefix) || bytes == nullptr || !bytes->is_string()) {
                  return bad_request("a path and base64 bytes are needed");
                }
                gsize length = 0;
                guchar* decoded = g_base64_decode(bytes->as_string().c_str(), &length);
                // Built from the pointer and length, since the bytes may hold zeros: "AGE="
                // decodes to 0x00 0x61, and reading it as a C string would give nothing. The
                // string owns a copy, so GLib's buffer can be freed on the next line.
                std::string data(reinterpret_cast<const char*>(decoded), length);
                g_free(decoded);
                // The content type is optional; a missing one, or one that is not a string,
                // becomes "application/octet-stream".
                peer_.files().put(path->as_string(), std::move(data),
                                  type != nullptr && type->is_string() ? type->as_string() : "application/octet-stream");
                return Reply::empty(204);
              }));
  // {"method","path","reply":{...}}: a scripted answer; without "reply" the
  // script is cleared and the built-in service answers again.
  peer_.serve("POST", "/_peer/script", guarded([this](const LoggedRequest& request) {
                auto body = json::parse(request.body);
                if (!body) return bad_request(body.error().message);
                auto target = read_target(*body);
                if (!target) return bad_request(target.error().message);
                const json::Value* reply_value = body->find("reply");
                // An explicit null counts the same as no "reply" at all.
                if (reply_value == nullptr || reply_value->is_null()) {
                  peer_.clear_script(target->method, target->path);
                  return Reply::empty(204);
                }
                // Read in full before script() is called, so a malformed reply is refused without
                // replacing the answer already set for that route.
                auto reply = read_reply(*reply_value);
                if (!reply) return bad_request(reply.error().message);
                peer_.script(target->method, target->path, std::move(reply).value());
                return Reply::empty(204);
              }));
}

// Wraps a handler so that the Authorization header is checked before it runs. The returned closure
// owns the handler but only points at this object for the token.
Handler ControlApi::guarded(Handler handler) const {
  return [this, handler = std::move(handler)](const LoggedRequest& request) {
    std::string expected = std::string(kBearer) + token_;
    // A missing header becomes an empty string, which fails the length check below and gets the
    // same 401 as a wrong token.
    std::string given = request.header("Authorization").value_or("");
    // The lengths must be compared first, because CRYPTO_memcmp reads given.size() bytes from both
    // strings. The expected value is 7 + 64 = 71 characters. CRYPTO_memcmp takes the same time
    // wherever the bytes differ, so timing does not show how much of a token was right.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) {
      return Reply::empty(401);
    }
    return handler(request);
  };
}

}  // namespace tovlane::test_peer
