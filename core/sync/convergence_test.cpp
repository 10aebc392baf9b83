// Two devices of one account edit offline and sync through a peer that
// drops, repeats, delays, refuses and garbles its answers. Once the faults
// stop, a few syncs must leave nothing pending, both lists equal to each
// other and to the server's, and every edit applied exactly once. The seed
// decides the edits, the moments of the syncs and the faults; it is in every
// failure message, and a run with it does the same again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/base/random.h"
#include "core/model/palette.h"
#include "core/model/visible.h"
#include "core/store/memory_credential_store.h"
#include "core/store/testing/scratch.h"
#include "core/sync/syncer.h"
#include "core/sync/testing/peer_device.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"
#include "test_peer/sync_service.h"

namespace tovlane {
namespace {

using namespace std::chrono_literals;
using test_peer::Fault;
using test_peer::Peer;

constexpr char kEmail[] = "ann@example.com";
constexpr int kBusyRounds = 40;
constexpr double kFaultChance = 0.3;

// Everything a server or a connection can do wrong to one answer. Versions
// made lower in a page are left out: a page that lies about versions cannot
// be told from the truth, so no client could converge on it.
const std::vector<Fault> kPushFaults = {
    Fault::DropBeforeApplying, Fault::DropAfterApplying, Fault::Duplicate,     Fault::Delay,
    Fault::ServerError,        Fault::TooManyRequests,   Fault::CutStream,     Fault::MalformedJson,
    Fault::TruncatedJson,      Fault::WrongTypes,        Fault::UnknownOutcome, Fault::UnknownKeys,
    Fault::VersionsOutOfOrder,
};
const std::vector<Fault> kPullFaults = {
    Fault::DropBeforeApplying, Fault::DropAfterApplying, Fault::Duplicate,  Fault::Delay,
    Fault::ServerError,        Fault::TooManyRequests,   Fault::CutStream,  Fault::MalformedJson,
    Fault::TruncatedJson,      Fault::WrongTypes,        Fault::UnknownKeys, Fault::Oversized,
    Fault::CursorOutOfOrder,
};

// One device: its own database, random source and sync engine; the clocks
// are the test's.
class Device {
 public:
  Device(Peer& peer, const std::string& path, std::uint64_t seed, std::shared_ptr<ManualClock> utc,
         std::shared_ptr<ManualMonotonicClock> monotonic)
      : http_(sync::testing::peer_client(peer.base(), peer.ca_file().string())),
        list_(sync::testing::open_list(path, std::make_shared<store::MemoryCredentialStore>(), utc,
                                       std::make_shared<SeededRandom>(seed))),
        syncer_(http_, utc, std::move(monotonic)) {}

  bool opened() const { return list_ != nullptr; }
  Tovlane& facade() { return *list_->lock().value(); }

  // Syncs, first noting every command id the facade has acknowledged: they
  // are all still queued, since only a sync removes them.
  SyncResult<Synced> sync() {
    note_acknowledged();
    return syncer_.sync(*list_);
  }
  void note_acknowledged() {
    const auto pending = facade().store().pending_commands();
    ASSERT_TRUE(pending.ok()) << pending.error();
    for (const model::PendingCommand& command : *pending) acknowledged_.insert(command.id.to_string());
  }
  const std::set<std::string>& acknowledged() const { return acknowledged_; }

