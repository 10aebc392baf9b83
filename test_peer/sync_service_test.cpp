// The sync side of the peer: pushes applied in order and exactly once, pages
// by change sequence, pokes, and the peer's own check of a two-client session.
#include "test_peer/sync_service.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/base/json_parser.h"
#include "core/model/wire_command.h"
#include "test_peer/identity_service.h"
#include "test_peer/test_client.h"

namespace tovlane::test_peer {
namespace {

using namespace std::chrono_literals;
using model::CommandTarget;
using model::WireCommand;

// The parse result is dereferenced unchecked, so `text` must be a well-formed UUID; the tests pass
// literals only.
Uuid id(const char* text) { return *Uuid::parse(text); }

const Uuid kX = id("a0000000-0000-4000-8000-00000000000a");
const Uuid kY = id("a0000000-0000-4000-8000-00000000000b");
const Uuid kWork = id("b0000000-0000-4000-8000-00000000000b");

WireCommand command(const char* command_id, CommandTarget target, model::Change change) {
  return WireCommand{id(command_id), target, std::move(change)};
}
WireCommand add(const char* command_id, Uuid item, std::string title, std::string rank) {
  return command(command_id, CommandTarget::item(item), model::AddItem{std::move(title), std::nullopt, rank, {}});
}
WireCommand retitle(const char* command_id, Uuid item, std::string title) {
  return command(command_id, CommandTarget::item(item), model::RetitleItem{std::move(title)});
}
WireCommand complete(const char* command_id, Uuid item) {
  return command(command_id, CommandTarget::item(item), model::CompleteItem{});
}

// A command that fails to serialize marks the test as failed, but the body is still finished. The
// text ends in "]}", which the bad-push test relies on when it cuts off two characters to append
// another command.
std::string push_body(const std::vector<WireCommand>& commands) {
  json::Writer writer;
  writer.begin_object().key("commands").begin_array();
  for (const WireCommand& c : commands) EXPECT_TRUE(c.serialize(writer));
  writer.end_array().end_object();
  return writer.take();
}

// One result of a push, as "applied@3" or "rejected".
std::vector<std::string> outcomes(const json::Value& answer) {
  std::vector<std::string> out;
  // Each result must carry "outcome" and "version", since both lookups are dereferenced. The
  // version is null when nothing was applied, so the "@" part is added only for a number:
  // "applied" with version 3 becomes "applied@3".
  for (const json::Value& result : answer.find("results")->items()) {
    std::string text = result.find("outcome")->as_string();
    if (!result.find("version")->is_null()) text += "@" + result.find("version")->number_text();
    out.push_back(text);
  }
  return out;
}

// A page in brief: "title@version#changeSeq" per item, then the cursor and hasMore.
struct PageBrief {
  std::vector<std::string> items;
  std::int64_t cursor = 0;
  bool has_more = false;
  // The comparison covers the order of `items` too, so a page with the right records in the wrong
  // order fails.
  bool operator==(const PageBrief&) const = default;
};
// GoogleTest finds this by its name and prints the page when a comparison fails. One item "Y@1#2"
// with cursor 2 and more to follow reads "{Y@1#2 cursor 2 more}".
void PrintTo(const PageBrief& page, std::ostream* out) {
  *out << "{";
  for (const std::string& item : page.items) *out << item << " ";
  *out << "cursor " << page.cursor << (page.has_more ? " more}" : " end}");
}

// Signs one account in before each test. `token_` is for requests over HTTP, while `sub_` is the
// key for reading the same account straight from the service.
class SyncServiceTest : public PeerFixture {
 protected:
  void SetUp() override {
    PeerFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so without this check the
    // next line would use a peer that never started.
    if (HasFatalFailure()) return;
    token_ = peer_->identity().sign_in("a@b.c").access_token;
    sub_ = *peer_->identity().account_for_email("a@b.c");
  }

  // Sends one batch and requires a 200; a rejected command is still part of a 200 answer. ASSERT
  // macros work only in functions returning void, hence EXPECT here. A body that isn't JSON gives
  // a default Value.
  json::Value push(const std::string& token, const std::vector<WireCommand>& commands) {
    auto response = client_->Post("/sync/commands", bearer(token), push_body(commands), "application/json");
    EXPECT_TRUE(response);
    EXPECT_EQ(response->status, 200) << response->body;
    auto parsed = json::parse(response->body);
    EXPECT_TRUE(parsed) << response->body;
    return parsed ? *parsed : json::Value();
  }

