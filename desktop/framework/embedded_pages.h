#pragma once
// The page files built into the executable, each stored brotli-compressed.
#include <cstddef>
#include <span>

namespace tovlane::desktop {

struct EmbeddedFile {
  const char* path;  // "/index.html", "/assets/panel-1a2b3c4d.js"
  const unsigned char* data;
  std::size_t size;
  std::size_t original_size;
};

// The table generated from the built pages at build time.
std::span<const EmbeddedFile> embedded_pages();

}  // namespace tovlane::desktop
