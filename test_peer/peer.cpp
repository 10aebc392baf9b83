#include "test_peer/peer.h"

#include <csignal>
#include <cstdlib>

#include <httplib.h>

#include "test_peer/identity_service.h"
#include "test_peer/reply_sender.h"
#include "test_peer/sync_service.h"

namespace tovlane::test_peer {
namespace {

constexpr std::size_t kServerThreads = 32;  // open event streams hold one each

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
  if (::mkdtemp(text.data()) == nullptr) return fail(std::string("could not make a folder for the CA"));
  return std::filesystem::path(text);
}

}  // namespace

Expected<std::unique_ptr<Peer>, std::string> Peer::start() {
  // A client that goes away mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<Peer> peer(new Peer());
  auto directory = make_run_directory();
  if (!directory) return fail(directory.error());
  peer->directory_ = *directory;
  auto certificates = make_run_certificates(peer->directory_);
  if (!certificates) return fail(certificates.error());
  peer->certificates_ = std::move(certificates).value();
  peer->identity_ = std::make_unique<IdentityService>(*peer);
  peer->sync_ = std::make_unique<SyncService>(*peer, *peer->identity_, peer->clock_);
  auto listening = peer->listen();
  if (!listening) return fail(listening.error());
  return peer;
}

Expected<bool, std::string> Peer::listen() {
  server_ = std::make_unique<httplib::SSLServer>(certificates_.leaf.get(), certificates_.leaf_key.get());
  if (!server_->is_valid()) return fail(std::string("could not set up TLS"));
  server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server_->set_keep_alive_timeout(1);
  auto route = [this](const httplib::Request& request, httplib::Response& response) {
    LoggedRequest entry = logged(request);
    if (!entry.path.starts_with(kUnloggedPrefix)) log_.add(entry);
    send_reply(std::make_shared<const Reply>(answer(entry)), response, stop_);
  };
  server_->Get(".*", route);
  server_->Post(".*", route);
  server_->Put(".*", route);
  server_->Patch(".*", route);
  server_->Delete(".*", route);
  server_->Options(".*", route);

  int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(std::string("could not listen on 127.0.0.1"));
  base_ = "https://127.0.0.1:" + std::to_string(port);
  listener_ = std::thread([this] { server_->listen_after_bind(); });

  auto plain_port = plain_.start();
  if (!plain_port) return fail(plain_port.error());
  plain_base_ = "http://127.0.0.1:" + std::to_string(*plain_port);
  return true;
}

Reply Peer::answer(const LoggedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(routes_mutex_);
    std::string key = route_key(request.method, request.path);
    if (auto found = scripted_.find(key); found != scripted_.end()) {
      handler = found->second;
    } else if (auto service = services_.find(key); service != services_.end()) {
      handler = service->second;
    }
  }
  if (!handler) return Reply::json(404, R"({"error":"not found"})");
  return handler(request);
}

void Peer::script(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(routes_mutex_);
  scripted_[route_key(method, path)] = std::move(handler);
}

void Peer::script(std::string method, std::string path, Reply reply) {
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

void Peer::stop() {
  if (stopped_) return;
  stopped_ = true;
  stop_.stop();
  streams_.shut_down();
  if (server_) server_->stop();
  if (listener_.joinable()) listener_.join();
  plain_.stop();
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

Peer::~Peer() { stop(); }

}  // namespace tovlane::test_peer