  json::Value pull(const std::string& token, std::int64_t after, int limit) {
    auto response = client_->Get(
        "/sync/changes?after=" + std::to_string(after) + "&limit=" + std::to_string(limit), bearer(token));
    EXPECT_TRUE(response);
    EXPECT_EQ(response->status, 200) << response->body;
    auto parsed = json::parse(response->body);
    EXPECT_TRUE(parsed) << response->body;
    return parsed ? *parsed : json::Value();
  }

  // Only the items are listed, but the cursor also moves over contexts and preferences. A page can
  // therefore have no items here and still have a cursor beyond `after`.
  PageBrief brief(const std::string& token, std::int64_t after, int limit) {
    json::Value page = pull(token, after, limit);
    PageBrief out;
    for (const json::Value& item : page.find("items")->items()) {
      out.items.push_back(item.find("title")->as_string() + "@" + item.find("version")->number_text() + "#" +
                          item.find("changeSeq")->number_text());
    }
    out.cursor = std::stoll(page.find("cursor")->number_text());
    out.has_more = page.find("hasMore")->as_bool();
    return out;
  }

  std::string token_;
  std::string sub_;
};

// Three changes to X raise its version to 1, 2 and 3. Y was never added, so its retitle is
// rejected and uses up no change number, which leaves the last change at 3 after four commands.
TEST_F(SyncServiceTest, APushAppliesEachCommandInOrderWithRisingVersions) {
  json::Value answer = push(token_, {add("c0000000-0000-4000-8000-000000000001", kX, "Pay rent", "U"),
                                     retitle("c0000000-0000-4000-8000-000000000002", kX, "Pay the rent"),
                                     complete("c0000000-0000-4000-8000-000000000003", kX),
                                     retitle("c0000000-0000-4000-8000-000000000004", kY, "Nothing here")});
  EXPECT_EQ(outcomes(answer), (std::vector<std::string>{"applied@1", "applied@2", "applied@3", "rejected"}));
  EXPECT_EQ(answer.find("results")->items()[0].find("commandId")->as_string(),
            "c0000000-0000-4000-8000-000000000001");
  EXPECT_TRUE(answer.find("results")->items()[3].find("reason")->is_string());

  auto items = peer_->sync().items(sub_);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].title, "Pay the rent");
  EXPECT_EQ(items[0].status, model::Status::Completed);
  EXPECT_TRUE(items[0].completed_at) << "the server stamps the completion";
  EXPECT_EQ(peer_->sync().last_change(sub_), 3);
}

TEST_F(SyncServiceTest, ACommandIdSeenBeforeGetsItsFirstResultAndChangesNothing) {
  const char* first = "c0000000-0000-4000-8000-000000000001";
  push(token_, {add(first, kX, "Pay rent", "U")});
  // Repeated in a later push (a retry after a lost answer) and twice within one push.
  json::Value again = push(token_, {add(first, kX, "Other title", "V"), add(first, kX, "Third", "W")});
  EXPECT_EQ(outcomes(again), (std::vector<std::string>{"applied@1", "applied@1"}));
  EXPECT_EQ(peer_->sync().items(sub_)[0].title, "Pay rent");
  EXPECT_EQ(peer_->sync().last_change(sub_), 1);
  // Repeats count as pushes, one from the first batch and two from the second, whereas the applied
  // log below holds the id once.
  EXPECT_EQ(peer_->sync().times_pushed(sub_, first), 3u);
  EXPECT_EQ(peer_->sync().applied_log(sub_), std::vector<std::string>{first});

  // A rejection is remembered too, even once the command would now apply.
  const char* early = "c0000000-0000-4000-8000-000000000002";
  // Y doesn't exist yet, so the retitle is rejected. After the add it could succeed, but the
  // stored rejection is given again; a client needs a new command id to try anew.
  EXPECT_EQ(outcomes(push(token_, {retitle(early, kY, "Early")})), std::vector<std::string>{"rejected"});
  push(token_, {add("c0000000-0000-4000-8000-000000000003", kY, "Later", "V")});
  EXPECT_EQ(outcomes(push(token_, {retitle(early, kY, "Early")})), std::vector<std::string>{"rejected"});
  // The two entries are the adds of X and Y.
  EXPECT_EQ(peer_->sync().applied_log(sub_).size(), 2u) << "a rejected command is not applied";
}

