// A test-only build of the app (never installed): the shipped app with its
// version set by the build, and its update feed, release key, trusted CA,
// first-check delay and usage endpoint taken from the command line, so a
// display test can point it at a loopback peer and watch it update itself.
//
//   tovlane-update-test-app-X --feed URL --public-key BASE64 --ca-file PATH
//                             --first-check-delay SECONDS --usage-base URL
//
// After an update the restarted process gets the same arguments again.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "desktop/app/commands.h"
#include "desktop/app/installed_updates.h"
#include "desktop/app/shell.h"
#include "desktop/updates/https_release_fetcher.h"

extern const char kTestAppVersion[];

namespace tovlane::desktop {
namespace {

using Options = std::map<std::string, std::string>;

constexpr const char* kOptionNames[] = {"--feed", "--public-key", "--ca-file", "--first-check-delay", "--usage-base"};

// Every option once, each with a value; nothing else.
bool read_options(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  if (argc % 2 != 1 || options.size() != std::size(kOptionNames)) return false;
  for (const char* name : kOptionNames)
    if (!options.contains(name)) return false;
  return true;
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
  std::chrono::seconds first_check{};
  if (!read_options(argc, argv, options) || !read_seconds(options["--first-check-delay"], first_check)) {
    std::fprintf(stderr,
                 "usage: %s --feed URL --public-key BASE64 --ca-file PATH "
                 "--first-check-delay SECONDS "
                 "--usage-base URL\n",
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
  auto update_platform = [ca_file, first_check](const AppConfig& config) {
    auto platform = installed_update_platform(
        config, std::make_shared<updates::HttpsReleaseFetcher>("Tovlane/" + config.version_text, ca_file));
    platform->first_check_delay = first_check;
    return platform;
  };
  Shell shell(std::move(config), build_command_table(), std::move(setup), update_platform);
  // GApplication would take further arguments for files to open.
  char* program_only[] = {argv[0], nullptr};
  run_until_quit(shell, 1, program_only);
}

}  // namespace
}  // namespace tovlane::desktop

int main(int argc, char** argv) { return tovlane::desktop::run_test_app(argc, argv); }
