#pragma once
// Semantic version numbers ("MAJOR.MINOR.PATCH[-pre][+build]"): reading them
// and ordering them by semantic versioning's precedence.
#include <string>

namespace tovlane {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  std::string pre_release;
  std::string build;
};

// Reads "MAJOR.MINOR.PATCH[-pre][+build]"; false for anything else.
bool parse_semantic_version(const std::string& text, SemanticVersion& version);

// Which of two versions is newer: major, minor and patch numerically; a
// pre-release comes before its release; pre-release identifiers compare one
// by one (numbers numerically and below words, words by their bytes, a
// shorter list first); build metadata does not count. Negative when `a`
// comes before `b`, zero when they rank equal, positive when `a` is newer.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tovlane
