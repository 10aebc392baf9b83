/*
 * Sends one usage event as a blocking POST and drops the outcome, so callers learn nothing of
 * failures. The user agent is checked and libcurl initialised before a poster exists; each post
 * then sets up and frees its own handle.
 */
#include "desktop/usage/curl_poster.h"

#include "core/sync/https.h"

namespace tovlane::desktop::usage {

namespace {

// Reports all bytes as taken; a smaller count would make libcurl abort the transfer.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl calls this during the transfer, and a non-zero result ends it, so setting the flag cuts
// a post short before its timeout.
int check_cancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

class CurlPoster final : public Poster {
 public:
  explicit CurlPoster(PostOptions options) : options_(std::move(options)) {}

  void post(const std::string& body, const std::atomic<bool>& cancelled) override {
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return;
    https::HeaderList headers;  // only ours: Accept and Expect are switched off
    headers.add("Content-Type", "application/json");
    headers.add("User-Agent", options_.user_agent);  // checked when the poster was made
    if (https::prepare(handle, options_.ca_file.value_or("")) == CURLE_OK) {
      curl_easy_setopt(handle, CURLOPT_URL, options_.url.c_str());
      curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
      // libcurl keeps this pointer without copying, so `body` must stay unchanged until the
      // transfer returns.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
      // Progress calls are off by default; without this line check_cancelled would never run.
      curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancelled);
      curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &cancelled);
      (void)curl_easy_perform(handle);  // whatever the outcome, the event is done with
    }
    curl_easy_cleanup(handle);
  }

 private:
  PostOptions options_;
};

}  // namespace

Expected<std::unique_ptr<Poster>, std::string> make_curl_poster(PostOptions options) {
  if (!https::is_valid_header_value(options.user_agent)) return fail(std::string(https::kBuilderError));
  https::ensure_initialised();
  return std::unique_ptr<Poster>(std::make_unique<CurlPoster>(std::move(options)));
}

}  // namespace tovlane::desktop::usage
