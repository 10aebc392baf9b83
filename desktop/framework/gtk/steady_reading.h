#pragma once
// A value read from the X server in several requests (a window's size in
// one, its place on the screen in the next) can mix two states when another
// client, the window manager moving and resizing the window, gets its
// requests in between. Two readings in a row that agree describe one state:
// the value read stood still from the first request of the first reading to
// the last of the second.
#include <functional>
#include <utility>

namespace tovlane::desktop {

// Reads until two readings in a row agree by `same`, at most `most` times
// (at least two); gives the last reading.
template <class Read, class Same = std::equal_to<>>
auto read_until_steady(Read read, Same same = {}, int most = 4) {
  auto last = read();
  for (int taken = 1; taken < most; ++taken) {
    auto again = read();
    if (same(again, last)) break;
    last = std::move(again);
  }
  return last;
}

}  // namespace tovlane::desktop
