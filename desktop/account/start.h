#pragma once
// Wires the sync client into the running application: deep links (those
// that opened the application and those opened later) go to the client's
// sign-in, each sign-in link on a thread of its own, and the client's sync
// and event-stream loops get their threads. Needs the client registered.
#include <functional>
#include <string>
#include <vector>

#include "desktop/account/link_threads.h"
#include "desktop/framework/app.h"
#include "desktop/framework/deep_links.h"

namespace tovlane::desktop::account {

// In order, a sign-in for every sign-in link among `urls` on a link thread
// (at once, or once a place frees): it shows the settings window (where the
// outcome appears) and signs in with the link. Other URLs are ignored, and
// so is a link that runs or waits already. Links found while `threads` run
// and wait all they can are dropped, said in one line on standard error.
// Returns at once.
void open_urls(App& app, const std::vector<std::string>& urls, LinkThreads& threads);

// Listens for deep links, hands over those that opened the application, then
// starts the sync thread and the event-stream thread.
void start(App& app, DeepLinks& links, const StartThread& start_thread = start_detached);

}  // namespace tovlane::desktop::account
