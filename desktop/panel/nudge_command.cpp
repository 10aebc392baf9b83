#include "desktop/panel/nudge_command.h"

#include <memory>
#include <system_error>
#include <thread>

#include "desktop/window/jiggle.h"

namespace tovlane::desktop::nudge {

void nudge(App& app, const std::string& window, Nudges& nudges) {
  window::jiggle(app, window);
  bool sound = false;
  if (auto schedule = nudges.schedule().lock()) sound = (*schedule)->sound;
  if (!sound) return;
  try {
    // Each sound on its own thread: two nudges close together overlap.
    std::thread([player = nudges.sound_player()] { play_sound(*player); }).detach();
  } catch (const std::system_error&) {
    // No thread, no sound.
  }
}

void play_sound(SoundPlayer& player) { (void)player.play(kNudgeSound); }

}  // namespace tovlane::desktop::nudge
