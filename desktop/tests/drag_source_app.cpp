// A small application of its own for display tests: a window at the given
// position whose whole area starts a drag of the given texts, as another
// application's link does. Standard output tells the test how far it got:
// "shown" (the X server mapped it), "entered" (the pointer came over it; a
// press sent before lands elsewhere), "pressed" (a press reached it),
// "began" (the drag began) and "accepted" (a drop target under the pointer
// took the drag).
//   tovlane-test-drag-source X Y TARGET=TEXT...
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "desktop/tests/drag_source_window.h"

namespace {

using tovlane::desktop::testing::DragSource;

// Says each step once, in order, as the source reaches it.
struct Progress {
  DragSource& source;
  int said = 0;
};

gboolean tell_progress(gpointer data) {
  auto* progress = static_cast<Progress*>(data);
  const DragSource& source = progress->source;
  const bool reached[] = {source.shown, source.entered, source.pressed, source.drag != nullptr,
                          source.drag != nullptr && gdk_drag_context_get_selected_action(source.drag) != 0};
  const char* lines[] = {"shown", "entered", "pressed", "began", "accepted"};
  constexpr int kSteps = 5;
  while (progress->said < kSteps && reached[progress->said]) {
    std::printf("%s\n", lines[progress->said++]);
    std::fflush(stdout);
  }
  return progress->said < kSteps ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !gtk_init_check(&argc, &argv)) return 2;
  std::map<std::string, std::string> texts;  // target name -> text offered
  for (int i = 3; i < argc; ++i) {
    const std::string pair = argv[i];
    const auto equals = pair.find('=');
    if (equals != std::string::npos) texts[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  DragSource source(std::atoi(argv[1]), std::atoi(argv[2]), std::move(texts));
  g_signal_connect(source.window(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  Progress progress{source};
  g_timeout_add(10, tell_progress, &progress);
  gtk_main();
  return 0;
}
