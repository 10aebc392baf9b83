/*
 * Each operation fills in a Call and hands it to send, which sets up one libcurl exchange and
 * returns once the head of the answer is in. What happens next depends on the operation:
 * send_reading parses a JSON body, send_unread judges the head alone, and open_stream keeps the
 * transfer alive inside the stream it returns. Short requests run on the calling thread's
 * connection, while a stream owns its connection. A failure in setup or transport becomes a
 * network error before any reader runs.
 */
#include "core/sync/http.h"

#include <optional>
#include <utility>

#include "core/sync/answer_checks.h"
#include "core/sync/https.h"
#include "core/sync/request_bodies.h"

namespace tovlane::sync {
namespace {

// The paths appended later bring their own leading slash, so "base//" is cut to "base". A url made
// of slashes alone becomes empty.
std::string without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

// Shared by create and send, so a bad user agent and a bad token fail with the same message.
ServerError builder_error() { return network_error(std::string(https::kBuilderError)); }

// This limit is what turns an oversized page into ResponseTooLarge, the error on which pull tries
// a smaller one.
https::BodyPolicy json_answer() { return https::BodyPolicy{.wanted = true, .limit = kMaxAnswerBytes}; }
https::BodyPolicy no_body() { return https::BodyPolicy{.wanted = false}; }

}  // namespace

// Operations leave out what they do not need: without a bearer no Authorization header is sent,
// and without a json_body no Content-Type. The url and body are owned here, but bearer only views
// the caller's token.
struct Http::Call {
  bool post = false;
  std::string url;
  std::optional<std::string_view> bearer;  // the access token
  std::optional<std::string> json_body;  // libcurl reads it in place until the exchange ends
  // Limits each wait for progress, not the whole exchange, so a slow but steady answer may take
  // longer than this.
  std::chrono::milliseconds timeout;
  https::BodyPolicy body;
};

ServerResult<Http> Http::create(std::string_view api_url, std::string_view identity_url,
                                std::string_view user_agent, HttpOptions options) {
  // The constructor is private, so no Http can exist, and none can send, before libcurl has been
  // initialised.
  https::ensure_initialised();
  if (!https::is_valid_header_value(user_agent)) return fail(builder_error());
  return Http(without_trailing_slashes(api_url), without_trailing_slashes(identity_url), std::string(user_agent),
              std::move(options));
}

Http::Http(std::string api_url, std::string identity_url, std::string user_agent, HttpOptions options)
    : api_url_(std::move(api_url)),
      identity_url_(std::move(identity_url)),
      user_agent_(std::move(user_agent)),
      options_(std::move(options)) {}

// Success means that a head arrived, whatever its status: a 401 or 500 still yields a transfer,
// and the caller turns it into an error.
ServerResult<std::unique_ptr<https::Transfer>> Http::send(https::Connection& connection, const Call& call) const {
  // A header value that could split the request is refused before anything
  // is sent.
  https::HeaderList headers;
  if (!headers.add("User-Agent", user_agent_)) return fail(builder_error());
  if (call.bearer && !headers.add("Authorization", "Bearer " + std::string(*call.bearer))) {
    return fail(builder_error());
  }
  if (call.json_body) headers.add("Content-Type", "application/json");

  if (!connection.usable()) return fail(network(CURLE_FAILED_INIT));
  CURL* easy = connection.easy();
  // The common settings come first and this call's own go on top. Each step runs only while code
  // is CURLE_OK, so the first failure is the one reported.
  CURLcode code = https::prepare(easy, options_.ca_file);
  if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_URL, call.url.c_str());
  if (code == CURLE_OK && call.json_body) {
    // Without an explicit size libcurl would measure the body with strlen.
    code = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.json_body->size()));
    // Read in place: the call outlives its exchange, and a push body is large.
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_POSTFIELDS, call.json_body->data());
  }
  // CURLOPT_POSTFIELDS already makes the request a POST, so this is needed just for a POST without
  // a body.
  if (code == CURLE_OK && !call.json_body && call.post) code = curl_easy_setopt(easy, CURLOPT_POST, 1L);
  // SIZE_MAX means the body is never paused. Otherwise libcurl's receive buffer is cut to the same
  // size, so that one delivery does not far overshoot the mark.
  if (code == CURLE_OK && call.body.pause_above != SIZE_MAX) {
    code = curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(call.body.pause_above));
  }
  if (code != CURLE_OK) return fail(network(code));

  // libcurl does not copy a header list, so the transfer takes it over and keeps it alive for the
  // exchange.
  auto transfer = std::make_unique<https::Transfer>(connection, std::move(headers), call.body, call.timeout);
  if (const CURLcode sent = transfer->wait_head(); sent != CURLE_OK) return fail(network(sent));
  return transfer;
}

ServerResult<Unit> Http::send_unread(const Call& call) const {
  auto transfer = send(https::Connection::of_this_thread(), call);
  TOVLANE_TRY(transfer);
  return checked((*transfer)->head());
}

