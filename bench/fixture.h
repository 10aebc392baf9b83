#pragma once
// A large list written straight into a database, shared by the benchmarks
// that go through the facade: 5,000 live and 5,000 removed items (ranks from
// 5,000 successive appends, 2 notes and 3 next actions each), 50 live and 50
// removed contexts with 3 schedule windows each, 500 pins, and a given number
// of pending commands on top. Each size is built once per process, in a
// temporary folder removed at exit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/clock.h"
#include "core/base/random.h"
#include "core/list/tovlane.h"

namespace tovlane::bench {

inline constexpr int kLiveItems = 5000;
inline constexpr int kLiveContexts = 50;

// The path of the fixture database with `pending` pending commands. Do not
// write to it: open a copy for benchmarks that edit.
const std::string& fixture_database(int pending);

// A fresh copy of the fixture database, removed with the temporary folder.
std::string copy_of_fixture(int pending);
// A fresh copy of any database, in the same folder.
std::string copy_of_database(const std::string& path);
// A new path in that folder, for a database made from nothing.
std::string new_database_path();

// Writes a copy of the fixture database to `path`, which outlives the process.
void copy_fixture_to(int pending, const std::string& path);

// A facade over the database at `path`, with a fixed clock and seed.
Tovlane open_facade(const std::string& path);

// Off the clock, a write the facade does not make (as the sync client's
// are), so that its next read builds the visible state again.
void make_cold(benchmark::State& state, Tovlane& list);

}  // namespace tovlane::bench
