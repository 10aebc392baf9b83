/*
 * Runs the HTTPS server and decides what a request gets. Each request becomes a LoggedRequest, is
 * logged unless it is under the control prefix, and goes to answer, which prefers a scripted
 * handler to a service's and may pass the latter through answer_with_fault; send_reply then writes
 * the result. start builds the services before it opens the port, and stop releases waiting
 * answers before it joins the listener. Server threads and callers share the two route maps under
 * routes_mutex_.
 */
#include "test_peer/peer.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <random>

#include <httplib.h>

#include "test_peer/identity_service.h"
#include "test_peer/reply_sender.h"
#include "test_peer/sync_service.h"
#include "test_peer/usage_and_files.h"

namespace tovlane::test_peer {
namespace {

constexpr std::size_t kServerThreads = 32;  // open event streams hold one each

// The one form of key for both route maps, such as "GET /sync/changes". Lookup is by exact text,
// so there are no patterns and the method's case counts.
std::string route_key(std::string_view method, std::string_view path) {
  std::string key(method);
  key += ' ';
  key += path;
  return key;
}

// The request as the client sent it: cpp-httplib adds the peer's own
// address entries to the headers, which no client sent.
LoggedRequest logged(const httplib::Request& request) {
  LoggedRequest out;
  out.method = request.method;
  out.path = request.path;
  // Cut from the raw target so that the log keeps the query as it was sent, still percent-encoded.
  // A target without "?" leaves it empty.
  if (auto mark = request.target.find('?'); mark != std::string::npos) out.query = request.target.substr(mark + 1);
  for (const auto& [name, value] : request.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    out.headers.emplace_back(name, value);
  }
  out.body = request.body;
  return out;
}

Expected<std::filesystem::path, std::string> make_run_directory() {
  std::filesystem::path pattern = std::filesystem::temp_directory_path() / "tovlane-peer-XXXXXX";
  std::string text = pattern.string();
  // mkdtemp writes the chosen name over the X's in place, which is why it works on a mutable copy
  // and the path is rebuilt from that text.
  if (::mkdtemp(text.data()) == nullptr) return fail(std::string("could not make a folder for the CA"));
  return std::filesystem::path(text);
}

std::uint64_t choose_seed(std::optional<std::uint64_t> seed) {
  if (seed) return *seed;
  // strtoull gives 0 for text that does not start with a number, so such a value selects seed 0.
  if (const char* given = std::getenv("TOVLANE_PEER_SEED")) return std::strtoull(given, nullptr, 10);
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// An answer whose head goes out and whose body is cut: the client gets
// nothing it can use, as when a connection drops.
Reply cut_answer() {
  Reply reply = Reply::json(200, "");
  reply.declared_length = 64;
  return reply;
}

std::int64_t after_of(const LoggedRequest& request) {
  auto after = request.query_value("after");
  return after ? std::strtoll(after->c_str(), nullptr, 10) : 0;
}

// What matters for each fault is whether the handler runs. The first drop, ServerError and
// TooManyRequests leave the service's state untouched; the other cases apply the request even when
// the client cannot tell.
Reply answer_with_fault(Fault fault, const Handler& handler, const LoggedRequest& request, Faults& faults) {
  switch (fault) {
    case Fault::DropBeforeApplying:
      return cut_answer();
    case Fault::DropAfterApplying:
      handler(request);
      return cut_answer();
    case Fault::Duplicate:
      // The request is applied twice and the second answer is sent. A duplicated token refresh
      // would rotate the token in the first call and get 401 from the second.
      handler(request);
      return handler(request);
    case Fault::Delay: {
      Reply reply = handler(request);
      reply.head_delay = faults.delay();
      return reply;
    }
    case Fault::ServerError:
      return Reply::json(faults.server_error_status(), R"({"error":"server error"})");
    case Fault::TooManyRequests:
      return Reply::json(429, R"({"error":"too many requests"})").header("Retry-After", faults.retry_after());
    case Fault::CutStream:
    case Fault::Silence: {
      Reply reply = handler(request);
      if (!reply.stream && fault == Fault::Silence) reply.head_delay = kForever;
      // Integer division: a body of 101 bytes is cut after 50.
      if (!reply.stream && fault == Fault::CutStream) reply.cut_after = reply.body.size() / 2;
      if (reply.stream) {
        // Captured by value, since the stream function runs after this call has returned. It
        // replaces the service's own stream function, so none of that one's events are sent.
        bool silent = fault == Fault::Silence;
        // Either way the stream ends in a cut, never cleanly.
        reply.stream = [silent](BodyWriter& writer) {
          if (silent) {
            writer.wait(kForever);
          } else if (writer.write(":\n")) {
            writer.wait(std::chrono::milliseconds(100));
          }
          return false;
        };
      }
      return reply;
    }
    default:
      return faulty_body(handler(request), fault, after_of(request));
  }
}

}  // namespace

// Order matters: the sync service takes a reference to the identity service, and listen comes last
// so that no request arrives before the routes exist. On an early return the peer's destructor
// cleans up; directory_ is stored before the certificates are made so that a failure there still
// removes the folder.
Expected<std::unique_ptr<Peer>, std::string> Peer::start(std::optional<std::uint64_t> seed) {
  // A client that goes away mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<Peer> peer(new Peer());
  auto directory = make_run_directory();
  if (!directory) return fail(directory.error());
  peer->directory_ = *directory;
  auto certificates = make_run_certificates(peer->directory_);
  if (!certificates) return fail(certificates.error());
  peer->certificates_ = std::move(certificates).value();
  peer->faults_ = std::make_unique<Faults>(choose_seed(seed));
  peer->identity_ = std::make_unique<IdentityService>(*peer);
  peer->sync_ = std::make_unique<SyncService>(*peer, *peer->identity_, peer->clock_);
  peer->usage_ = std::make_unique<UsageEndpoint>(*peer);
  peer->files_ = std::make_unique<StaticFiles>(*peer);
  auto listening = peer->listen();
  if (!listening) return fail(listening.error());
  return peer;
}

Expected<bool, std::string> Peer::listen() {
  server_ = std::make_unique<httplib::SSLServer>(certificates_.leaf.get(), certificates_.leaf_key.get());
  if (!server_->is_valid()) return fail(std::string("could not set up TLS"));
  // cpp-httplib takes ownership of the pool and deletes it.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  // In seconds. An idle kept-alive connection occupies a worker thread, so a short limit frees it
  // for others.
  server_->set_keep_alive_timeout(1);
  // Heads and bodies go out as separate writes: without this each answer
  // waits for the client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  auto route = [this](const httplib::Request& request, httplib::Response& response) {
    LoggedRequest entry = logged(request);
    // Logged before the answer is made, so a request whose answer is dropped or stalls still shows
    // up.
    if (!entry.path.starts_with(kUnloggedPrefix)) log_.add(entry);
    send_reply(std::make_shared<const Reply>(answer(entry)), response, stop_);
  };
  // Catch-all patterns leave the routing to answer, so unknown paths are logged too and get its
  // own 404.
  server_->Get(".*", route);
  server_->Post(".*", route);
  server_->Put(".*", route);
  server_->Patch(".*", route);
  server_->Delete(".*", route);
  server_->Options(".*", route);

