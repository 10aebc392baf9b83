/*
 * Checks the credential store against a live Secret Service, and its failure when none can be
 * reached. The fixture's tests skip themselves without a service, while the attribute test is pure
 * text. The missing-service case needs a process of its own: one test starts this same binary
 * again with a dead session bus address and judges the disabled child test by its exit status.
 * Keyring items outlive the scratch directory, so the fixture's tests remove what they wrote.
 */
#include "core/store/secret_service_credential_store.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>

#include "core/store/store.h"
#include "core/store/testing/scratch.h"
#include "core/store/testing/secret_service_bus.h"

extern char** environ;

namespace tovlane::store {
namespace {

using testing::RawDatabase;
using testing::ScratchDir;
using testing::secret_service_running;

class SecretService : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so no keyring call is made without a
  // service.
  void SetUp() override {
    if (!secret_service_running()) {
      GTEST_SKIP() << "no Secret Service on the session bus; run under scripts/desktop-session --keyring";
    }
  }
  ScratchDir dir_;
};

TEST_F(SecretService, StoresReadsAndDeletesOneItemPerDatabaseFile) {
  SecretServiceCredentialStore first(dir_.file("tovlane.db"));
  SecretServiceCredentialStore second(dir_.file("caf\xe9/tovlane.db"));  // not UTF-8

  auto empty = first.read();
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_EQ(*empty, std::nullopt);

  ASSERT_TRUE(first.write("{\"refreshToken\":\"one\"}").ok());
  ASSERT_TRUE(second.write("{\"refreshToken\":\"two\"}").ok());
  // Writing again under the same path must replace the item, and the second file's item must stay
  // as it was.
  ASSERT_TRUE(first.write("{\"refreshToken\":\"one, replaced\"}").ok());
  auto read_first = first.read();
  auto read_second = second.read();
  ASSERT_TRUE(read_first.ok() && read_second.ok());
  EXPECT_EQ(*read_first, std::optional<std::string>("{\"refreshToken\":\"one, replaced\"}"));
  EXPECT_EQ(*read_second, std::optional<std::string>("{\"refreshToken\":\"two\"}"));

  ASSERT_TRUE(first.erase().ok());
  ASSERT_TRUE(first.erase().ok());  // nothing left to delete is fine
  read_first = first.read();
  read_second = second.read();
  ASSERT_TRUE(read_first.ok() && read_second.ok());
  EXPECT_EQ(*read_first, std::nullopt);
  EXPECT_EQ(*read_second, std::optional<std::string>("{\"refreshToken\":\"two\"}"));
  ASSERT_TRUE(second.erase().ok());
}

TEST_F(SecretService, TheStoreMovesALegacySessionIntoTheKeyring) {
  const std::string path = dir_.file("tovlane.db");
  auto credentials = std::make_shared<SecretServiceCredentialStore>(path);
  { ASSERT_TRUE(Store::open(path, credentials).ok()); }
  // The open above created device_settings; a session row is put there by hand, and the next open
  // has to move it to the keyring and delete the row.
  RawDatabase(path).exec(
      "INSERT INTO device_settings (key, value) VALUES ('session', '{\"refreshToken\":\"r\"}')");
  auto store = Store::open(path, credentials);
  ASSERT_TRUE(store.ok()) << store.error().message();
  EXPECT_EQ(RawDatabase(path).value("SELECT count(*) FROM device_settings"), "0");
  auto in_keyring = credentials->read();
  ASSERT_TRUE(in_keyring.ok());
  EXPECT_EQ(*in_keyring, std::optional<std::string>("{\"refreshToken\":\"r\"}"));
  ASSERT_TRUE(store->set_session(std::nullopt).ok());
  in_keyring = credentials->read();
  ASSERT_TRUE(in_keyring.ok());
  EXPECT_EQ(*in_keyring, std::nullopt);
}

// The last two paths are the pair that could collide: the raw byte E9 gives %E9, while the literal
// text %E9 gives %25E9.
TEST(SecretServicePath, DifferentPathsNeverShareAnAttribute) {
  EXPECT_EQ(path_attribute("/home/a/tovlane.db"), "/home/a/tovlane.db");
  EXPECT_EQ(path_attribute("/home/b\xc3\xa9/x"), "/home/b\xc3\xa9/x");
  EXPECT_EQ(path_attribute("/home/b\xe9/x"), "/home/b%E9/x");
  EXPECT_EQ(path_attribute("/home/b%E9/x"), "/home/b%25E9/x");
}

// The child half of the next test: it runs in a process of its own whose
// session bus address leads nowhere.
TEST(SecretServiceMissing, DISABLED_Child) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  auto store = Store::open(path, std::make_shared<SecretServiceCredentialStore>(path));
  ASSERT_TRUE(store.ok()) << store.error().message();  // no session to move: no keyring needed
  auto written = store->set_session("{\"refreshToken\":\"r\"}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), model::Error::Kind::Storage);
  EXPECT_GT(written.error().message().size(), std::string("storage failed: ").size());
  std::cout << "message: " << written.error().message() << "\n";
  EXPECT_EQ(testing::read_file(path).find("refreshToken"), std::string::npos);
  // Reading fails too, rather than passing for signed out.
  EXPECT_FALSE(store->session().ok());
}

// There is no plain-text fallback: without a Secret Service, storing fails.
TEST(SecretServiceMissing, WritingFailsWithTheServicesMessage) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // The inherited bus address is left out before the dead one is added: with both present, a
    // lookup could find the working one first.
    if (text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || text.rfind("DISPLAY=", 0) == 0) continue;
    environment.push_back(text);
  }
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tovlane-test-bus");
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete, since growth can move the strings and
  // their short buffers.
  for (auto& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  // Names the running test binary, also in the spawned process, which has not yet replaced its
  // image when the path is resolved.
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=SecretServiceMissing.DISABLED_Child";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to compare.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child test failed (its output is above)";
}

}  // namespace
}  // namespace tovlane::store
