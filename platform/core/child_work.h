#pragma once
// Independent pieces of work spread over child processes. The game keeps its singletons in
// one process, so work that builds a whole game (a validation run of each map) cannot share a
// process between threads; a child process each can.
#include <functional>
#include <string>
#include <vector>

namespace engine {

/// Runs `work(i)` for every i in [0, count), at most `jobs` at a time, each in a child process
/// of its own that hands back the text `work` returns. Where child processes cannot be had
/// (the browser), or with `jobs` 1, the work runs here one piece after another. A child that
/// dies without an answer gives the text `lost` names.
/// The cores this process may run on (a CI runner pinned to two has two, whatever the machine
/// holds); at least 1.
int usable_cores();

std::vector<std::string> run_in_children(int count, int jobs,
                                         const std::function<std::string(int)>& work,
                                         const std::function<std::string(int)>& lost);

}  // namespace engine
