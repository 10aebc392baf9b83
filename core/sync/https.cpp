#include "core/sync/https.h"

#include <mutex>

namespace tovlane::https {

void ensure_initialised() {
  // libcurl's global state (and OpenSSL's behind it) must be set up once,
  // before any handle exists and before threads race to make one.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLcode prepare(CURL* easy, const std::string& ca_file) {
  curl_easy_reset(easy);
  const auto set = [&](CURLoption option, auto value) { return curl_easy_setopt(easy, option, value); };
  for (CURLcode code : {
           set(CURLOPT_NOSIGNAL, 1L),
           set(CURLOPT_PROTOCOLS_STR, "https"),
           set(CURLOPT_REDIR_PROTOCOLS_STR, "https"),
           set(CURLOPT_FOLLOWLOCATION, 1L),
           set(CURLOPT_MAXREDIRS, kMaxRedirects),
           set(CURLOPT_SSL_VERIFYPEER, 1L),
           set(CURLOPT_SSL_VERIFYHOST, 2L),
           // Credentials set as headers stay with the first host: libcurl
           // drops a custom Authorization header on a redirect to another
           // host, port or scheme unless this is on.
           set(CURLOPT_UNRESTRICTED_AUTH, 0L),
       }) {
    if (code != CURLE_OK) return code;
  }
  if (!ca_file.empty()) return set(CURLOPT_CAINFO, ca_file.c_str());
  return CURLE_OK;
}

bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

HeaderList::HeaderList() {
  append("Accept:");
  append("Expect:");
}

HeaderList::~HeaderList() { curl_slist_free_all(list_); }

bool HeaderList::add(std::string_view name, std::string_view value) {
  if (!is_valid_header_value(value)) return false;
  append(std::string(name) + ": " + std::string(value));
  return true;
}

void HeaderList::append(const std::string& line) {
  // Only fails when out of memory; the header is then missing and the
  // server refuses the request, which is reported as usual.
  if (curl_slist* grown = curl_slist_append(list_, line.c_str())) list_ = grown;
}

std::string describe(CURLcode code) { return curl_easy_strerror(code); }

}  // namespace tovlane::https
