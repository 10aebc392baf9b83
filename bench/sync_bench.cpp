// One sync against the in-process loopback peer, each against a bare
// libcurl loop making the same requests:
//   BM_Push20000: 20,000 queued adds pushed in 200 batches (the pull that
//     follows gets one empty page); baseline: the same 200 bodies posted.
//   BM_Pull10000: 10,000 items pulled into an empty database; baseline: the
//     same 20 pages fetched, plus the same rows written in one transaction.
// BM_PushBodies20000 times the push's request bodies alone, without a peer.
// Every iteration uses an account of its own, so the peer does the same
// work for the sync and for its baseline.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fixture.h"
#include "core/base/random.h"
#include "core/model/wire_command.h"
#include "core/store/memory_credential_store.h"
#include "core/store/store.h"
#include "core/store/testing/confirmed_rows.h"
#include "core/sync/http.h"
#include "core/sync/request_bodies.h"
#include "core/sync/syncer.h"
#include "core/sync/testing/queued_items.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"
#include "test_peer/sync_service.h"

namespace tovlane::bench {
namespace {

constexpr int kPushed = 20000;
constexpr int kPulled = 10000;
constexpr std::uint32_t kPage = 500;
const Timestamp kNow = Timestamp::from_unix(1741006800, 0);

template <class T, class E>
T must(Expected<T, E> result, const char* what) {
  if (!result) throw std::runtime_error(std::string("sync bench: ") + what);
  return std::move(result).value();
}

test_peer::Peer& peer() {
  static std::unique_ptr<test_peer::Peer> instance = [] {
    auto started = must(test_peer::Peer::start(1), "the peer did not start");
    // The push benchmark measures the push: its sync's pull gets one empty page.
    started->script("GET", "/sync/changes",
                    test_peer::Reply::json(200, R"({"items":[],"contexts":[],"cursor":0,"hasMore":false})"));
    return started;
  }();
  return *instance;
}

struct Account {
  model::Session session;  // as a client would store it
  std::string sub;
};

// A new account at the peer, signed in.
Account new_account(const std::string& name) {
  static int accounts = 0;
  const std::string email = name + std::to_string(++accounts) + "@example.com";
  const test_peer::IssuedTokens issued = peer().identity().sign_in(email);
  return Account{model::Session::from_tokens(
                     model::Tokens{issued.access_token, issued.refresh_token, issued.expires_in}, kNow),
                 peer().identity().account_for_email(email).value()};
}

// The database with 20,000 queued adds, built once; its commands in order.
const std::string& push_fixture() {
  static const std::string path = [] {
    std::string made = new_database_path();
    store::Store store = must(store::Store::open(made, std::make_shared<store::MemoryCredentialStore>()),
                              "the fixture did not open");
    SeededRandom random(11);
    must(sync::testing::queue_new_items(store, kPushed, random, kNow), "the queue was not written");
    return made;
  }();
  return path;
}

// A list over the database at `path`, signed in as `session`.
std::unique_ptr<ListLock> signed_in_list(const std::string& path, const model::Session& session) {
  auto store = must(store::Store::open(path, std::make_shared<store::MemoryCredentialStore>(
                                                 model::Session::serialize(session))),
                    "the list did not open");
  return std::make_unique<ListLock>(Tovlane::with_store(std::move(store), std::make_shared<ManualClock>(kNow),
                                                        std::make_shared<SeededRandom>(3)));
}

const sync::Http& client() {
  static const sync::Http http = must(
      sync::Http::create(peer().base(), peer().base(), "Tovlane/0.1.5", sync::HttpOptions{peer().ca_file().string()}),
      "no client");
  return http;
}

void sync_once(benchmark::State& state, ListLock& list, std::size_t pushed, std::size_t pulled) {
  Syncer syncer(client(), std::make_shared<ManualClock>(kNow), std::make_shared<ManualMonotonicClock>());
  auto synced = syncer.sync(list);
  if (!synced || synced->pushed != pushed || synced->pulled != pulled) {
    state.SkipWithError(synced ? "the sync moved other counts" : synced.error().message().c_str());
  }
}

// --- The bare libcurl side ---

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// One easy handle for the whole run (connections kept alive, as the app's).
class BareCurl {
 public:
  BareCurl() : easy_(curl_easy_init()) {}
  ~BareCurl() { curl_easy_cleanup(easy_); }

  // The status of one request; the body is read whole and dropped.
  long request(const std::string& url, const std::string& token, const std::string* body) {
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    std::string answer;
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_CAINFO, peer().ca_file().c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &answer);
    if (body != nullptr) {
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body->c_str());
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    } else {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    long status = 0;
    if (curl_easy_perform(easy_) == CURLE_OK) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    return status;
  }

