#pragma once
// The one review sequence, shared by the ad facade and the standalone review component: ask
// the platform for the review flow, launch it, log how it went. The game goes on either way.
#include "platform/core/engine.h"
#include "platform/core/sequence.h"

#include <string>

/// Runs on a component's timed-sequence slot; no review service means nothing happens.
/// `subsystem` starts each log line ("ads:", "review:").
engine::Sequence IE_Review(engine::Engine& engine, std::string subsystem);
