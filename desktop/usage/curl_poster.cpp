#include "desktop/usage/curl_poster.h"

#include <curl/curl.h>

#include <mutex>

namespace tovlane::desktop::usage {

namespace {

bool global_init() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

bool has_control_character(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

int check_cancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

class CurlPoster final : public Poster {
 public:
  explicit CurlPoster(PostOptions options) : options_(std::move(options)) {}

  void post(const std::string& body, const std::atomic<bool>& cancelled) override {
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept:");  // no header beyond ours
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(handle, CURLOPT_URL, options_.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_USERAGENT, options_.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &cancelled);
    if (options_.ca_file) curl_easy_setopt(handle, CURLOPT_CAINFO, options_.ca_file->c_str());
    (void)curl_easy_perform(handle);  // whatever the outcome, the event is done with
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
  }

 private:
  PostOptions options_;
};

}  // namespace

Expected<std::unique_ptr<Poster>, std::string> make_curl_poster(PostOptions options) {
  if (has_control_character(options.user_agent)) return fail(std::string("builder error"));
  if (!global_init()) return fail(std::string("libcurl could not be started"));
  return std::unique_ptr<Poster>(std::make_unique<CurlPoster>(std::move(options)));
}

}  // namespace tovlane::desktop::usage
