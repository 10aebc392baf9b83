#pragma once
// The loopback test peer: an HTTPS server on 127.0.0.1 (a free port, a CA
// made for the run) whose answers tests script per method and path, with a
// log of every request and a plain-http listener beside it. Test-only: never
// linked into the app.
//
//   auto peer = Peer::start();                       // Expected<unique_ptr<Peer>, string>
//   (*peer)->script("GET", "/sync/changes", Reply::json(200, R"({"items":[]...})"));
//   ... point the client at (*peer)->base() trusting (*peer)->ca_file() ...
//   (*peer)->log().matching("GET", "/sync/changes")[0].query  ->  "after=-1&limit=500"
//
// Answers run on the server's own threads; every method here may be called
// from any thread.
#include <filesystem>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/base/clock.h"
#include "core/base/expected.h"
#include "test_peer/certificates.h"
#include "test_peer/event_streams.h"
#include "test_peer/faults.h"
#include "test_peer/plain_listener.h"
#include "test_peer/reply.h"
#include "test_peer/request_log.h"
#include "test_peer/stop_signal.h"

namespace httplib {
class SSLServer;
}

namespace tovlane::test_peer {

class IdentityService;
class SyncService;
class UsageEndpoint;
class StaticFiles;

using Handler = std::function<Reply(const LoggedRequest&)>;

class Peer {
 public:
  // Faults are chosen by `seed`; without one, by TOVLANE_PEER_SEED when set,
  // else by a random seed (Faults::describe names it).
  static Expected<std::unique_ptr<Peer>, std::string> start(std::optional<std::uint64_t> seed = std::nullopt);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // "https://127.0.0.1:PORT", no trailing "/".
  const std::string& base() const { return base_; }
  // "http://127.0.0.1:PORT" of the plain listener.
  const std::string& plain_base() const { return plain_base_; }
  // The run's CA in PEM form; the only certificate that makes the peer trusted.
  const std::filesystem::path& ca_file() const { return certificates_.ca_file; }

  // A test's answer for one method and path (the path without its query);
  // it takes precedence over the built-in services until cleared.
  void script(std::string method, std::string path, Handler handler);
  void script(std::string method, std::string path, Reply reply);
  void clear_script(const std::string& method, const std::string& path);

  // A built-in service's answer (used where no script is set).
  void serve(std::string method, std::string path, Handler handler);

  // Paths under this prefix are not logged (the executable's control API).
  static constexpr std::string_view kUnloggedPrefix = "/_peer/";

  // The built-in services; a script for the same method and path wins.
  IdentityService& identity() { return *identity_; }
  SyncService& sync() { return *sync_; }
  UsageEndpoint& usage() { return *usage_; }
  StaticFiles& files() { return *files_; }

  // Faults for the built-in services' answers (never for scripted ones).
  Faults& faults() { return *faults_; }

  RequestLog& log() { return log_; }
  EventStreams& streams() { return streams_; }
  PlainListener& plain() { return plain_; }
  StopSignal& stop_signal() { return stop_; }

  // Ends stalled answers and open streams, and closes the listeners.
  void stop();

 private:
  Peer() = default;
  Expected<bool, std::string> listen();
  Reply answer(const LoggedRequest& request);

  std::filesystem::path directory_;
  RunCertificates certificates_;
  std::string base_;
  std::string plain_base_;

  std::mutex routes_mutex_;
  std::map<std::string, Handler> scripted_;  // by "METHOD path"
  std::map<std::string, Handler> services_;  // by "METHOD path"

  RequestLog log_;
  EventStreams streams_;
  PlainListener plain_;
  StopSignal stop_;
  SystemClock clock_;
  std::unique_ptr<Faults> faults_;
  std::unique_ptr<IdentityService> identity_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<UsageEndpoint> usage_;
  std::unique_ptr<StaticFiles> files_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread listener_;
  bool stopped_ = false;
};

}  // namespace tovlane::test_peer
