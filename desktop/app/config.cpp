/*
 * Fills one AppConfig from constants and returns it by value. The large-stack entry runs the same
 * builder on a short-lived pthread, receives the result through a Building on its own stack and
 * joins before reading it, so the two threads never use it at once. A failure on that thread comes
 * back as an empty optional instead of an exception.
 */
#include "desktop/app/config.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>

#include "desktop/framework/fatal.h"

namespace tovlane::desktop {

namespace {

constexpr size_t kConfigStackBytes = 8 * 1024 * 1024;



WindowSpec main_window_spec() {
  WindowSpec spec;
  spec.label = "main";
  spec.page = "index.html";
  spec.title = "Tovlane";
  spec.inner_size = {28, 28};
  spec.visible = false;
  spec.focused = false;
  spec.decorated = false;
  spec.transparent = true;
  spec.resizable = false;
  spec.always_on_top = true;
  spec.all_workspaces = true;
  spec.skip_taskbar = true;
  return spec;
}

struct Building {
  std::optional<AppConfig> config;
};

// An exception leaving a thread's start routine would end the process, so any failure becomes an
// empty config, which the caller tests after the join.
void* build_on_thread(void* data) {
  auto* building = static_cast<Building*>(data);
  try {
    building->config = build_app_config();
  } catch (...) {
    building->config.reset();
  }
  return nullptr;
}

}  // namespace


AppConfig build_app_config() {
  AppConfig config;
  config.product_name = "Tovlane";
  config.version_text = kVersionText;
  // Parsed from the text just stored, so both forms of the version agree: "0.1.5" gives minor 1
  // and patch 5.
  if (!parse_semantic_version(config.version_text, config.version))
    throw std::runtime_error("the application version is not a semantic version");
  config.identifier = "app.tovlane";
  config.main_window = main_window_spec();
  config.security_policy = kSecurityPolicy;
  config.deep_link_scheme = "tovlane";
  config.updates.endpoint = "https://tovlane.app/updates/linux/latest.json";
  config.updates.public_key =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQTFFOTk4MDhFNjQwMTY0RQpSV1JPRmtEbUNKanBvVVBIL2hzVkxtK2loOTV0UUs5RDZBb2pnei9XUnR1Q2FlZG4rZEdPZU80aAo=";
  config.updates.require_signed_version = true;
  config.updates.web_address = "https://tovlane.app";
  config.pages = embedded_pages();
  return config;
}

AppConfig build_app_config_on_large_stack() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  Building building;
  pthread_t thread;
  // The && skips pthread_create when the stack size is refused, so the join below is reached only
  // with a thread that exists.
  bool made = pthread_attr_setstacksize(&attributes, kConfigStackBytes) == 0 &&
              pthread_create(&thread, &attributes, build_on_thread, &building) == 0;
  pthread_attr_destroy(&attributes);
  if (!made) fatal_stop("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!building.config) fatal_stop("the generated application context failed during its creation");
  return std::move(*building.config);
}

}  // namespace tovlane::desktop
