// The `nudge` command's body: the shake at once, the sound off the main
// thread and only when it is on.
#include "desktop/panel/nudge_command.h"

#include <gtest/gtest.h>
#include <link.h>

#include <condition_variable>

#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/window/display_modes.h"
#include "desktop/window/jiggle.h"
#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop {
namespace {

using namespace std::chrono_literals;

// Plays nothing until the test lets it end, as a sound device that hangs.
class HeldSoundPlayer final : public SoundPlayer {
 public:
  Expected<void, std::string> play(const std::string& event) override {
    std::unique_lock hold(mutex_);
    started_.push_back(event);
    changed_.notify_all();
    changed_.wait(hold, [this] { return released_; });
    ++ended_;
    changed_.notify_all();
    return {};
  }
  void release() {
    std::lock_guard hold(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Waits until `count` sounds started (false after a few seconds).
  bool wait_started(size_t count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, 10s, [&] { return started_.size() >= count; });
  }
  bool wait_ended(int count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, 10s, [&] { return ended_ >= count; });
  }
  std::vector<std::string> started() {
    std::lock_guard hold(mutex_);
    return started_;
  }
  int ended() {
    std::lock_guard hold(mutex_);
    return ended_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  bool released_ = false;
  int ended_ = 0;
};

class NudgeCommandTest : public testing::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    start();
    manage_status_bar(memory->app, std::make_shared<MemoryStatusBar>(memory->main_thread));
    auto parts = nudge::submenu(memory->app, player);
    ASSERT_TRUE(parts.ok());
    nudges = parts->nudges;
    ASSERT_TRUE(window::show_mode(memory->app, "main", window::Mode::glance, 3, 1, false).ok());
    resting_x = main().position.x;
  }
  void TearDown() override {
    player->release();  // no sound thread outlives the test's app
    PanelFixture::TearDown();
  }
  void set_sound(bool on) { (*nudges->schedule().lock())->sound = on; }

  std::shared_ptr<HeldSoundPlayer> player = std::make_shared<HeldSoundPlayer>();
  std::shared_ptr<Nudges> nudges;
  int32_t resting_x = 0;
};

TEST_F(NudgeCommandTest, ShakesAtOnceAndPlaysTheSoundOnlyWhenItIsOn) {
  set_sound(false);
  nudge::nudge(memory->app, "main", *nudges);
  EXPECT_EQ(main().position.x, resting_x + static_cast<int32_t>(window::kJiggleOffsets[0]));
  memory->advance(1s);
  EXPECT_EQ(main().position.x, resting_x);

  set_sound(true);
  nudge::nudge(memory->app, "main", *nudges);
  // Returned while the sound still plays: the command never waits for it.
  ASSERT_TRUE(player->wait_started(1));
  EXPECT_EQ(player->ended(), 0);
  EXPECT_NE(main().position.x, resting_x);
  player->release();
  ASSERT_TRUE(player->wait_ended(1));
  // One sound, the theme's, for the one nudge with the sound on.
  EXPECT_EQ(player->started(), std::vector<std::string>{"message-new-instant"});
}

TEST_F(NudgeCommandTest, NudgesCloseTogetherPlayTheirSoundsSideBySide) {
  set_sound(true);
  nudge::nudge(memory->app, "main", *nudges);
  nudge::nudge(memory->app, "main", *nudges);
  EXPECT_TRUE(player->wait_started(2));
  player->release();
  EXPECT_TRUE(player->wait_ended(2));
}

// The real player: the theme's sound into ALSA's null device plays to its
// end; no device, or a sound the theme lacks, fails at once and quietly.
TEST(CanberraSoundPlayerTest, PlaysTheThemesSoundAndFailsQuietlyWithoutADeviceOrSound) {
  struct Case {
    const char* device;
    const char* event;
    bool plays;
  };
  for (const Case& c : {Case{"null", kNudgeSound, true}, Case{"null", "no-such-sound", false},
                        Case{"hw:99", kNudgeSound, false}}) {
    auto played = make_canberra_sound_player(c.device)->play(c.event);
    EXPECT_EQ(played.ok(), c.plays) << c.device << " " << c.event << ": " << (played.ok() ? "" : played.error());
  }
}

// libcanberra unloads its backend as a context is destroyed, and a playback
// thread still leaving it then crashes the process: the backend stays.
TEST(CanberraSoundPlayerTest, TheBackendStaysLoadedAfterTheSound) {
  EXPECT_TRUE(is_canberra_backend("/usr/lib/x86_64-linux-gnu/libcanberra-0.30/libcanberra-alsa.so"));
  EXPECT_FALSE(is_canberra_backend("/usr/lib/x86_64-linux-gnu/libcanberra.so.0"));
  EXPECT_FALSE(is_canberra_backend("libcanberra-alsa.so"));

  ASSERT_TRUE(make_canberra_sound_player("null")->play(kNudgeSound).ok());
  bool loaded = false;
  dl_iterate_phdr([](dl_phdr_info* info, size_t, void* found) {
    if (info->dlpi_name != nullptr && is_canberra_backend(info->dlpi_name)) *static_cast<bool*>(found) = true;
    return 0;
  }, &loaded);
  EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace tovlane::desktop
