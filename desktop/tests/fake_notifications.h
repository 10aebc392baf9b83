#pragma once
// Test support: the fake notification server (fakes/notification_server.py)
// on a private session bus: the notifications it was asked to show, and a
// user's click on one of them.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/tests/child_process.h"

namespace tovlane::desktop::testing {

class FakeNotifications {
 public:
  // Starts the server on `bus`; its files go to `folder` ("shown", "server.*").
  FakeNotifications(const SessionBus& bus, const fs::path& folder) : address_(bus.address), folder_(folder) {
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", TOVLANE_FAKE_NOTIFICATION_SERVER, (folder / "shown").string()},
        std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address_, "PATH=/usr/bin:/bin"}, folder / "server");
  }

  // Whether the server owns its name within `timeout`.
  bool wait_until_ready(std::chrono::milliseconds timeout = 10s) const {
    return eventually([&] { return read_text(folder_ / "server.out") == "READY\n"; }, timeout);
  }
  std::string errors() const { return read_text(folder_ / "server.err"); }

  // {"id", "summary", "body", "actions", "image"} of each notification, oldest
  // first; "image" is the image sent with it ({"width", "height", "alpha",
  // "pixels"}, the pixels in Base64), or null.
  std::vector<nlohmann::json> shown() const {
    std::vector<nlohmann::json> out;
    std::istringstream lines(read_text(folder_ / "shown"));
    for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

  // Plays a user's click on the action of the notification `id`.
  bool invoke(int id, const std::string& action) const {
    const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + address_ +
                                "' gdbus call --session --dest "
                                "org.freedesktop.Notifications --object-path "
                                "/org/freedesktop/Notifications --method "
                                "org.tovlane.FakeNotifications.Invoke " +
                                std::to_string(id) + " '" + action + "' >/dev/null";
    return std::system(command.c_str()) == 0;
  }

 private:
  std::string address_;
  fs::path folder_;
  std::unique_ptr<Child> server_;
};

}  // namespace tovlane::desktop::testing
