#include "desktop/window/placement.h"

#include <fstream>
#include <sstream>

#include "desktop/framework/atomic_file.h"
#include "desktop/window/anchor_file.h"

namespace tovlane::desktop::window {

namespace {

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

Expected<std::shared_ptr<Placement>, std::string> Placement::load(App& app) {
  auto dir = app.data_dir();
  if (!dir.ok()) return fail(dir.error());
  std::filesystem::path path = *dir / kAnchorFileName;
  Anchor anchor;
  if (std::optional<std::string> text = read_whole(path)) anchor = read_anchor_file(*text).value_or(Anchor{});
  return std::make_shared<Placement>(std::move(path), std::move(anchor), app.monotonic_clock());
}

Placement::Placement(std::filesystem::path path, Anchor anchor, MonotonicClock& clock)
    : clock_(clock),
      path_(std::move(path)),
      anchor_(std::move(anchor)),
      quiet_until_(clock.now()),
      drag_until_(clock.now()) {}

void Placement::save(const Anchor& anchor) {
  // A failed write keeps the old file; the running program goes on with the
  // new anchor either way.
  (void)write_file_atomically(path_, anchor_file_text(anchor));
  anchor_.set(anchor);
}

void Placement::record_placement(PhysicalPoint position) {
  last_placed_.set(position);
  quiet_until_.set(clock_.now() + kQuietWindow);
}

}  // namespace tovlane::desktop::window