template <class Read>
auto Http::send_reading(const Call& call, Read read) const {
  auto transfer = send(https::Connection::of_this_thread(), call);
  using Answer = decltype(read_json_answer(**transfer, read));
  // Both returns must have one type for the deduced return type, so a failed send is wrapped in
  // whatever the reader would have produced.
  if (!transfer.ok()) return Answer(fail(std::move(transfer).error()));
  return read_json_answer(**transfer, read);
}

// Lets ResponseTooLarge through to the caller; asking again with a smaller limit is left to pull.
ServerResult<PullPage> Http::pull_page(std::string_view access_token, std::int64_t after,
                                       std::uint32_t limit) const {
  const Call call{.url = api_url_ + "/sync/changes?after=" + std::to_string(after) +
                         "&limit=" + std::to_string(limit),
                  .bearer = access_token,
                  .timeout = options_.request_timeout,
                  .body = json_answer()};
  return send_reading(call, read_pull_page);
}

ServerResult<PullPage> Http::pull(std::string_view access_token, std::int64_t after) const {
  // Smaller pages only help when a page was too large; any other answer,
  // good or bad, is final.
  for (const std::uint32_t limit : {500u, 50u, 5u}) {
    // The same after is used for each size, so a smaller page starts at the same place and skips
    // nothing.
    auto page = pull_page(access_token, after, limit);
    if (page.ok() || !page.error().is<ServerError::ResponseTooLarge>()) return page;
  }
  // There is no smaller size to fall back to, so this answer is returned even if it is
  // ResponseTooLarge.
  return pull_page(access_token, after, 1);
}

ServerResult<std::vector<PushResult>> Http::push(std::string_view access_token,
                                                 std::span<const model::WireCommand> commands) const {
  auto body = push_request(commands);
  // Nothing has been sent yet, but the caller still gets a network error, carrying the message of
  // the failed encoding.
  if (!body.ok()) return fail(network_error(std::move(body).error().message));
  const Call call{.post = true,
                  .url = api_url_ + "/sync/commands",
                  .bearer = access_token,
                  .json_body = std::move(body).value(),
                  .timeout = options_.request_timeout,
                  .body = json_answer()};
  auto response = send_reading(call, read_push_response);
  TOVLANE_TRY(response);
  return std::move(response->results);
}

ServerResult<std::unique_ptr<EventStream>> Http::open_stream(std::string_view access_token) const {
  // The stream keeps its connection for as long as it is read, apart from
  // the connections of this thread's short requests.
  auto connection = std::make_unique<https::Connection>();
  const Call call{.url = api_url_ + "/sync/stream",
                  .bearer = access_token,
                  .timeout = options_.stream_timeout,
                  .body = https::BodyPolicy{.wanted = true, .pause_above = Pokes::kBufferBytes}};
  auto transfer = send(*connection, call);
  TOVLANE_TRY(transfer);
  // Judging the head here makes a 401 or 429 an error of open_stream instead of a stream that ends
  // at once.
  TOVLANE_TRY(checked((*transfer)->head()));
  // The transfer runs on the connection's handle, so both move into the source together. The call
  // may end here because it has no body for libcurl to read in place.
  return std::unique_ptr<EventStream>(std::make_unique<Pokes>(
      std::make_unique<TransferSource>(std::move(connection), std::move(transfer).value())));
}

ServerResult<Unit> Http::request_sign_in_link(std::string_view email) const {
  // The temporary Call lives until the end of this full expression, so its body outlasts the
  // exchange.
  return send_unread(Call{.post = true,
                          .url = identity_url_ + "/auth/magic-link",
                          .json_body = magic_link_request(email),
                          .timeout = options_.request_timeout,
                          .body = no_body()});
}

ServerResult<model::Tokens> Http::redeem(std::string_view code) const {
  // The code may hold characters that mean something in a query: "a b&c" goes out as a+b%26c.
  const Call call{.url = identity_url_ + "/auth/verify?token=" + form_encode(code),
                  .timeout = options_.request_timeout,
                  .body = json_answer()};
  return send_reading(call, model::Tokens::read);
}

ServerResult<model::Tokens> Http::refresh(std::string_view refresh_token) const {
  // The refresh token travels in the body and no bearer is set, so this needs no valid access
  // token.
  const Call call{.post = true,
                  .url = identity_url_ + "/auth/refresh",
                  .json_body = refresh_request(refresh_token),
                  .timeout = options_.request_timeout,
                  .body = json_answer()};
  return send_reading(call, model::Tokens::read);
}

ServerResult<Unit> Http::revoke(std::string_view refresh_token) const {
  // With the body unwanted, the status alone decides; 200 and 204 both count as success.
  return send_unread(Call{.post = true,
                          .url = identity_url_ + "/auth/logout",
                          .json_body = refresh_request(refresh_token),
                          .timeout = options_.request_timeout,
                          .body = no_body()});
}

}  // namespace tovlane::sync
