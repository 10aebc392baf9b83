/*
 * Puts together the user agent from a version and a machine name, taking the latter from uname
 * when the caller gives none.
 */
#include "desktop/usage/user_agent.h"

#include <sys/utsname.h>

namespace tovlane::desktop::usage {

std::string user_agent(std::string_view version, std::string_view machine) {
  std::string agent = "Mozilla/5.0 (X11; Linux ";
  agent.append(machine);
  agent += ") AppleWebKit/605.1.15 (KHTML, like Gecko) Tovlane/";
  agent.append(version);
  return agent;
}

std::string user_agent(std::string_view version) {
  struct utsname names {};
  // A failing uname still yields a complete user agent, with "unknown" as the machine.
  if (uname(&names) != 0) return user_agent(version, "unknown");
  return user_agent(version, names.machine);
}

}  // namespace tovlane::desktop::usage
