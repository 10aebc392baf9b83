#include <canberra.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

#include "desktop/panel/sound_player.h"

namespace tovlane::desktop {

namespace {

// Longer than any theme's event sound: past it the sound is cut off, so that
// a playback that never reports its end cannot keep its thread for ever.
constexpr std::chrono::seconds kLongestSound{30};

// Told when the sound ends. libcanberra may call back more than once (again
// while its context is destroyed), so this outlives the context and keeps
// the first answer.
struct Finished {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;  // guarded by mutex
  int code = CA_SUCCESS;
};

void on_finished(ca_context*, uint32_t, int code, void* data) {
  auto* finished = static_cast<Finished*>(data);
  std::lock_guard hold(finished->mutex);
  if (finished->done) return;
  finished->done = true;
  finished->code = code;
  finished->changed.notify_all();
}

std::string canberra_error(int code) { return std::string("libcanberra: ") + ca_strerror(code); }

// libcanberra unloads its backend module as the last context using it is
// destroyed, while the backend's playback thread may still be on its way out
// of the call that told us the sound ended: the code would vanish under the
// thread and the process crash. Backends, once loaded, stay loaded.
void keep_backends_loaded() {
  std::vector<std::string> backends;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        if (info->dlpi_name != nullptr && is_canberra_backend(info->dlpi_name))
          static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
        return 0;
      },
      &backends);
  // After the walk: the loader's lock is held during it.
  for (const std::string& backend : backends) dlopen(backend.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

class CanberraSoundPlayer final : public SoundPlayer {
 public:
  explicit CanberraSoundPlayer(std::string device) : device_(std::move(device)) {}

  // A context of its own for each sound: sounds close together overlap and
  // share nothing.
  Expected<void, std::string> play(const std::string& event) override {
    Finished finished;
    ca_context* context = nullptr;
    if (int code = ca_context_create(&context); code != CA_SUCCESS) return fail(canberra_error(code));
    auto played = play_with(context, event, finished);
    ca_context_destroy(context);  // cuts off a sound still playing; no call back after it
    return played;
  }

 private:
  Expected<void, std::string> play_with(ca_context* context, const std::string& event, Finished& finished) {
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tovlane", CA_PROP_APPLICATION_ID, "app.tovlane",
                            nullptr);
    if (!device_.empty()) {
      if (int code = ca_context_change_device(context, device_.c_str()); code != CA_SUCCESS)
        return fail(canberra_error(code));
    }
    ca_proplist* properties = nullptr;
    if (int code = ca_proplist_create(&properties); code != CA_SUCCESS) return fail(canberra_error(code));
    ca_proplist_sets(properties, CA_PROP_EVENT_ID, event.c_str());
    ca_proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, "Nudge");
    const int started = ca_context_play_full(context, 1, properties, on_finished, &finished);
    ca_proplist_destroy(properties);
    keep_backends_loaded();
    if (started != CA_SUCCESS) return fail(canberra_error(started));

    std::unique_lock hold(finished.mutex);
    if (!finished.changed.wait_for(hold, kLongestSound, [&] { return finished.done; }))
      return fail(std::string("libcanberra: the sound did not end"));
    if (finished.code != CA_SUCCESS) return fail(canberra_error(finished.code));
    return {};
  }

  std::string device_;
};

}  // namespace

bool is_canberra_backend(std::string_view path) {
  // …/libcanberra-<version>/libcanberra-<backend>.so
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view name = path.substr(slash + 1);
  const std::string_view folder = path.substr(0, slash);
  const std::string_view folder_name = folder.substr(folder.rfind('/') + 1);
  return name.starts_with("libcanberra-") && name.ends_with(".so") && folder_name.starts_with("libcanberra-");
}

std::shared_ptr<SoundPlayer> make_canberra_sound_player(std::string device) {
  return std::make_shared<CanberraSoundPlayer>(std::move(device));
}

}  // namespace tovlane::desktop
