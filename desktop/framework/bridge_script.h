#pragma once
// The page side of the bridge, injected into our own pages before any page
// script runs, and the function body through which the host delivers events.
namespace tovlane::desktop {

// Defines window.__TOVLANE__ = { invoke, listen, emit }.
extern const char* const kBridgeScript;

// Runs with the arguments `name` and `payload` (JSON text): events travel as
// arguments, never as script text.
extern const char* const kDeliverEventBody;

// The name of the script message channel.
inline constexpr const char* kBridgeChannel = "tovlane";

}  // namespace tovlane::desktop
