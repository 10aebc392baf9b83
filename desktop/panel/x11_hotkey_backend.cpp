// Global hotkeys on X11: a passive grab of the key on the root window, for
// each combination of the lock modifiers (CapsLock, NumLock) that may be on
// besides the hotkey's own, so the hotkey fires whatever their state. The
// key is the physical one: the W3C code's evdev number plus 8, the X server's
// keycode for it under the evdev and XKB keycode sets.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

#include "desktop/panel/hotkey_backend.h"

namespace tovlane::desktop {

namespace {

constexpr unsigned kEvdevToX11 = 8;

// The modifier bit that holds `keysym` in the keymap (Super_L: usually
// Mod4, Num_Lock: usually Mod2); `fallback` when the keymap has none.
unsigned modifier_of(Display* display, KeySym keysym, unsigned fallback) {
  const KeyCode keycode = XKeysymToKeycode(display, keysym);
  if (keycode == 0) return fallback;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return fallback;
  unsigned found = fallback;
  for (int modifier = 0; modifier < 8 && found == fallback; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[modifier * map->max_keypermod + k] == keycode) {
        found = 1u << modifier;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return found;
}

struct Grab {
  Hotkey hotkey;
  KeyCode keycode;
  unsigned modifiers;
};

class X11HotkeyBackend final : public HotkeyBackend {
 public:
  X11HotkeyBackend(GdkDisplay* display, HotkeyPressed pressed)
      : gdk_display_(display), display_(GDK_DISPLAY_XDISPLAY(display)), pressed_(std::move(pressed)) {
    // Key repeats arrive as presses without releases between them.
    Bool supported = False;
    detectable_repeat_ = XkbSetDetectableAutoRepeat(display_, True, &supported) && supported;
    gdk_window_add_filter(nullptr, &X11HotkeyBackend::filter, this);
  }
  ~X11HotkeyBackend() override { gdk_window_remove_filter(nullptr, &X11HotkeyBackend::filter, this); }

  Expected<void, std::string> register_hotkey(const Hotkey& hotkey) override {
    if (is_registered(hotkey)) return fail(std::string("The hotkey is registered already."));
    std::optional<KnownKey> key = known_key(hotkey.code);
    if (!key) return fail(std::string("The key has no key code."));
    const Grab grab{hotkey, static_cast<KeyCode>(key->evdev + kEvdevToX11), modifiers_of(hotkey)};
    gdk_x11_display_error_trap_push(gdk_display_);
    // Without owner events: while one of our own windows has the focus, X
    // would report the grab's later keys (the release) to that window, as
    // GDK's XInput 2 events that the filter below never sees, and the
    // hotkey would stay held for good. Reported to the root window they
    // all reach the filter.
    for_each_lock_combination(grab, [&](unsigned modifiers) {
      XGrabKey(display_, grab.keycode, modifiers, root(), False, GrabModeAsync, GrabModeAsync);
    });
    XSync(display_, False);
    if (gdk_x11_display_error_trap_pop(gdk_display_) != 0) {
      // Refused (BadAccess: another client holds one of the combinations):
      // let go of the combinations that were granted.
      ungrab(grab);
      return fail(std::string("Another application uses these keys."));
    }
    grabs_.push_back(grab);
    return {};
  }

  Expected<void, std::string> unregister_hotkey(const Hotkey& hotkey) override {
    auto found = std::ranges::find_if(grabs_, [&](const Grab& grab) { return grab.hotkey == hotkey; });
    if (found == grabs_.end()) return fail(std::string("The hotkey is not registered."));
    ungrab(*found);
    if (held_ == found->keycode) held_ = 0;
    grabs_.erase(found);
    return {};
  }

  bool is_registered(const Hotkey& hotkey) override {
    return std::ranges::any_of(grabs_, [&](const Grab& grab) { return grab.hotkey == hotkey; });
  }

 private:
  Window root() const { return DefaultRootWindow(display_); }

  unsigned modifiers_of(const Hotkey& hotkey) const {
    unsigned modifiers = 0;
    if (hotkey.shift) modifiers |= ShiftMask;
    if (hotkey.control) modifiers |= ControlMask;
    if (hotkey.alt) modifiers |= Mod1Mask;
    if (hotkey.super) modifiers |= modifier_of(display_, XK_Super_L, Mod4Mask);
    return modifiers;
  }

  unsigned lock_modifiers() const { return LockMask | modifier_of(display_, XK_Num_Lock, Mod2Mask); }

  template <class F>
  void for_each_lock_combination(const Grab& grab, F&& each) const {
    const unsigned num_lock = modifier_of(display_, XK_Num_Lock, Mod2Mask);
    for (unsigned locks : {0u, static_cast<unsigned>(LockMask), num_lock, LockMask | num_lock})
      each(grab.modifiers | locks);
  }

  void ungrab(const Grab& grab) {
    gdk_x11_display_error_trap_push(gdk_display_);
    for_each_lock_combination(grab, [&](unsigned modifiers) { XUngrabKey(display_, grab.keycode, modifiers, root()); });
    XSync(display_, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_);
  }

  const Grab* grab_for(const XKeyEvent& key) const {
    const unsigned modifiers = key.state & ~lock_modifiers() & 0xFF;
    for (const Grab& grab : grabs_) {
      if (grab.keycode == key.keycode && grab.modifiers == modifiers) return &grab;
    }
    return nullptr;
  }

  // Without detectable repeats, a repeat is a release followed by a press
  // of the same key with the same time stamp.
  bool release_is_repeat(const XKeyEvent& release) {
    if (detectable_repeat_ || XEventsQueued(display_, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display_, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
  }

  GdkFilterReturn on_event(XEvent& event) {
    if (event.type == KeyPress) {
      if (event.xkey.keycode == held_) return GDK_FILTER_REMOVE;  // a key repeat
      if (grab_for(event.xkey) == nullptr) return GDK_FILTER_CONTINUE;
      held_ = event.xkey.keycode;
      if (pressed_) pressed_();
      return GDK_FILTER_REMOVE;
    }
    if (event.type == KeyRelease && held_ != 0 && event.xkey.keycode == held_) {
      if (!release_is_repeat(event.xkey)) held_ = 0;
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self) {
    return static_cast<X11HotkeyBackend*>(self)->on_event(*static_cast<XEvent*>(native));
  }

  GdkDisplay* gdk_display_;
  Display* display_;
  HotkeyPressed pressed_;
  bool detectable_repeat_ = false;
  std::vector<Grab> grabs_;
  unsigned held_ = 0;  // the keycode of a hotkey that is down, 0 for none
};

}  // namespace

std::unique_ptr<HotkeyBackend> make_x11_hotkey_backend(HotkeyPressed pressed) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return std::make_unique<X11HotkeyBackend>(display, std::move(pressed));
}

}  // namespace tovlane::desktop