 private:
  sync::Http http_;
  std::unique_ptr<ListLock> list_;
  Syncer syncer_;
  std::set<std::string> acknowledged_;
};

template <class Map>
std::vector<Uuid> live_ids(const Map& records) {
  std::vector<Uuid> ids;
  for (const auto& [id, record] : records) {
    if (!record.removed) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end(), [](const Uuid& a, const Uuid& b) { return a.to_string() < b.to_string(); });
  return ids;
}

// One edit of any kind the list offers, on what the device sees now. The
// facade's refusals (a title already taken, say) are part of the mix and
// queue nothing.
void edit(Tovlane& list, RandomSource& plan, Timestamp now) {
  const model::Visible visible = list.visible().value();
  const std::vector<Uuid> items = live_ids(visible.items);
  const std::vector<Uuid> contexts = live_ids(visible.contexts);
  auto pick = [&](const std::vector<Uuid>& ids) { return ids[plan.below(ids.size())]; };
  auto some_context = [&]() -> std::optional<Uuid> {
    if (contexts.empty() || plan.below(2) == 0) return std::nullopt;
    return pick(contexts);
  };
  const std::string word = std::to_string(plan.below(1000));
  const std::string colour(model::kPalette[plan.below(model::kPalette.size())]);
  const std::uint64_t kind = plan.below(16);
  if (items.empty() || kind < 3) {
    (void)list.add("Item " + word, std::nullopt, plan.below(2) == 0, some_context());
    return;
  }
  const Uuid item = pick(items);
  const std::vector<model::Action>& actions = visible.items.at(item).actions;
  switch (kind) {
    case 3: (void)list.retitle(item, "Title " + word); break;
    case 4: (void)list.describe(item, plan.below(3) == 0 ? std::nullopt : std::optional("About " + word)); break;
    case 5: (void)list.complete(item); break;
    case 6: (void)list.reopen(item); break;
    case 7: (void)list.remove(item); break;
    case 8: (void)list.add_note(item, "Note " + word, now); break;
    case 9: (void)list.add_action(item, "Action " + word); break;
    case 10:
      if (!actions.empty()) (void)list.set_action_done(item, actions[plan.below(actions.size())].id, plan.below(2) == 0);
      break;
    case 11: (void)list.move_to(item, plan.below(items.size()), now); break;
    case 12: (void)list.move_to_context(item, some_context()); break;
    case 13: (void)list.create_context("Context " + word); break;
    case 14:
      if (plan.below(2) == 0) (void)list.rename_context(some_context(), "Place " + word);
      else (void)list.recolour_context(some_context(), colour);
      break;
    default:
      switch (plan.below(3)) {
        case 0: (void)list.set_nudge_interval(5 + static_cast<std::uint32_t>(plan.below(55))); break;
        case 1: (void)list.set_nudge_sound(plan.below(2) == 0); break;
        default:
          if (!contexts.empty()) (void)list.remove_context(pick(contexts));
      }
  }
}

// The server's records as the list would show them with nothing pending.
model::Visible server_list(Peer& peer, const std::string& sub) {
  model::Visible visible;
  visible.preferences = peer.sync().preferences(sub).value_or(model::Preferences::defaults());
  for (model::Item& item : peer.sync().items(sub)) visible.items.emplace(item.id, std::move(item));
  for (model::Context& context : peer.sync().contexts(sub)) visible.contexts.emplace(context.id, std::move(context));
  return visible;
}

void converge(std::uint64_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  auto started = Peer::start(seed);
  ASSERT_TRUE(started) << started.error();
  Peer& peer = **started;
  store::testing::ScratchDir dir;
  auto utc = std::make_shared<ManualClock>(Timestamp::from_unix(1741006800, 0));
  auto monotonic = std::make_shared<ManualMonotonicClock>();
  Device a(peer, dir.file("a.db"), seed * 2 + 1, utc, monotonic);
  Device b(peer, dir.file("b.db"), seed * 2 + 2, utc, monotonic);
  ASSERT_TRUE(a.opened() && b.opened());
  for (Device* device : {&a, &b}) {
    ASSERT_TRUE(device->facade().store_session(sync::testing::signed_in_session(peer, kEmail, utc->now())).ok());
  }
  const std::string sub = peer.identity().account_for_email(kEmail).value();

  peer.faults().set_delay(3ms);
  peer.faults().randomly("POST", "/sync/commands", kPushFaults, kFaultChance);
  peer.faults().randomly("GET", "/sync/changes", kPullFaults, kFaultChance);
  SeededRandom plan(seed);
  for (int round = 0; round < kBusyRounds; ++round) {
    Device& device = plan.below(2) == 0 ? a : b;
    for (std::uint64_t n = plan.below(6); n > 0; --n) edit(device.facade(), plan, utc->now());
    if (plan.below(3) != 0) (void)device.sync();  // failures are the point here
    utc->advance_seconds(5);
    monotonic->advance(2s);  // past any hold the peer asked for (Retry-After 1)
  }

  peer.faults().clear();
  for (int round = 0; round < 2; ++round) {
    for (Device* device : {&a, &b}) {
      auto synced = device->sync();
      ASSERT_TRUE(synced.ok()) << synced.error() << "; " << peer.faults().describe();
    }
  }

  for (Device* device : {&a, &b}) {
    EXPECT_EQ(device->facade().store().pending_commands().value().size(), 0u);
  }
  const model::Visible seen_by_a = a.facade().visible().value();
  EXPECT_TRUE(seen_by_a == b.facade().visible().value()) << "the two devices differ";
  EXPECT_TRUE(seen_by_a == server_list(peer, sub)) << "a device differs from the server";
  EXPECT_FALSE(seen_by_a.items.empty());

  std::map<std::string, int> applied;
  for (const std::string& id : peer.sync().applied_log(sub)) ++applied[id];
  std::set<std::string> acknowledged = a.acknowledged();
  acknowledged.insert(b.acknowledged().begin(), b.acknowledged().end());
  for (const std::string& id : acknowledged) EXPECT_EQ(applied[id], 1) << "command " << id;
  EXPECT_EQ(applied.size(), acknowledged.size()) << "the server applied commands no device queued";
}

class SyncConvergence : public ::testing::TestWithParam<std::optional<std::uint64_t>> {};

TEST_P(SyncConvergence, TwoDevicesAgreeWithTheServerOnceTheFaultsStop) {
  std::uint64_t seed = 0;
  if (GetParam()) {
    seed = *GetParam();
  } else {
    seed = std::random_device()();
    std::cout << "fresh seed " << seed << "\n";
    RecordProperty("seed", std::to_string(seed));
  }
  converge(seed);
}

// Fixed seeds, and one new each run (logged, and named in every failure).
INSTANTIATE_TEST_SUITE_P(Seeds, SyncConvergence,
                         ::testing::Values(std::optional<std::uint64_t>(1), std::optional<std::uint64_t>(2),
                                           std::optional<std::uint64_t>(3),
                                           std::optional<std::uint64_t>(20261216), std::nullopt),
                         [](const auto& info) {
                           return info.param ? "seed" + std::to_string(*info.param) : std::string("fresh");
                         });

}  // namespace
}  // namespace tovlane
