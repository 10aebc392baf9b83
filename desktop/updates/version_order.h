#pragma once
// Which of two versions is newer, by the precedence rules of semantic
// versioning: major, minor and patch numerically; a pre-release comes
// before its release; pre-release identifiers compare one by one (numbers
// numerically and below words, words by their bytes, a shorter list first);
// build metadata does not count.
#include "desktop/app/config.h"

namespace tovlane::desktop::updates {

// Negative when `a` comes before `b`, zero when they rank equal, positive
// when `a` is newer.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tovlane::desktop::updates
