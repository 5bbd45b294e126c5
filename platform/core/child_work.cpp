#include "platform/core/child_work.h"

#include <algorithm>
#include <map>
#include <thread>

#if !defined(__EMSCRIPTEN__) && defined(__unix__)
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#define QF_HAS_FORK 1
#endif

namespace engine {

#ifdef QF_HAS_FORK
namespace {

struct Child {
  int index;
  int read_end;
  std::string text;
};

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

/// Reads what an ended child wrote (a few hundred bytes, kept by the pipe).
void finish(int status, Child& child) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(child.read_end, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    child.text.append(buffer, static_cast<size_t>(n));
  }
  ::close(child.read_end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) child.text.clear();
}

}  // namespace
#endif

int usable_cores() {
#ifdef QF_HAS_FORK
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<std::string> run_in_children(int count, int jobs,
                                         const std::function<std::string(int)>& work,
                                         const std::function<std::string(int)>& lost) {
  std::vector<std::string> out(static_cast<size_t>(std::max(count, 0)));
#ifdef QF_HAS_FORK
  if (jobs > 1) {
    std::fflush(nullptr);  // what the parent has buffered is not written twice
    std::map<pid_t, Child> running;
    int next = 0;
    while (next < count || !running.empty()) {
      while (next < count && static_cast<int>(running.size()) < jobs) {
        int fds[2];
        if (::pipe(fds) != 0) break;
        const pid_t pid = ::fork();
        if (pid < 0) {
          ::close(fds[0]);
          ::close(fds[1]);
          break;
        }
        if (pid == 0) {
          ::close(fds[0]);
          const bool sent = write_all(fds[1], work(next));
          std::fflush(nullptr);
          ::_exit(sent ? 0 : 1);
        }
        ::close(fds[1]);
        running.emplace(pid, Child{next, fds[0], {}});
        ++next;
      }
      if (running.empty()) {  // no child could be made: the rest runs here
        for (; next < count; ++next) out[static_cast<size_t>(next)] = work(next);
        break;
      }
      // Children write little and only at their end: the pipe holds it until the child is
      // reaped, whichever ends first.
      int status = 0;
      pid_t ended = ::waitpid(-1, &status, 0);
      if (ended < 0 && errno == EINTR) continue;
      auto it = running.find(ended);
      if (it == running.end()) {
        if (ended < 0) break;  // no child left to wait for
        continue;              // not one of ours
      }
      finish(status, it->second);
      const int index = it->second.index;
      out[static_cast<size_t>(index)] = it->second.text.empty() ? lost(index) : it->second.text;
      running.erase(it);
    }
    return out;
  }
#endif
  (void)jobs;
  (void)lost;
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = work(i);
  return out;
}

}  // namespace engine
