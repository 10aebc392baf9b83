// A small application of its own for display tests: a window at the given
// position whose whole area starts a drag of the given texts, as another
// application's link does. Standard output tells the test how far it got:
// "pressed" (a press reached it), "began" (the drag began) and "accepted"
// (a drop target under the pointer took the drag).
//   tovlane-test-drag-source X Y TARGET=TEXT...
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> texts;  // target name -> text offered
GdkDragContext* drag = nullptr;

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
  auto found = texts.find(target);
  g_free(target);
  if (found == texts.end()) return;
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                         reinterpret_cast<const guchar*>(found->second.data()), static_cast<gint>(found->second.size()));
}

gboolean watch_answer(gpointer) {
  if (drag == nullptr || gdk_drag_context_get_selected_action(drag) == 0) return G_SOURCE_CONTINUE;
  say("accepted");
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !gtk_init_check(&argc, &argv)) return 2;
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const std::string pair = argv[i];
    const auto equals = pair.find('=');
    if (equals != std::string::npos) texts[pair.substr(0, equals)] = pair.substr(equals + 1);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 40);
  gtk_window_move(GTK_WINDOW(window), x, y);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  for (const auto& [target, text] : texts) gtk_target_list_add(targets, gdk_atom_intern(target.c_str(), FALSE), 0, 0);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_set_target_list(box, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(box, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer) {
                     drag = context;
                     say("began");
                   }), nullptr);
  // A drag that nobody took ends with its context.
  g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { drag = nullptr; }), nullptr);
  g_signal_connect(box, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer) -> gboolean {
                     say("pressed");
                     return FALSE;
                   }), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     say("shown");
                     return FALSE;
                   }), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_timeout_add(10, watch_answer, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