// The last three bodies start with a valid add and end with a bad command. Were commands applied
// while the body was still being read, that add would have moved the last change to 1; it must
// stay 0.
TEST_F(SyncServiceTest, ABadPushIsRefusedWholeAndAppliesNothing) {
  std::string good = push_body({add("c0000000-0000-4000-8000-000000000001", kX, "Pay rent", "U")});
  good = good.substr(0, good.size() - 2);  // without "]}", for appending one bad command
  const std::string bodies[] = {
      "not json",
      R"({"commandz":[]})",
      R"({"commands":{}})",
      good + R"(,{"id":"c0000000-0000-4000-8000-000000000002","type":"flyAway","itemId":")" + kX.to_string() +
          R"("}]})",
      good + R"(,{"id":"c0000000-0000-4000-8000-000000000002","type":"retitleItem","title":"No target"}]})",
      good + R"(,{"type":"retitleItem","title":"No id","itemId":")" + kX.to_string() + R"("}]})",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    auto response = client_->Post("/sync/commands", bearer(token_), body, "application/json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 400);
  }
  EXPECT_EQ(peer_->sync().last_change(sub_), 0);
}

TEST_F(SyncServiceTest, PagesFollowTheChangeSequenceWithTheirCursor) {
  // The five commands take change numbers 1 to 5. A record is listed under its latest number only,
  // so X moves from 1 to 5 and the order becomes Y 2, Work 3, preferences 4, X 5.
  push(token_, {add("c0000000-0000-4000-8000-000000000001", kX, "X", "U"),
                add("c0000000-0000-4000-8000-000000000002", kY, "Y", "V"),
                command("c0000000-0000-4000-8000-000000000003", CommandTarget::context(kWork),
                        model::CreateContext{"Work", "blue"}),
                command("c0000000-0000-4000-8000-000000000004", CommandTarget::preferences(),
                        model::ChangeNudgeInterval{30}),
                retitle("c0000000-0000-4000-8000-000000000005", kX, "X2")});

  EXPECT_EQ(brief(token_, -1, 500), (PageBrief{{"Y@1#2", "X2@2#5"}, 5, false}));
  EXPECT_EQ(brief(token_, -1, 1), (PageBrief{{"Y@1#2"}, 2, true})) << "X's first change was overtaken";
  // The limit counts records of every kind: the single place goes to Work at 3, leaving no items
  // but a cursor of 3, with the preferences and X still to come.
  EXPECT_EQ(brief(token_, 2, 1), (PageBrief{{}, 3, true})) << "a context alone";
  // With nothing above 5, the cursor stays at 5, so a client can store it and ask again from
  // there.
  EXPECT_EQ(brief(token_, 5, 500), (PageBrief{{}, 5, false}));

  json::Value whole = pull(token_, -1, 500);
  ASSERT_EQ(whole.find("contexts")->items().size(), 1u);
  const json::Value& work = whole.find("contexts")->items()[0];
  EXPECT_EQ(work.find("name")->as_string(), "Work");
  EXPECT_EQ(work.find("changeSeq")->number_text(), "3");
  const json::Value* preferences = whole.find("preferences");
  // ASSERT stops the test here, because the pointer is dereferenced next. It points into `whole`,
  // which has to stay alive meanwhile.
  ASSERT_NE(preferences, nullptr);
  EXPECT_EQ(preferences->find("nudgeMinutes")->number_text(), "30");
  EXPECT_EQ(preferences->find("changeSeq")->number_text(), "4");
  // Only X, at 5, lies above 4.
  EXPECT_EQ(pull(token_, 4, 500).find("preferences"), nullptr) << "given only when they changed";
}

TEST_F(SyncServiceTest, APullNeedsACursorAndALimit) {
  // Both parameters are required, `after` must be a number and `limit` at least 1. The last
  // `after` is one above the largest 64-bit signed value, so it must be refused rather than
  // wrapped or clamped.
  const char* queries[] = {"", "?after=-1", "?limit=5", "?after=x&limit=5", "?after=-1&limit=0",
                           "?after=-1&limit=-5", "?after=9223372036854775808&limit=5"};
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    EXPECT_EQ(client_->Get(std::string("/sync/changes") + query, bearer(token_))->status, 400);
  }
}

