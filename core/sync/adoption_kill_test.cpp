// An adoption of another account's session ended at any of its writes (a
// kill, a crash, an exec) is finished or undone at the next start: the
// session and the list agree afterwards, or the device is signed out with
// the list kept, and the loopback peer never receives one account's
// commands, or its cursor, under another account's session.
//
// Each adoption runs in a forked child that ends itself with SIGKILL at a
// chosen write: around the credential write (a file-backed store, which
// outlives the process as the keyring does) or inside a commit of the
// database (SQLite's commit hook runs before the commit is durable). The
// table of ends is every write the adoption makes, in order, and the moment
// after it returned.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/store/memory_credential_store.h"
#include "core/store/testing/scratch.h"
#include "core/sync/client.h"
#include "core/sync/testing/client_fixture.h"
#include "core/sync/testing/file_credential_store.h"
#include "test_peer/identity_service.h"
#include "test_peer/sync_service.h"

namespace tovlane {
namespace {

using namespace std::chrono_literals;
using testing::ClientTest;
using testing::FileCredentialStore;

constexpr char kAnn[] = "ann@example.com";
constexpr char kBob[] = "bob@example.com";
constexpr char kAnnsUnsentNote[] = "Ann's unsent note";
constexpr char kBobsNote[] = "Bob's note";
constexpr char kDatabase[] = "tovlane.db";
constexpr char kCredentialItem[] = "credential-item";

// --- The child's ends: set after fork, in the child only ---

int g_end_at = 0;     // the write to end at, 1 for the first
int g_writes = 0;     // writes reached so far
int g_trace_fd = -1;  // where the child names each write it reaches

void reach_write(std::string_view what) {
  const std::string line = std::string(what) + "\n";
  if (::write(g_trace_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(5);
  if (++g_writes == g_end_at) ::kill(::getpid(), SIGKILL);
}

int on_commit(void*) {
  reach_write("inside a commit");
  return 0;
}

int install_commit_hook(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_commit_hook(db, on_commit, nullptr);
  return SQLITE_OK;
}

// What the child reported before it ended.
struct ChildEnd {
  bool killed = false;  // false: the adoption ran to its end without reaching the chosen write
  std::string at;       // the last write named
};

class AdoptionKillTest : public ClientTest {
 protected:
  model::Session session_for(const std::string& email) {
    const test_peer::IssuedTokens issued = peer_->identity().sign_in(email);
    return model::Session::from_tokens(model::Tokens{issued.access_token, issued.refresh_token, issued.expires_in},
                                       utc_->now());
  }

  std::shared_ptr<ListLock> open_list(const std::filesystem::path& dir,
                                      std::shared_ptr<store::CredentialStore> credentials) {
    auto store = store::Store::open((dir / kDatabase).string(), std::move(credentials));
    EXPECT_TRUE(store.ok()) << store.error();
    return std::make_shared<ListLock>(
        Tovlane::with_store(std::move(*store), utc_, std::make_shared<SeededRandom>(11)));
  }

  // A client on the fixture's clocks, as the app's start makes one.
  std::unique_ptr<Client> client_of(std::shared_ptr<ListLock> list, const std::filesystem::path& dir) {
    return std::make_unique<Client>(std::move(list), http_, dir, "computer",
                                    client::Options{{}, utc_, monotonic_, std::make_shared<SeededRandom>(5)});
  }

  // Ann's list, synced once (so that it has a cursor), with an unsent item
  // and a pending request for bob's link; signed in as ann or signed out.
  void make_anns_list(const std::filesystem::path& dir, bool signed_in) {
    auto list = open_list(dir, std::make_shared<FileCredentialStore>(dir / kCredentialItem));
    auto client = client_of(list, dir);
    Tovlane& facade = *list->lock().value();
    ASSERT_TRUE(facade.store_session(session_for(kAnn)).ok());
    ASSERT_TRUE(facade.add("Ann's synced note", std::nullopt, true, std::nullopt).ok());
    client->sync_once(300s);
    ASSERT_TRUE(facade.store().cursor().value().has_value());
    ASSERT_TRUE(facade.add(kAnnsUnsentNote, std::nullopt, true, std::nullopt).ok());
    ASSERT_TRUE(facade.record_sign_in_request(kBob, utc_->now()).ok());
    if (!signed_in) {
      ASSERT_TRUE(facade.sign_out().ok());
    }
    for (const model::PendingCommand& command : facade.store().pending_commands().value()) {
      anns_queue_.insert(command.id.to_string());
    }
  }

  static void copy_list(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* name : {kDatabase, kCredentialItem}) {
      if (std::filesystem::exists(from / name)) std::filesystem::copy_file(from / name, to / name);
    }
  }

  // Adopts `session` in a child that ends itself at its `end_at`th write.
  ChildEnd adopt_in_child(const std::filesystem::path& dir, const model::Session& session, int end_at) {
    int trace[2];
    EXPECT_EQ(::pipe(trace), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(trace[0]);
      g_trace_fd = trace[1];
      g_end_at = end_at;
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(install_commit_hook));
      auto list = open_list(dir, std::make_shared<FileCredentialStore>(dir / kCredentialItem, reach_write));
      (void)list->lock().value()->adopt_session(session, dir, utc_->now());
      reach_write("after the adoption returned");
      ::_exit(0);
    }
    ::close(trace[1]);
    ChildEnd end;
    std::string lines;
    char buffer[256];
    for (ssize_t got; (got = ::read(trace[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, got);
    ::close(trace[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(end.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "the child failed: " << status;
    if (lines.size() > 1) {
      lines.pop_back();
      end.at = lines.substr(lines.rfind('\n') == std::string::npos ? 0 : lines.rfind('\n') + 1);
    }
    return end;
  }

  // The next start: the client's first pass, as the app makes it at once.
  void start_and_sync(const std::filesystem::path& dir) {
    peer_->log().clear();
    auto list = open_list(dir, std::make_shared<FileCredentialStore>(dir / kCredentialItem));
    auto client = client_of(list, dir);
    client->sync_once(300s);
    client->sync_once(300s);
    expect_agreement(*list->lock().value());
    expect_nothing_of_ann_under_bob();
  }

  // The session and the list agree, or the device is signed out with ann's
  // list kept.
  void expect_agreement(Tovlane& facade) {
    auto session = facade.session();
    auto account = facade.list_account();
    ASSERT_TRUE(session.ok() && account.ok());
    auto titles = visible_titles(facade);
    if (*session) {
      ASSERT_TRUE(account->has_value()) << "a session over a list of nobody";
      EXPECT_EQ((*account)->sub, (*session)->sub) << "the session and the list are of different accounts";
      if ((*session)->email == kBob) {
        EXPECT_FALSE(titles.contains(kAnnsUnsentNote)) << "bob sees ann's list";
        EXPECT_TRUE(titles.contains(kBobsNote)) << "bob's list did not arrive";
      }
    } else {
      ASSERT_TRUE(account->has_value());
      EXPECT_EQ((*account)->email, kAnn);
      EXPECT_TRUE(titles.contains(kAnnsUnsentNote)) << "the signed-out list was not kept";
    }
  }

  // No push under bob's token carries a command of ann's queue, no pull
  // under it starts from ann's cursor, and bob's account holds none of it.
  void expect_nothing_of_ann_under_bob() {
    const std::optional<std::string> bob = peer_->identity().account_for_email(kBob);
    ASSERT_TRUE(bob.has_value());
    bool pulled = false;
    for (const test_peer::LoggedRequest& request : peer_->log().all()) {
      if (peer_->identity().account_of(request) != bob) continue;
      for (const std::string& id : anns_queue_) {
        EXPECT_EQ(request.body.find(id), std::string::npos) << "ann's command went out under bob's session";
      }
      if (request.path == "/sync/changes" && !pulled) {
        pulled = true;
        EXPECT_EQ(request.query_value("after"), "0") << "bob's first pull used ann's cursor";
      }
    }
    for (const model::Item& item : peer_->sync().items(*bob)) EXPECT_NE(item.title, kAnnsUnsentNote);
  }

  static std::set<std::string> visible_titles(Tovlane& facade) {
    std::set<std::string> titles;
    auto visible = facade.visible();
    EXPECT_TRUE(visible.ok());
    if (!visible.ok()) return titles;
    for (const auto& [id, item] : visible->items) {
      if (!item.removed) titles.insert(item.title);
    }
    return titles;
  }

  std::set<std::string> anns_queue_;
};

TEST_F(AdoptionKillTest, AnAdoptionEndedAtAnyWriteIsFinishedOrUndoneAtTheNextStart) {
  const struct {
    const char* before;
    bool signed_in;
  } starts[] = {
      {"signed in as ann", true},
      {"signed out of ann's list", false},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.before);
    store::testing::ScratchDir anns;
    make_anns_list(anns.path(), start.signed_in);
    if (HasFatalFailure()) return;
    const model::Session bob = session_for(kBob);
    SeededRandom random(3);
    peer_->sync().put_item(*peer_->identity().account_for_email(kBob),
                           model::Item{.id = Uuid::random(random), .title = kBobsNote, .rank = "m"});

    std::vector<std::string> ends;
    for (int end_at = 1;; ++end_at) {
      store::testing::ScratchDir dir;
      copy_list(anns.path(), dir.path());
      const ChildEnd end = adopt_in_child(dir.path(), bob, end_at);
      if (!end.killed) break;
      SCOPED_TRACE("ended " + end.at);
      ends.push_back(end.at);
      start_and_sync(dir.path());
      ASSERT_LT(end_at, 50) << "the adoption never ran to its end";
    }
    // The table covered the adoption's own writes.
    EXPECT_EQ(std::count(ends.begin(), ends.end(), "after the credential write"), 1);
    EXPECT_GE(std::count(ends.begin(), ends.end(), "inside a commit"), 1);
    EXPECT_EQ(ends.back(), "after the adoption returned");
  }
}

// The credential store takes the new session, the list's transaction fails,
// and the store refuses the earlier session back (and, in the second case,
// its removal too).
class RefusingAfterWrites final : public store::CredentialStore {
 public:
  RefusingAfterWrites(int writes_allowed, bool erase_allowed)
      : writes_allowed_(writes_allowed), erase_allowed_(erase_allowed) {}
  store::MemoryCredentialStore inner;
  bool refusing = false;

  Expected<std::optional<std::string>, store::CredentialError> read() override { return inner.read(); }
  Expected<Unit, store::CredentialError> write(std::string_view secret) override {
    if (refusing && writes_allowed_-- <= 0) return fail(store::CredentialError{"the keyring was locked again"});
    return inner.write(secret);
  }
  Expected<Unit, store::CredentialError> erase() override {
    if (refusing && !erase_allowed_) return fail(store::CredentialError{"the keyring was locked again"});
    return inner.erase();
  }

 private:
  int writes_allowed_;
  bool erase_allowed_;
};

TEST_F(AdoptionKillTest, AFailedAdoptionWhoseEarlierSessionCannotGoBackNeverSyncsTheListUnderTheNewOne) {
  const struct {
    const char* refused;
    bool erase_allowed;
  } cases[] = {
      {"the earlier session", true},
      {"the earlier session and the removal", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    store::testing::ScratchDir dir;
    auto credentials = std::make_shared<RefusingAfterWrites>(1, c.erase_allowed);
    auto list = open_list(dir.path(), credentials);
    auto client = client_of(list, dir.path());
    {
      Tovlane& facade = *list->lock().value();
      ASSERT_TRUE(facade.store_session(session_for(kAnn)).ok());
      ASSERT_TRUE(facade.add(kAnnsUnsentNote, std::nullopt, true, std::nullopt).ok());
      ASSERT_TRUE(facade.record_sign_in_request(kBob, utc_->now()).ok());
      for (const model::PendingCommand& command : facade.store().pending_commands().value()) {
        anns_queue_.insert(command.id.to_string());
      }
      store::testing::RawDatabase(dir.file(kDatabase))
          .exec("CREATE TRIGGER refuse BEFORE DELETE ON pending_commands BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
      credentials->refusing = true;
      EXPECT_FALSE(facade.adopt_session(session_for(kBob), dir.path(), utc_->now()).ok());
      const std::optional<model::Session> session = facade.session().value();
      EXPECT_EQ(facade.list_account().value()->email, kAnn);
      if (c.erase_allowed) {
        EXPECT_FALSE(session.has_value() && session->email == kBob) << "bob's session stayed";
      }
    }
    peer_->log().clear();
    client->sync_once(300s);
    client->sync_once(300s);
    expect_nothing_of_ann_under_bob();
    if (c.erase_allowed) expect_agreement(*list->lock().value());
  }
}

}  // namespace
}  // namespace tovlane
