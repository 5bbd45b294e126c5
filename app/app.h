#pragma once
#include <functional>

namespace KestrelQuiverfall {

class RunReporter;

/// The program: parses the command line, builds the engine with its backends, runs frames.
int run_app(int argc, char** argv);
/// The same with `after_frame` called after every frame, for a test or a benchmark that follows
/// a session from the inside (which run a frame belongs to, what it cost).
int run_app_watched(int argc, char** argv, std::function<void(const RunReporter&)> after_frame);

}  // namespace KestrelQuiverfall
