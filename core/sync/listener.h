#pragma once
// How the sync client tells its host what changed. Every operation may be
// called from any thread that uses the client, never with a client lock held.
namespace tovlane {

class Listener {
 public:
  virtual ~Listener() = default;
  // The account state (signed in or out, syncing, last sync, problem) may
  // have changed: read the account view again.
  virtual void account_changed() {}
  // The list changed through a sync or an account change: read it again.
  virtual void list_changed() {}
  // A poke arrived on the event stream.
  virtual void poked() {}
};

// The listener that does nothing; a client starts with one.
class Silent final : public Listener {};

}  // namespace tovlane
