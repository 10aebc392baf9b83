/*
 * Fills a Problem with the message of a core or sync error, or with one fixed sentence.
 */
#include "core/sync/problem.h"

#include "core/sync/syncer.h"

namespace tovlane {

Problem Problem::from(const model::Error& error) { return Problem{error.message()}; }

Problem Problem::from(const SyncError& error) { return Problem{error.message()}; }

Problem Problem::unavailable() { return Problem{"the list is unavailable after a failure in another thread"}; }

}  // namespace tovlane
