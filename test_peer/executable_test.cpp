// The executable as scripts/test-peer runs it: one READY line, a CA that
// makes it trusted, a control token, and an end when standard input closes.
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; it is passed on so that the child gets the test's
// environment.
extern char** environ;

namespace tovlane::test_peer {
namespace {

TEST(TestPeerExecutableTest, PrintsReadyServesWithItsTokenAndEndsWithItsInput) {
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order they are added, so the pipe ends are on standard
  // input and output before the parent's ends are closed.
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // If the child kept the write end of its own input, it would not see end of file when the test
  // closes its copy.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  const char* argv[] = {TOVLANE_TEST_PEER, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, TOVLANE_TEST_PEER, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  // Without this, a child that died before printing would leave the read below waiting, since the
  // test itself would still hold a write end.
  close(from_child[1]);

  std::string line;
  char c;
  while (read(from_child[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  std::istringstream words(line);
  std::string ready, base, ca_file, token, rest;
  // `rest` stays empty only if the line has no fifth word.
  words >> ready >> base >> ca_file >> token >> rest;
  EXPECT_EQ(ready, "READY");
  EXPECT_TRUE(base.starts_with("https://127.0.0.1:")) << base;
  EXPECT_TRUE(std::filesystem::is_regular_file(ca_file));
  // 32 bytes as hex make 64 digits.
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(rest, "");

  // The port follows the last colon, since "https:" holds one too.
  httplib::SSLClient client("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
  client.set_ca_cert_path(ca_file.c_str());
  client.enable_server_certificate_verification(true);
  auto refused = client.Get("/_peer/mail");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  ASSERT_EQ(client.Post("/auth/magic-link", R"({"email":"a@b.c","client":"tovlane"})", "application/json")->status,
            202);
  auto mail = client.Get("/_peer/mail", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->status, 200);
  EXPECT_NE(mail->body.find(R"("email":"a@b.c")"), std::string::npos);

  // Closing the input is the request to stop; waitpid then blocks until the child has ended.
  close(to_child[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Kept open until the child is gone, so late output can't hit a pipe without a reader.
  close(from_child[0]);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(ca_file)) << "the run's folder is removed";
}

}  // namespace
}  // namespace tovlane::test_peer
