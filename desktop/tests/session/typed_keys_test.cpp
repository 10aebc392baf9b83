// Keys typed with xdotool in a fresh desktop session leave the keyboard as
// it was. The X server gives the keyboard the keymap of the device that sent
// the last key; were xdotool's device not the keyboard's from the start,
// its first key would tell every client of a new keyboard, and openbox would
// then release and grab again all its key bindings: a key arriving between
// the two (Alt+F4 on a loaded machine) would reach the focused window instead.
// Runs in a desktop session of its own, before anything else types there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool) clash with names above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tovlane::desktop {
namespace {

using namespace std::chrono_literals;

// What the display told of one typed chord: its release reached the root
// window, and how often the keyboard changed before that.
struct Typed {
  bool released = false;
  int keyboard_changes = 0;
};

Typed type_on(Display* display, const char* chord) {
  Typed typed;
  if (std::system((std::string("xdotool key ") + chord).c_str()) != 0) return typed;
  // The server tells of a new keyboard before it delivers the key that
  // brought it: once the release is here, any such news is too.
  int xkb_event_base = 0;
  XkbQueryExtension(display, nullptr, &xkb_event_base, nullptr, nullptr, nullptr);
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!typed.released && std::chrono::steady_clock::now() < give_up) {
    if (XPending(display) == 0) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == KeyRelease) typed.released = true;
    if (event.type == MappingNotify || event.type == xkb_event_base) ++typed.keyboard_changes;
  }
  return typed;
}

TEST(TypedKeys, LeaveTheKeyboardAsItWas) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "needs a display: run inside scripts/desktop-session";
  // Nothing has the focus: the keys go to the root window.
  XSelectInput(display, DefaultRootWindow(display), KeyPressMask | KeyReleaseMask);
  XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                  XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
  XSync(display, False);
  for (const char* chord : {"alt+F4", "shift+super+space"}) {
    SCOPED_TRACE(chord);
    const Typed typed = type_on(display, chord);
    EXPECT_TRUE(typed.released) << "the key never reached the root window";
    EXPECT_EQ(typed.keyboard_changes, 0);
  }
  XCloseDisplay(display);
}

}  // namespace
}  // namespace tovlane::desktop
