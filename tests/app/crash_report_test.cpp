// A crash leaves a report: the fault hook (QF_FAULT_AT_FRAME) fails a real session with a
// SIGSEGV, an abort or an uncaught exception; the process still dies of that signal, its report
// in the data folder says what happened and where, the next start announces it once, and no more
// than five reports are kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

// Matches on the start of the file name only: rfind with position 0 can succeed nowhere but at the
// first character. The directory must exist, since the iterator throws otherwise.
std::vector<fs::path> files_starting(const std::string& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  // Directory order is unspecified; sorting by path puts names that carry a timestamp oldest
  // first, which the front() and back() checks below rely on.
  std::sort(found.begin(), found.end());
  return found;
}

// The fault is requested through this process's own environment, which the child inherits. Both
// variables are removed again before returning, so the plain starts that follow a crash run
// without the hook.
ProgramRun crashing_session(const std::string& data, const char* kind) {
  setenv("QF_FAULT_AT_FRAME", "400", 1);
  setenv("QF_FAULT_KIND", kind, 1);
  const ProgramRun run =
      run_program({"--headless", "--autoplay", "--runs", "5", "--seed", "7", "--data-dir", data},
                  std::chrono::minutes(2));
  unsetenv("QF_FAULT_AT_FRAME");
  unsetenv("QF_FAULT_KIND");
  return run;
}

TEST(CrashReport, AFaultLeavesAReportThatTheNextStartAnnouncesOnce) {
  // An uncaught exception ends in std::terminate, which aborts, so "abort" and "throw" die of the
  // same signal and only the "what" line tells them apart.
  struct Case {
    const char* kind;
    int signal;
    const char* what;
  } cases[] = {
      {"segv", SIGSEGV, "what: signal 11 SIGSEGV"},
      {"abort", SIGABRT, "what: signal 6 SIGABRT"},
      {"throw", SIGABRT, "what: uncaught exception: the fault hook's exception at frame 400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A new folder for each kind, so that exactly one report and one session recording can be
    // expected in it.
    TempDir dir;
    const std::string data = dir.str("data");
    const ProgramRun crashed = crashing_session(data, c.kind);
    ASSERT_EQ(crashed.signal, c.signal) << "exit " << crashed.exit_code << ": " << crashed.err;

    const std::vector<fs::path> reports = files_starting(data, "crash-");
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = read_file(reports[0]);
    EXPECT_EQ(report.rfind("Quiverfall crash report\n", 0), 0u) << report;
    EXPECT_NE(report.find(c.what), std::string::npos) << report;
    EXPECT_NE(report.find("\nversion: "), std::string::npos) << report;
    EXPECT_NE(report.find("\nseed: 7\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nmap: 0\n"), std::string::npos) << report;
    // Frame 400 at 60 frames a second is 400 / 60 = 6.667 s.
    EXPECT_NE(report.find("\ngame time: 6.667 s, frame 400\n"), std::string::npos) << report;
    const std::vector<fs::path> sessions = files_starting(data, "session-");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(
        report.find("\nrecording: " + fs::absolute(sessions[0]).lexically_normal().string() + "\n"),
        std::string::npos)
        << report;
    // A backtrace of several frames, named where the program exports its symbols.
    const size_t trace = report.find("backtrace:\n");
    const size_t log = report.find("last log lines:\n");
    ASSERT_NE(trace, std::string::npos);
    ASSERT_NE(log, std::string::npos);
    // Needs the backtrace to come before the log lines: in the other order the unsigned length
    // would wrap and the cut would run to the end of the report.
    const std::string frames = report.substr(trace, log - trace);
    // The "backtrace:" heading is one of the counted line ends, so 4 means at least three lines
    // below it.
    EXPECT_GE(std::count(frames.begin(), frames.end(), '\n'), 4) << frames;
    EXPECT_NE(frames.find("quiverfall"), std::string::npos) << frames;
    // The log lines the session printed before it died.
    EXPECT_NE(report.find("\n  ads: local network started"), std::string::npos) << report;

    const ProgramRun next = run_program({"--headless", "--frames", "2", "--data-dir", data});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_NE(next.err.find("the last session ended unexpectedly; its report is " +
                            fs::absolute(reports[0]).lexically_normal().string()),
              std::string::npos)
        << next.err;
    const ProgramRun after = run_program({"--headless", "--frames", "2", "--data-dir", data});
    EXPECT_EQ(after.err.find("ended unexpectedly"), std::string::npos) << "announced once only";
    EXPECT_TRUE(fs::exists(reports[0])) << "the report stays for the player to hand over";
  }
}

TEST(CrashReport, AtMostFiveReportsAreKeptTheNewestOnes) {
  TempDir dir;
  const std::string data = dir.str("data");
  fs::create_directories(data);
  // Six old reports and the one from the crash make seven; keeping five drops those numbered 0 and
  // 1, which leaves number 2 in front.
  for (int i = 0; i < 6; ++i)
    write_file(fs::path(data) / ("crash-2001010" + std::to_string(i) + "-120000.txt"), "old\n");
  ASSERT_EQ(crashing_session(data, "segv").signal, SIGSEGV);
  const std::vector<fs::path> reports = files_starting(data, "crash-");
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_NE(read_file(reports.back()).find("SIGSEGV"), std::string::npos) << "the new one kept";
  EXPECT_EQ(reports.front().filename(), "crash-20010102-120000.txt") << "the oldest went first";
}

}  // namespace
