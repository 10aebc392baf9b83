/*
 * Decodes the built-in PNG into a pixbuf and uses it in two ways: as GTK's default window icon,
 * and encoded again as a PNG file. The file prefers a default icon already set, so the two show
 * the same picture.
 */
#include "desktop/framework/gtk/gtk_app_icon.h"

#include <gtk/gtk.h>


#include "desktop/framework/app_icon.h"
#include "desktop/framework/atomic_file.h"

namespace tovlane::desktop {

GdkPixbuf* load_app_icon() {
  std::span<const unsigned char> png = app_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf, so without this reference it would go with the loader below.
    if (icon != nullptr) g_object_ref(icon);
  } else {
    // A loader must be closed before its last reference goes, even after a failed write.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

void set_default_window_icon() {
  GdkPixbuf* icon = load_app_icon();
  if (icon == nullptr) return;
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

Expected<std::filesystem::path, std::string> write_status_icon(const std::filesystem::path& folder) {
  GList* defaults = gtk_window_get_default_icon_list();
  GdkPixbuf* icon = defaults != nullptr ? GDK_PIXBUF(g_object_ref(defaults->data)) : load_app_icon();
  // Frees only the list; the icon in it belongs to GTK, hence the reference taken above.
  g_list_free(defaults);
  if (icon == nullptr) return fail(std::string("The application icon is damaged."));

  gchar* buffer = nullptr;
  gsize size = 0;
  const bool encoded = gdk_pixbuf_save_to_buffer(icon, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(icon);
  if (!encoded) return fail(std::string("The application icon could not be encoded."));
  const std::string png(buffer, size);
  g_free(buffer);

  std::error_code error;
  // Passing error selects the overload that does not throw; the outcome is judged by the write
  // below.
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path path = folder / "status-icon.png";
  auto written = write_file_atomically(path, png);
  if (!written.ok()) return fail("The status icon could not be written: " + written.error().message());
  return path;
}

}  // namespace tovlane::desktop
