#pragma once
// What the panel page's `nudge` command does: shake the calling window and,
// when the user wants it, play the nudge sound.
#include <string>

#include "desktop/framework/app.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/sound_player.h"

namespace tovlane::desktop::nudge {

// Starts the jiggle of `window` and, with the sound on, a sound thread of
// its own; returns at once, never waiting for either. Main thread.
void nudge(App& app, const std::string& window, Nudges& nudges);

// The body of one sound thread: plays the nudge sound to its end. A missing
// audio device or sound theme leaves it silent, and nothing is reported.
void play_sound(SoundPlayer& player);

}  // namespace tovlane::desktop::nudge
