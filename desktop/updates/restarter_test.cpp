#include "desktop/updates/restarter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace tovlane::desktop::updates {
namespace {

namespace fs = std::filesystem;

class ExecRestarterTest : public ::testing::Test {
 protected:
  ExecRestarterTest() : folder_(fs::temp_directory_path() / ("tovlane-restart-" + std::to_string(std::random_device()()))) {
    fs::create_directories(folder_);
    // Stands for the installed update: writes the arguments it was started with.
    std::ofstream(program()) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << output().string()
                             << "'\n";
    fs::permissions(program(), fs::perms(0700));
  }
  ~ExecRestarterTest() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path program() const { return folder_ / "tovlane"; }
  fs::path output() const { return folder_ / "arguments"; }

  // Restarts a child of this process (started with the test runner's own
  // arguments) into the program; the arguments it received, one a line.
  std::string restart_child(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
      (void)ExecRestarter(arguments).restart(program());
      _exit(111);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(output());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(ExecRestarterTest, TheNewBuildGetsItsPathAndTheGivenArgumentsNeverTheLaunchArguments) {
  // The test runner was started with arguments of its own (ctest passes a
  // filter); none of them reach the new build.
  EXPECT_EQ(restart_child({}), "");
  EXPECT_EQ(restart_child({"--feed", "https://127.0.0.1:1/feed.json", "a b"}),
            "--feed\nhttps://127.0.0.1:1/feed.json\na b\n");
}

TEST_F(ExecRestarterTest, AProgramThatCannotStartIsAnErrorAndThisProcessRunsOn) {
  auto restarted = ExecRestarter().restart(folder_ / "missing");
  ASSERT_FALSE(restarted.ok());
  EXPECT_EQ(restarted.error(), "could not start the new version: No such file or directory");
}

}  // namespace
}  // namespace tovlane::desktop::updates
