#include "desktop/framework/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/random.h"

namespace tovlane::desktop {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// The file that a write to `path` should replace: a link's target.
std::filesystem::path file_behind(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::is_symlink(path, ignored)) return path;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, ignored);
  return ignored ? path : target;
}

std::string hex_suffix(RandomSource& random) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random.next_u64()));
  return text;
}

// Opens a new, not yet existing temporary file beside `target`.
Expected<int, std::error_code> open_temporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  SystemRandom random;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  for (int attempt = 0; attempt < 16; ++attempt) {
    // A short name of its own, never the target's name plus a suffix: any
    // name the folder accepts for the target can then be written.
    std::string name = ".tovlane-";
    name += hex_suffix(random);
    name += ".tmp";
    temporary = folder / name;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return fail(last_error());
  }
  return fail(std::make_error_code(std::errc::file_exists));
}

Expected<void, std::error_code> write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Writes, keeps the replaced file's permissions, and makes the bytes durable
// before the rename makes them visible.
Expected<void, std::error_code> fill(int fd, const std::filesystem::path& target, std::string_view content) {
  TOVLANE_TRY(write_all(fd, content));
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::fchmod(fd, existing.st_mode & 07777) != 0)
    return fail(last_error());
  if (::fsync(fd) != 0) return fail(last_error());
  return {};
}

}  // namespace

Expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(last_error());
  const bool synced = ::fsync(fd) == 0;
  std::error_code error = synced ? std::error_code() : last_error();
  ::close(fd);
  if (!synced) return fail(error);
  return {};
}

Expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path,
                                                      std::string_view content) {
  return write_file_atomically(path, content, &sync_folder);
}

Expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                                      FolderSync sync) {
  const std::filesystem::path target = file_behind(path);
  std::filesystem::path temporary;
  auto fd = open_temporary(target, temporary);
  if (!fd) return fail(fd.error());

  auto filled = fill(*fd, target, content);
  if (::close(*fd) != 0 && filled.ok()) filled = fail(last_error());
  if (filled.ok() && ::rename(temporary.c_str(), target.c_str()) != 0) filled = fail(last_error());
  if (!filled.ok()) {
    ::unlink(temporary.c_str());
    return filled;
  }
  // The rename has replaced the file: readers see the new bytes, so the
  // write is done. The folder's sync only hardens it against a crash; its
  // failure changes nothing a caller could undo.
  (void)sync(target.has_parent_path() ? target.parent_path() : ".");
  return {};
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace tovlane::desktop
