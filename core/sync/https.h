#pragma once
// What every HTTPS client of the app shares, over libcurl: the one-time
// global set-up, an easy handle limited to https (requests and redirects)
// with peer verification always on, and the check of header values.
// Used by the sync service client, usage reporting and update downloads.
#include <curl/curl.h>

#include <string>
#include <string_view>
#include <utility>

namespace tovlane::https {

// Initialises libcurl (and through it the TLS library) once per process;
// safe to call from any thread, any number of times.
void ensure_initialised();

// At most this many redirects are followed, each to https only.
inline constexpr long kMaxRedirects = 5;

// Resets `easy` and sets it up for one https request: https only for the
// request and its redirects (following at most kMaxRedirects), peers and
// host names verified (against `ca_file` when given; tests only, otherwise
// the system's trust), no signals. The caller adds URL, method, headers
// (a HeaderList) and body. Returns the first libcurl failure.
CURLcode prepare(CURL* easy, const std::string& ca_file);

// True when the text can be sent as a header value: no control bytes (bytes
// below 0x20 other than tab, and 0x7F), so it cannot split the header.
bool is_valid_header_value(std::string_view value);

// The request headers of one request. It starts by switching off the
// headers libcurl would add of its own ("Accept: */*" and
// "Expect: 100-continue"), so a request carries only what the caller adds
// (besides Host and Content-Length).
class HeaderList {
 public:
  HeaderList();
  ~HeaderList();
  HeaderList(HeaderList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
  HeaderList& operator=(HeaderList&&) = delete;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;

  // False (and nothing added) when the value is not a valid header value.
  bool add(std::string_view name, std::string_view value);
  curl_slist* get() const { return list_; }

 private:
  void append(const std::string& line);
  curl_slist* list_ = nullptr;
};

// The one-line description of a libcurl failure; it never holds the URL.
std::string describe(CURLcode code);

// The text for a request that could not be built (a header value that is not
// valid, say); nothing was sent.
inline constexpr std::string_view kBuilderError = "builder error";

}  // namespace tovlane::https