TEST_F(SyncServiceTest, APushThatChangedSomethingPokesTheAccountsStreams) {
  std::string other = peer_->identity().sign_in("z@b.c").access_token;
  std::mutex mutex;
  std::condition_variable arrived;
  std::string mine;
  std::string theirs;
  auto read_stream = [&](const std::string& token, std::string& into) {
    // Each reader gets a client of its own, since its Get blocks for as long as the stream is open
    // and `client_` is needed for the push. Token and client are held by the thread; the mutex,
    // condition and strings are shared by reference and must outlive it.
    return std::thread([&, token, c = trusting_client(*peer_)] {
      c->Get("/sync/stream", bearer(token), [&](const char* data, std::size_t length) {
        std::lock_guard lock(mutex);
        into.append(data, length);
        arrived.notify_all();
        // Returning false makes the client end the request.
        return !peer_->stop_signal().stopping();
      });
    });
  };
  std::thread mine_reader = read_stream(token_, mine);
  std::thread theirs_reader = read_stream(other, theirs);
  // Both streams must be open before the push. A poke goes to open streams only, so an early push
  // could be missed, and a stream not yet open would be quiet for the wrong reason.
  ASSERT_TRUE(peer_->streams().wait_for_open(sub_, 1, 10s));
  ASSERT_TRUE(peer_->streams().wait_for_open(*peer_->identity().account_for_email("z@b.c"), 1, 10s));

  push(token_, {add("c0000000-0000-4000-8000-000000000001", kX, "X", "U")});
  {
    std::unique_lock lock(mutex);
    // The text may arrive in pieces, so the whole of what was gathered is searched. The predicate
    // also covers a poke that came before the wait began.
    EXPECT_TRUE(arrived.wait_for(lock, 10s, [&] { return mine.find("event: poke\n\n") != std::string::npos; }));
  }
  // Stop comes before the joins, because the readers stay in their requests while the streams are
  // open. Once joined, `theirs` can be read without the lock.
  peer_->stop();
  mine_reader.join();
  theirs_reader.join();
  EXPECT_EQ(theirs.find("event: poke"), std::string::npos) << "another account's stream stays quiet";
}

// The peer's own check: two clients of one account, each retrying what it
// sent, end up with the same pages and every command applied once.
TEST_F(SyncServiceTest, ATwoClientSessionWithDuplicatesGivesTheExpectedPages) {
  std::string laptop = token_;
  std::string desktop = peer_->identity().sign_in("A@B.C").access_token;  // the same account
  const char* add_x = "c0000000-0000-4000-8000-000000000001";
  const char* add_y = "c0000000-0000-4000-8000-000000000002";
  const char* rename_x = "c0000000-0000-4000-8000-000000000003";
  const char* finish_y = "c0000000-0000-4000-8000-000000000004";

  EXPECT_EQ(outcomes(push(laptop, {add(add_x, kX, "Pay rent", "U"), add(add_y, kY, "Call Bob", "V")})),
            (std::vector<std::string>{"applied@1", "applied@1"}));
  EXPECT_EQ(brief(desktop, -1, 500), (PageBrief{{"Pay rent@1#1", "Call Bob@1#2"}, 2, false}));

  // The desktop renames X; the laptop, whose answer was lost, sends its batch again.
  EXPECT_EQ(outcomes(push(desktop, {retitle(rename_x, kX, "Pay the rent")})),
            std::vector<std::string>{"applied@2"});
  // X is at version 2 by now, yet the repeated add still answers with version 1, its first result.
  EXPECT_EQ(outcomes(push(laptop, {add(add_x, kX, "Pay rent", "U"), add(add_y, kY, "Call Bob", "V")})),
            (std::vector<std::string>{"applied@1", "applied@1"}));
  // The desktop completes Y and repeats it within the next batch.
  EXPECT_EQ(outcomes(push(desktop, {complete(finish_y, kY), complete(finish_y, kY)})),
            (std::vector<std::string>{"applied@2", "applied@2"}));

  // The repeated batch took no change numbers, so the rename is 3 and the completion 4.
  EXPECT_EQ(brief(laptop, 2, 500), (PageBrief{{"Pay the rent@2#3", "Call Bob@2#4"}, 4, false}));
  EXPECT_EQ(brief(desktop, 2, 1), (PageBrief{{"Pay the rent@2#3"}, 3, true}));
  // The previous page's cursor, 3, is passed as `after` to get the next page.
  EXPECT_EQ(brief(desktop, 3, 1), (PageBrief{{"Call Bob@2#4"}, 4, false}));
  EXPECT_EQ(brief(laptop, -1, 500), (PageBrief{{"Pay the rent@2#3", "Call Bob@2#4"}, 4, false}));
  for (const char* once : {add_x, add_y, rename_x}) EXPECT_LE(peer_->sync().times_pushed(sub_, once), 2u);
  EXPECT_EQ(peer_->sync().times_pushed(sub_, finish_y), 2u);
  // Seven commands were pushed in four batches, with four distinct ids.
  EXPECT_EQ(peer_->sync().last_change(sub_), 4) << "each command changed the state once";

  std::string stranger = peer_->identity().sign_in("other@b.c").access_token;
  // An account without changes answers `after=-1` with cursor 0.
  EXPECT_EQ(brief(stranger, -1, 500), (PageBrief{{}, 0, false})) << "accounts are kept apart";
}

}  // namespace
}  // namespace tovlane::test_peer