 private:
  CURL* easy_;
};

BareCurl& bare_curl() {
  static BareCurl instance;
  return instance;
}

// The fixture's 200 push bodies, as the client writes them.
const std::vector<std::string>& push_bodies() {
  static const std::vector<std::string> bodies = [] {
    store::Store store = must(store::Store::open(push_fixture(), std::make_shared<store::MemoryCredentialStore>()),
                              "the fixture did not open");
    std::vector<model::WireCommand> commands;
    for (const model::PendingCommand& command : must(store.pending_commands(), "no queue")) {
      commands.push_back(model::WireCommand::from(command));
    }
    std::vector<std::string> made;
    for (std::size_t start = 0; start < commands.size(); start += syncer::kBatchSize) {
      const std::size_t size = std::min(syncer::kBatchSize, commands.size() - start);
      made.push_back(must(sync::push_request(std::span(commands).subspan(start, size)), "no body"));
    }
    return made;
  }();
  return bodies;
}

// The request bodies alone: the 200 batches of the fixture's commands written
// as a push sends them.
void BM_PushBodies20000(benchmark::State& state) {
  store::Store store = must(store::Store::open(push_fixture(), std::make_shared<store::MemoryCredentialStore>()),
                            "the fixture did not open");
  std::vector<model::WireCommand> commands;
  for (const model::PendingCommand& command : must(store.pending_commands(), "no queue")) {
    commands.push_back(model::WireCommand::from(command));
  }
  for (auto _ : state) {
    for (std::size_t start = 0; start < commands.size(); start += syncer::kBatchSize) {
      const std::size_t size = std::min(syncer::kBatchSize, commands.size() - start);
      benchmark::DoNotOptimize(must(sync::push_request(std::span(commands).subspan(start, size)), "no body"));
    }
  }
}
BENCHMARK(BM_PushBodies20000)->Unit(benchmark::kMillisecond);

void BM_Push20000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ListLock> list = signed_in_list(copy_of_database(push_fixture()), new_account("push").session);
    state.ResumeTiming();
    sync_once(state, *list, kPushed, 0);
  }
}
BENCHMARK(BM_Push20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Push20000BaselineCurl(benchmark::State& state) {
  const std::vector<std::string>& bodies = push_bodies();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string token = new_account("curl-push").session.access_token;
    state.ResumeTiming();
    for (const std::string& body : bodies) {
      if (bare_curl().request(peer().base() + "/sync/commands", token, &body) != 200) {
        state.SkipWithError("a push failed");
      }
    }
  }
}
BENCHMARK(BM_Push20000BaselineCurl)->Unit(benchmark::kMillisecond)->Iterations(3);

// The account the pull benchmarks read: 10,000 items with a note and two
// next actions each.
const Account& pull_account() {
  static const Account account = [] {
    Account made = new_account("pull");
    SeededRandom random(12);
    std::string rank;
    for (int n = 0; n < kPulled; ++n) {
      rank = sync::testing::rank_after(rank, random);
      model::Item item;
      item.id = Uuid::random(random);
      item.title = "Pulled item " + std::to_string(n);
      item.description = "A description that runs to a sentence or two, as descriptions do.";
      item.rank = rank;
      item.notes.push_back({Uuid::random(random), "A note", kNow});
      item.actions.push_back({Uuid::random(random), "Call back", "V", false});
      item.actions.push_back({Uuid::random(random), "Write up", "W", true});
      peer().sync().put_item(made.sub, item);
    }
    return made;
  }();
  return account;
}

// The rows the pull writes, as the peer holds them.
const std::vector<model::Item>& pulled_items() {
  static const std::vector<model::Item> items = [] {
    return peer().sync().items(pull_account().sub);
  }();
  return items;
}

// The pull benchmarks need the real pull route, not the push benchmark's script.
struct RealPulls {
  RealPulls() { peer().clear_script("GET", "/sync/changes"); }
  ~RealPulls() {
    peer().script("GET", "/sync/changes",
                  test_peer::Reply::json(200, R"({"items":[],"contexts":[],"cursor":0,"hasMore":false})"));
  }
};

void BM_Pull10000(benchmark::State& state) {
  RealPulls real;
  const model::Session& session = pull_account().session;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ListLock> list = signed_in_list(new_database_path(), session);
    state.ResumeTiming();
    sync_once(state, *list, 0, kPulled);
  }
}
BENCHMARK(BM_Pull10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Pull10000BaselineCurlAndBulkWrite(benchmark::State& state) {
  RealPulls real;
  const model::Session& session = pull_account().session;
  const std::vector<model::Item>& items = pulled_items();
  for (auto _ : state) {
    state.PauseTiming();
    store::Store store = must(store::Store::open(new_database_path(), std::make_shared<store::MemoryCredentialStore>()),
                              "no store");
    state.ResumeTiming();
    for (std::uint32_t after = 0; after < kPulled; after += kPage) {
      const std::string url = peer().base() + "/sync/changes?after=" + std::to_string(after) +
                              "&limit=" + std::to_string(kPage);
      if (bare_curl().request(url, session.access_token, nullptr) != 200) state.SkipWithError("a pull failed");
    }
    auto written = store.in_transaction([&](store::Store& s) -> Expected<Unit, model::Error> {
      for (const model::Item& item : items) TOVLANE_TRY(store::testing::insert_confirmed_item(s, item));
      return Unit{};
    });
    if (!written) state.SkipWithError("the rows were not written");
  }
}
BENCHMARK(BM_Pull10000BaselineCurlAndBulkWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tovlane::bench
