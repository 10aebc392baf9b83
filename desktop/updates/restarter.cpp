#include "desktop/updates/restarter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace tovlane::desktop::updates {

namespace {

// This process's arguments as it was started, from procfs.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace

Expected<void, std::string> ExecRestarter::restart(const std::filesystem::path& executable) {
  std::vector<std::string> arguments = own_arguments();
  if (arguments.empty()) arguments.push_back(executable.string());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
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
