#pragma once
// Starting the installed executable in place of the running one.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/expected.h"

namespace tovlane::desktop::updates {

class Restarter {
 public:
  virtual ~Restarter() = default;
  // Replaces the process with `executable`; returns an error only when that
  // failed, and the application keeps running. (Test doubles return success
  // in place of a replaced process.)
  virtual Expected<void, std::string> restart(const std::filesystem::path& executable) = 0;
};

// execv of the executable with its path and `arguments` alone: the same pid
// then runs the new executable. Never the launch arguments: they may hold a
// sign-in link that was used already. The app passes none.
class ExecRestarter : public Restarter {
 public:
  explicit ExecRestarter(std::vector<std::string> arguments = {}) : arguments_(std::move(arguments)) {}
  Expected<void, std::string> restart(const std::filesystem::path& executable) override;

 private:
  std::vector<std::string> arguments_;
};

// The running executable's own file, resolved through procfs.
Expected<std::filesystem::path, std::string> running_executable();

}  // namespace tovlane::desktop::updates
