/*
 * Drives one libcurl exchange by hand: each wait runs drive(), which lets libcurl work, checks the
 * caller's condition, then polls up to a deadline. libcurl calls back into take_header and
 * take_body on the waiting thread, so only interrupted_, which another thread sets, is atomic.
 * take_header finds the final head, past interim answers and redirects, and decides whether a body
 * may follow; take_body fills the buffer and pauses or stops at the policy's bounds. Either ends
 * the exchange by setting stopped_ and returning 0, which drive() reports as success.
 */
#include "core/sync/transfer.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "core/sync/https.h"

namespace tovlane::https {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  // Setting bit 0x20 folds ASCII capitals: 'L' (0x4C) and 'l' (0x6C) both compare as 0x6C.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

std::optional<std::uint64_t> parse_length(std::string_view text) {
  // Nineteen digits reach at most 9999999999999999999, below the 64-bit maximum of
  // 18446744073709551615, so the sum cannot overflow. A nullopt leaves the answer without a
  // declared length.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Whether libcurl goes on to the Location of this answer.
bool is_followed_redirect(long status, bool has_location) {
  // A 302 without a Location is a final answer, and so is a 304 even with one.
  if (!has_location) return false;
  return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// --- Connection -----------------------------------------------------------------

Connection::Connection() {
  ensure_initialised();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
}

Connection::~Connection() {
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
}

Connection& Connection::of_this_thread() {
  // One per thread, since libcurl handles must not be used by two threads at once.
  thread_local Connection connection;
  return connection;
}

// --- Transfer -------------------------------------------------------------------

Transfer::Transfer(Connection& connection, HeaderList headers, BodyPolicy policy, Clock::duration timeout)
    : connection_(connection), headers_(std::move(headers)), policy_(policy), timeout_(timeout), started_(Clock::now()), last_bytes_(started_) {
  CURL* easy = connection_.easy();
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  if (curl_multi_add_handle(connection_.multi(), easy) != CURLM_OK) {
    // With done_ set, drive() skips libcurl and the first wait returns CURLE_FAILED_INIT.
    done_ = true;
    result_ = CURLE_FAILED_INIT;
  }
}

// Runs before the members go, so libcurl has let go of the header list and of `this` by the time
// they are freed.
Transfer::~Transfer() { curl_multi_remove_handle(connection_.multi(), connection_.easy()); }

bool Transfer::declared_too_large() const {
  return head_.content_length.has_value() && *head_.content_length > policy_.limit;
}

CURLcode Transfer::wait_head() {
  const CURLcode code = drive([this] { return head_done_; }, &started_);
  return head_done_ ? CURLE_OK : code;
}

CURLcode Transfer::wait_body() {
  // Taken before resuming, because curl_easy_pause may deliver the held bytes from within the
  // call, and those must count as new.
  const std::size_t before = body_.size();
  // Each wait gets the whole timeout, however long the reader took since
  // the last bytes came.
  last_bytes_ = std::max(last_bytes_, Clock::now());
  resume_if_paused();
  return drive([this, before] { return body_.size() > before || stopped_; }, &last_bytes_);
}

CURLcode Transfer::read_all() {
  // Never ready by itself: only the end of the exchange, the timeout or an interrupt returns. The
  // timeout runs from the last bytes, so a slow but steady body is not cut.
  return drive([] { return false; }, &last_bytes_);
}

void Transfer::interrupt() {
  // The flag goes first, so that the woken thread finds it at the top of its loop.
  interrupted_.store(true);
  curl_multi_wakeup(connection_.multi());  // ends a poll under way on the reading thread
}

template <class Ready>
CURLcode Transfer::drive(Ready ready, const Clock::time_point* since) {
  while (true) {
    if (interrupted_.load()) return CURLE_ABORTED_BY_CALLBACK;
    if (!done_) {
      int running = 0;
      if (curl_multi_perform(connection_.multi(), &running) != CURLM_OK) return CURLE_RECV_ERROR;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(connection_.multi(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        done_ = true;
        result_ = message->data.result;
      }
    }
    // Tested before done_: bytes that came in the same run as a failure are handed over first, and
    // the next wait reports the failure.
    if (ready()) return CURLE_OK;
    if (done_) {
      // libcurl sees a callback's 0 as a write error; here it was a deliberate stop, so result_ is
      // passed over.
      if (stopped_) return CURLE_OK;
      if (result_ == CURLE_OK && !head_done_) {
        long status = 0;
        curl_easy_getinfo(connection_.easy(), CURLINFO_RESPONSE_CODE, &status);
        take_header("\r\n");  // an answer without a blank line after its head
        if (!head_done_) {
          // take_header took this head for an interim answer or a redirect, but the exchange has
          // ended, so no other head will come.
          pending_head_.status = status;
          head_ = pending_head_;
          head_done_ = true;
        }
      }
      return result_;
    }
    const Clock::time_point now = Clock::now();
    // Read afresh each round, because take_body moves last_bytes_ forward while this loop runs.
    const Clock::time_point deadline = *since + timeout_;
    if (now >= deadline) return CURLE_OPERATION_TIMEDOUT;
    // Rounded up: with 0.4 ms left, rounding down would poll for 0 ms and spin until the deadline.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    curl_multi_poll(connection_.multi(), nullptr, 0, static_cast<int>(std::min<long long>(wait, INT_MAX)),
                    nullptr);
  }
}

void Transfer::resume_if_paused() {
  if (!paused_) return;
  // Cleared before the call, since take_body may run inside it and pause again.
  paused_ = false;
  curl_easy_pause(connection_.easy(), CURLPAUSE_CONT);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->take_header(std::string_view(data, size * count));
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->take_body(data, size * count);
}

std::size_t Transfer::take_header(std::string_view line) {
  if (head_done_) return line.size();  // trailers
  if (line.starts_with("HTTP/")) {
    // Each status line starts a new head, so a redirect's Content-Length does not leak into the
    // final answer.
    pending_head_ = Head{};
    return line.size();
  }
  if (!trimmed(line).empty()) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return line.size();
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (same_name(name, "content-length")) pending_head_.content_length = parse_length(value);
    if (same_name(name, "retry-after")) pending_head_.retry_after = std::string(value);
    if (same_name(name, "location")) location_seen_ = true;
    return line.size();
  }
  long status = 0;
  curl_easy_getinfo(connection_.easy(), CURLINFO_RESPONSE_CODE, &status);
  const bool interim = status >= 100 && status < 200;
  const bool redirected = is_followed_redirect(status, location_seen_);
  location_seen_ = false;
  if (interim || redirected) return line.size();
  // Must come before declared_too_large(), which reads head_.
  head_ = pending_head_;
  head_.status = status;
  head_done_ = true;
  last_bytes_ = Clock::now();
  body_allowed_ = policy_.wanted && status >= 200 && status <= 299 && !declared_too_large();
  if (body_allowed_) {
    // Only under a limit, which the declared length was just checked against; without one, the
    // server's number alone would size the allocation.
    if (head_.content_length && policy_.limit != UINT64_MAX) body_.reserve(static_cast<std::size_t>(*head_.content_length));
    return line.size();
  }
  stopped_ = true;
  return 0;  // ends the exchange here: the body is never read
}

std::size_t Transfer::take_body(const char* data, std::size_t length) {
  if (!head_done_) take_header("\r\n");
  if (!body_allowed_ || stopped_) {
    stopped_ = true;
    return 0;
  }
  if (body_.size() >= policy_.pause_above) {
    // libcurl keeps this piece and delivers it again after the resume. The check precedes the
    // append, so the buffer can pass the mark by one piece: with a mark of 100 and 90 held, 50
    // more are still taken.
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  last_bytes_ = Clock::now();
  // Keep at most one byte past the limit: enough to know it was passed.
  const std::uint64_t room = policy_.limit == UINT64_MAX ? UINT64_MAX : policy_.limit + 1 - body_.size();
  // With a limit of 10, 8 bytes held and 5 arriving, room is 3: the body grows to 11 and is known
  // to be over.
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(length, room));
  body_.append(data, kept);
  if (policy_.limit != UINT64_MAX && body_.size() > policy_.limit) {
    over_limit_ = true;
    stopped_ = true;
    return 0;
  }
  return length;
}

}  // namespace tovlane::https
