#pragma once

namespace KestrelQuiverfall {

/// The program: parses the command line, builds the engine with its backends, runs frames.
int run_app(int argc, char** argv);

}  // namespace KestrelQuiverfall
