#pragma once
// Test support: where a window stands and whether it shows, as xwininfo
// reports it (what the X server holds, not what the toolkit believes).
#include <ostream>
#include <regex>
#include <string>

#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop::testing {

struct Seen {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
  bool operator==(const Seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "(" << seen.x << ", " << seen.y << ") " << seen.width << " x " << seen.height
             << (seen.viewable ? " viewable" : " not viewable");
}

// The number after "name:" in xwininfo's text; -1 when there is none.
inline int field(const std::string& text, const std::string& name) {
  std::smatch found;
  if (!std::regex_search(text, found, std::regex(name + ":\\s*(-?[0-9]+)"))) return -1;
  return std::stoi(found[1]);
}

inline Seen seen(unsigned long xid) {
  const std::string info = run("xwininfo -id " + std::to_string(xid));
  return {field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"), field(info, "Width"),
          field(info, "Height"), info.find("IsViewable") != std::string::npos};
}

}  // namespace tovlane::desktop::testing
