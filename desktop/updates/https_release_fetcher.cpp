#include "desktop/updates/https_release_fetcher.h"

#include "core/sync/https.h"
#include "core/sync/transfer.h"

namespace tovlane::desktop::updates {

namespace {

std::string too_large(std::size_t max_bytes) {
  return "the answer is larger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

Expected<Fetched, std::string> HttpsReleaseFetcher::get(const std::string& url, std::size_t max_bytes) {
  https::ensure_initialised();
  https::Connection connection;  // checks are hours apart: nothing to reuse
  if (!connection.usable()) return fail(https::describe(CURLE_FAILED_INIT));
  CURLcode code = https::prepare(connection.easy(), ca_file_);
  if (code == CURLE_OK) code = curl_easy_setopt(connection.easy(), CURLOPT_URL, url.c_str());
  // libcurl's own limit ends the whole exchange, however late the head came
  // or however slowly the body drips; the transfer's watchdog alone would
  // grant each wait the time-out afresh.
  if (code == CURLE_OK) code = curl_easy_setopt(connection.easy(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  if (code != CURLE_OK) return fail(https::describe(code));
  https::HeaderList headers;
  if (!headers.add("User-Agent", user_agent_)) return fail(std::string(https::kBuilderError));

  https::Transfer transfer(connection, std::move(headers), https::BodyPolicy{true, max_bytes}, timeout_);
  code = transfer.wait_head();
  if (code != CURLE_OK) return fail(https::describe(code));
  const long status = transfer.head().status;
  if (transfer.declared_too_large()) return fail(too_large(max_bytes));
  if (status < 200 || status > 299) return Fetched{status, {}};  // the body is not read

  while (!transfer.body_done()) {
    code = transfer.wait_body();
    if (code != CURLE_OK) return fail(https::describe(code));
  }
  // The exchange's own outcome: a cut connection shows only here.
  code = transfer.read_all();
  if (code != CURLE_OK) return fail(https::describe(code));
  if (transfer.over_limit()) return fail(too_large(max_bytes));
  return Fetched{status, std::move(transfer.body())};
}

}  // namespace tovlane::desktop::updates
