// tovlane-bench-fixture DIR: writes the benchmarks' fixture list to
// DIR/tovlane.db, so that a host started on DIR (the test host's
// --data-dir) shows it. scripts/bench-pages measures the pages on it.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "bench/fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tovlane-bench-fixture DIR\n");
    return 2;
  }
  const std::filesystem::path database = std::filesystem::path(argv[1]) / "tovlane.db";
  if (std::filesystem::exists(database)) {
    std::fprintf(stderr, "%s exists already\n", database.c_str());
    return 1;
  }
  try {
    std::filesystem::create_directories(database.parent_path());
    tovlane::bench::copy_fixture_to(0, database.string());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