  // Binding happens before the thread starts, so the port is known and base_ is set by the time
  // start returns.
  int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(std::string("could not listen on 127.0.0.1"));
  base_ = "https://127.0.0.1:" + std::to_string(port);
  // Set once listen_after_bind returns, so the wait below also ends when the server fails to run
  // at all.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  listener_ = std::thread([this, ended] {
    server_->listen_after_bind();
    *ended = true;
  });
  // cpp-httplib's stop() does nothing until the server runs, so a peer
  // stopped at once would leave its listener waiting for ever.
  while (!server_->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  auto plain_port = plain_.start();
  if (!plain_port) return fail(plain_port.error());
  plain_base_ = "http://127.0.0.1:" + std::to_string(*plain_port);
  return true;
}

Reply Peer::answer(const LoggedRequest& request) {
  Handler handler;
  bool scripted = false;
  {
    std::lock_guard lock(routes_mutex_);
    std::string key = route_key(request.method, request.path);
    if (auto found = scripted_.find(key); found != scripted_.end()) {
      // The handler is copied and then called outside the lock, so a slow one does not hold up
      // other requests, and one that calls script or serve does not deadlock.
      handler = found->second;
      scripted = true;
    } else if (auto service = services_.find(key); service != services_.end()) {
      handler = service->second;
    }
  }
  if (!handler) return Reply::json(404, R"({"error":"not found"})");
  if (scripted || request.path.starts_with(kUnloggedPrefix)) return handler(request);
  // Reached just for a service's route outside the control prefix, so a scripted answer or a 404
  // does not use up a fault.
  auto fault = faults_->take(request.method, request.path);
  return fault ? answer_with_fault(*fault, handler, request, *faults_) : handler(request);
}

void Peer::script(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(routes_mutex_);
  scripted_[route_key(method, path)] = std::move(handler);
}

void Peer::script(std::string method, std::string path, Reply reply) {
  // The lambda returns a copy, so the same reply can answer any number of requests.
  script(std::move(method), std::move(path), [reply = std::move(reply)](const LoggedRequest&) { return reply; });
}

void Peer::clear_script(const std::string& method, const std::string& path) {
  std::lock_guard lock(routes_mutex_);
  scripted_.erase(route_key(method, path));
}

void Peer::serve(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(routes_mutex_);
  services_[route_key(method, path)] = std::move(handler);
}

// Stalled answers and open streams are ended first, because the join waits for the server's
// workers, and a Silence fault would otherwise hold one for ever. The flag turns a repeated call
// into a no-op, as when the destructor follows an explicit stop.
void Peer::stop() {
  if (stopped_) return;
  stopped_ = true;
  stop_.stop();
  streams_.shut_down();
  if (server_) server_->stop();
  if (listener_.joinable()) listener_.join();
  plain_.stop();
  std::error_code ignored;
  // The error_code form does not throw on a failed removal, which matters because this also runs
  // from the destructor.
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

// Stopping here joins the listener before any member is destroyed: handlers use the services, and
// destroying a joinable std::thread ends the process.
Peer::~Peer() { stop(); }

}  // namespace tovlane::test_peer
