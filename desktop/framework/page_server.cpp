/*
 * Turns a page URL into a response: the URL is cut to a path, the path is looked up in the
 * embedded table, and the Brotli data found there is decompressed into the body. Foreign URLs and
 * unknown paths both end as 404, failed decompression as 500. All of these go through one helper,
 * which attaches the policy header to errors as well.
 */
#include "desktop/framework/page_server.h"

#include <brotli/decode.h>

#include "desktop/framework/page_origin.h"

namespace tovlane::desktop {

std::string page_path(std::string_view url) {
  if (!is_own_page_url(url)) return {};
  std::string_view path = url.substr(kPageOrigin.size());
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(path);
}

std::string content_type_for(std::string_view path) {
  auto ends_with = [&](std::string_view suffix) {
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  if (ends_with(".html")) return "text/html";
  if (ends_with(".js")) return "text/javascript";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

PageServer::PageServer(std::span<const EmbeddedFile> files, std::string security_policy)
    : files_(files), security_policy_(std::move(security_policy)) {}

const EmbeddedFile* PageServer::find(std::string_view path) const {
  for (const EmbeddedFile& file : files_) {
    if (path == file.path) return &file;
  }
  return nullptr;
}

PageResponse PageServer::answer(int status, std::string content_type, std::string body) const {
  PageResponse response;
  response.status = status;
  response.content_type = std::move(content_type);
  response.headers.emplace_back("Content-Security-Policy", security_policy_);
  response.body = std::move(body);
  return response;
}

PageResponse PageServer::respond(std::string_view url) const {
  std::string path = page_path(url);
  const EmbeddedFile* file = path.empty() ? nullptr : find(path);
  if (file == nullptr) return answer(404, "text/plain", "not found");

  std::string body(file->original_size, '\0');
  // In and out: the buffer's capacity going in, the number of bytes written coming out.
  size_t decoded = body.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(
      file->size, file->data, &decoded, reinterpret_cast<uint8_t*>(body.data()));
  // Data longer than the recorded size fails to decode; shorter data decodes successfully, so only
  // the size comparison catches it.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file->original_size)
    return answer(500, "text/plain", "damaged page file");
  return answer(200, content_type_for(path), std::move(body));
}

}  // namespace tovlane::desktop
