#pragma once
// Starting the installed executable in place of the running one.
#include <filesystem>
#include <string>

#include "core/base/expected.h"

namespace tovlane::desktop::updates {

class Restarter {
 public:
  virtual ~Restarter() = default;
  // Replaces the process with `executable`; returns only when that failed,
  // and the application keeps running.
  virtual Expected<void, std::string> restart(const std::filesystem::path& executable) = 0;
};

// execv with the arguments this process was started with: the same pid
// then runs the new executable.
class ExecRestarter : public Restarter {
 public:
  Expected<void, std::string> restart(const std::filesystem::path& executable) override;
};

// The running executable's own file, resolved through procfs.
Expected<std::filesystem::path, std::string> running_executable();

}  // namespace tovlane::desktop::updates
