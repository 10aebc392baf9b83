// A test-only build of the app (never installed): the shipped app with its
// version set by the build, and its update feed, release key, trusted CA,
// first-check delay and usage endpoint taken from the command line, so a
// display test can point it at a loopback peer and watch it update itself.
//
//   tovlane-update-test-app-X --feed URL --public-key BASE64 --ca-file PATH
//                             --first-check-delay SECONDS --usage-base URL [LINK]
//
// LINK is opened at start as a deep link. After an update the restarted
// process gets the options again, without the link: as for the shipped app,
// a link is used once.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/commands.h"
#include "desktop/app/installed_updates.h"
#include "desktop/app/shell.h"
#include "desktop/updates/https_release_fetcher.h"

extern const char kTestAppVersion[];

namespace tovlane::desktop {
namespace {

using Options = std::map<std::string, std::string>;

constexpr const char* kOptionNames[] = {"--feed", "--public-key", "--ca-file", "--first-check-delay", "--usage-base"};

// Every option once, each with a value, then at most one link.
bool read_options(int argc, char** argv, Options& options, std::optional<std::string>& link) {
  const int option_end = 1 + 2 * static_cast<int>(std::size(kOptionNames));
  if (argc != option_end && argc != option_end + 1) return false;
  for (int i = 1; i < option_end; i += 2) options[argv[i]] = argv[i + 1];
  if (options.size() != std::size(kOptionNames)) return false;
  for (const char* name : kOptionNames)
    if (!options.contains(name)) return false;
  if (argc > option_end) link = argv[option_end];
  return true;
}

// The options as a restart passes them on.
std::vector<std::string> restart_arguments(const Options& options) {
  std::vector<std::string> arguments;
  for (const char* name : kOptionNames) {
    arguments.push_back(name);
    arguments.push_back(options.at(name));
  }
  return arguments;
}

bool read_seconds(const std::string& text, std::chrono::seconds& seconds) {
  long count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  seconds = std::chrono::seconds(count);
  return error == std::errc() && end == text.data() + text.size() && count >= 0;
}

// Usage events go to the test's endpoint, trusting its CA.
class TestServices : public StartupServices {
 public:
  TestServices(std::string base_url, std::string ca_file)
      : base_url_(std::move(base_url)), ca_file_(std::move(ca_file)) {}

  usage::StartOptions usage_options(const std::string& version) override {
    usage::StartOptions options = StartupServices::usage_options(version);
    options.base_url = base_url_;
    options.ca_file = ca_file_;
    return options;
  }

 private:
  std::string base_url_;
  std::string ca_file_;
};

int run_test_app(int argc, char** argv) {
  Options options;
  std::optional<std::string> link;
  std::chrono::seconds first_check{};
  if (!read_options(argc, argv, options, link) || !read_seconds(options["--first-check-delay"], first_check)) {
    std::fprintf(stderr,
                 "usage: %s --feed URL --public-key BASE64 --ca-file PATH "
                 "--first-check-delay SECONDS "
                 "--usage-base URL [LINK]\n",
                 argv[0]);
    return 2;
  }
  AppConfig config = build_app_config_on_large_stack();
  config.version_text = kTestAppVersion;
  if (!parse_semantic_version(config.version_text, config.version)) return 2;
  config.updates.endpoint = options["--feed"];
  config.updates.public_key = options["--public-key"];

  SetupOptions setup;
  setup.version = config.version_text;
  setup.services = std::make_shared<TestServices>(options["--usage-base"], options["--ca-file"]);
  const std::string ca_file = options["--ca-file"];
  auto update_platform = [ca_file, first_check, arguments = restart_arguments(options)](const AppConfig& config) {
    auto platform = installed_update_platform(
        config, std::make_shared<updates::HttpsReleaseFetcher>("Tovlane/" + config.version_text, ca_file));
    platform->first_check_delay = first_check;
    platform->restarter = std::make_shared<updates::ExecRestarter>(arguments);
    return platform;
  };
  Shell shell(std::move(config), build_command_table(), std::move(setup), update_platform);
  // GApplication takes further arguments as URLs to open: the link only.
  char* program_and_link[] = {argv[0], link ? link->data() : nullptr, nullptr};
  run_until_quit(shell, link ? 2 : 1, program_and_link);
}

}  // namespace
}  // namespace tovlane::desktop

int main(int argc, char** argv) { return tovlane::desktop::run_test_app(argc, argv); }
