// tovlane-test-host --data-dir DIR [--peer BASE --ca-file FILE]
// [--secret-service]: prints "READY http://127.0.0.1:PORT TOKEN" and serves
// until its standard input closes or it receives SIGTERM. With a test peer
// (scripts/test-peer), the server client is pointed at BASE and trusts FILE
// only. With --secret-service the session goes to the session bus's Secret
// Service (run it in scripts/desktop-session --keyring), else into memory.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "desktop/test_host/test_host.h"

int main(int argc, char** argv) {
  const char* data_dir = nullptr;
  std::optional<std::string> peer_base;
  std::optional<std::string> ca_file;
  bool secret_service = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--secret-service") == 0) secret_service = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0) data_dir = argv[i + 1];
    if (std::strcmp(argv[i], "--peer") == 0) peer_base = argv[i + 1];
    if (std::strcmp(argv[i], "--ca-file") == 0) ca_file = argv[i + 1];
  }
  auto peer = tovlane::desktop::test_host::peer_settings(peer_base, ca_file);
  if (data_dir == nullptr || !peer.ok()) {
    if (!peer.ok()) std::fprintf(stderr, "%s\n", peer.error().c_str());
    std::fprintf(stderr, "usage: tovlane-test-host --data-dir DIR [--peer BASE --ca-file FILE] [--secret-service]\n");
    return 2;
  }
  // SIGTERM is taken by a thread of its own, so every other thread keeps it blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  tovlane::desktop::test_host::TestHost host{std::filesystem::path(data_dir), *peer, secret_service};
  auto url = host.start();
  if (!url.ok()) {
    std::fprintf(stderr, "%s\n", url.error().c_str());
    return 1;
  }
  std::thread([&host, signals] {
    int received = 0;
    sigwait(&signals, &received);
    host.stop();
  }).detach();
  std::thread([&host] {
    char buffer[256];
    for (;;) {
      ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    host.stop();
  }).detach();

  std::printf("READY %s %s\n", url->c_str(), host.token().c_str());
  std::fflush(stdout);
  host.run();
  // Background threads end with the process.
  std::fflush(nullptr);
  std::_Exit(0);
}
