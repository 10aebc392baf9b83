/*
 * Replaces the process image through execv, and reads the running executable's path from the
 * /proc/self/exe link.
 */
#include "desktop/updates/restarter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tovlane::desktop::updates {

Expected<void, std::string> ExecRestarter::restart(const std::filesystem::path& executable) {
  std::vector<std::string> arguments{executable.string()};
  arguments.insert(arguments.end(), arguments_.begin(), arguments_.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `arguments`, which must not change or grow from here
  // until execv.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // A successful execv discards whatever stdio still buffers, so it is written out first.
  std::fflush(nullptr);
  ::execv(executable.c_str(), argv.data());
  return fail(std::string("could not start the new version: ") + std::strerror(errno));
}

Expected<std::filesystem::path, std::string> running_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("the running executable is unknown: " + error.message());
  return path;
}

}  // namespace tovlane::desktop::updates
