// One pointer tick with the main panel visible, on the in-memory platform:
// BM_PointerTick moves the pointer across the panel so every tick sends
// "pointer-at"; BM_PointerTickResting is the same tick with the pointer
// still (nothing sent), the baseline to read it against.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "desktop/framework/memory/dropped_events.h"
#include "desktop/framework/memory/memory_window_system.h"
#include "desktop/framework/queued_main_thread.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/placement.h"
#include "desktop/window/pointer_tracking.h"

namespace {

using namespace tovlane;
using namespace tovlane::desktop;

// A glance panel at (910, 10), 360 x 202, on one 1280 x 800 screen.
struct Desktop {
  Desktop() {
    const PhysicalRect screen{{0, 0}, {1280, 800}};
    windows.set_monitors({Monitor{"screen", screen, screen, 1.0}});
    WindowSpec main;
    main.label = "main";
    main.visible = false;
    (void)windows.create_window(main);
    (void)panel::convert(app, "main", PanelLevel::status, panel::kPanelFocusEvent);
    app.state().manage(std::make_shared<window::Placement>(
        std::filesystem::temp_directory_path() / "tovlane-bench-anchor.json", window::Anchor{}, *clock));
    (void)panel::set_frame(app, "main", 910, 10, 360, 202);
    panel::show(app, "main");
  }
  std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>();
  QueuedMainThread main_thread;
  WorkerPool workers{1};
  DroppedEvents events;
  MemoryWindowSystem windows;
  App app{App::Parts{main_thread, workers, events, windows,
                     [](const char*) -> std::optional<std::string> { return std::nullopt; }, "bench.tovlane", clock}};
};

void run_ticks(benchmark::State& state, bool moving) {
  Desktop desktop;
  window::PointerTick tick(desktop.app);
  int32_t step = 0;
  desktop.windows.set_pointer(PhysicalPoint{930, 40});
  for (auto _ : state) {
    if (moving) desktop.windows.set_pointer(PhysicalPoint{920 + (step++ % 300), 40});
    tick.tick();
  }
}

void BM_PointerTick(benchmark::State& state) { run_ticks(state, true); }
void BM_PointerTickResting(benchmark::State& state) { run_ticks(state, false); }

BENCHMARK(BM_PointerTick);
BENCHMARK(BM_PointerTickResting);

}  // namespace
