// A sweep into a file: its rows in factor order as they are done, the mark of a sweep stopped by
// a signal, and --resume, which keeps the rows a stopped sweep left and runs the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "tests/apps/in_process.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#endif

namespace motorlab {
namespace {

using testing::motorlab;
using testing::Outcome;
using testing::read_file;

void write_file(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sweeps with a failed run (motorlab-5 stalls at the lowest boost) in both styles.
const std::vector<std::vector<std::string>> sweeps = {
    {"sweep", "motorlab-8", "0.03", "0.04", "5"},
    {"sweep", "motorlab-5", "0.001", "0.1", "4", "--decimal-comma", "--digits", "21"},
};

TEST(SweepOutput, TheFileHoldsWhatStdoutWould) {
  for (const auto& words : sweeps) {
    const testing::TempDir dir;
    const std::string file = dir.path("sweep.csv");
    const Outcome to_stdout = motorlab(words);
    std::vector<std::string> to_file = words;
    to_file.insert(to_file.end(), {"--output", file, "--jobs", "3"});
    const Outcome r = motorlab(to_file);
    EXPECT_EQ(r.status, to_stdout.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(file), to_stdout.out);
  }
}

// Whatever a stopped sweep left, cut anywhere (a kill in mid-write) or marked as interrupted,
// --resume makes the file of the uninterrupted sweep, byte for byte.
TEST(SweepOutput, ResumeFromAnyCutGivesTheUninterruptedFile) {
  for (const auto& words : sweeps) {
    const std::string whole = motorlab(words).out;
    const std::size_t heading_end = whole.find("\n0") + 1;  // before the first row's factor
    const std::size_t second_row_end = whole.find('\n', whole.find('\n', heading_end) + 1) + 1;
    const std::string marked = whole.substr(0, second_row_end) +
                               (words[1] == "motorlab-5" ? "# interrupted after 2 of 4\n"
                                                         : "# interrupted after 2 of 5\n");
    const struct {
      const char* what;
      std::string left;
    } cases[] = {
        {"nothing", ""},
        {"half a heading", whole.substr(0, heading_end / 2)},
        {"the heading", whole.substr(0, heading_end)},
        {"half a row", whole.substr(0, heading_end + 5)},
        {"two rows", whole.substr(0, second_row_end)},
        {"two rows and the mark", marked},
        {"all but the last line", whole.substr(0, whole.rfind('#'))},
        {"everything", whole},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(words[1] + ": " + c.what);
      const testing::TempDir dir;
      const std::string file = dir.path("sweep.csv");
      write_file(file, c.left);
      std::vector<std::string> resume = words;
      resume.insert(resume.end(), {"--output", file, "--resume"});
      const Outcome r = motorlab(resume);
      EXPECT_EQ(r.status, motorlab(words).status) << r.err;
      EXPECT_EQ(read_file(file), whole);
    }
  }
}

TEST(SweepOutput, ResumeRefusesAnotherSweepsFile) {
  const testing::TempDir dir;
  const std::string file = dir.path("sweep.csv");
  ASSERT_EQ(motorlab({"sweep", "motorlab-8", "0.03", "0.04", "3", "--output", file}).status,
            exit_ok);
  const std::string left = read_file(file);
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"sweep", "motorlab-9", "0.03", "0.04", "3"}, "is not a sweep of this station, grid"},
      {{"sweep", "motorlab-8", "0.03", "0.05", "3"}, "is not a sweep of this station, grid"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "4"}, "is not a sweep of this station, grid"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "3", "--decimal-comma"}, "is not a sweep of"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "3", "--digits", "5"}, "other significant digits"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--output", file, "--resume"});
    const Outcome r = motorlab(words);
    EXPECT_EQ(r.status, exit_usage) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(read_file(file), left);  // nothing changed
  }
}

TEST(SweepOutput, OnlyARegularFileTakesTheRows) {
  const testing::TempDir dir;
  const Outcome folder =
      motorlab({"sweep", "motorlab-8", "0.03", "0.04", "2", "--output", dir.path("")});
  EXPECT_EQ(folder.status, exit_run_failed);
  EXPECT_NE(folder.err.find("it is not a regular file"), std::string::npos) << folder.err;
  const Outcome alone = motorlab({"sweep", "motorlab-8", "0.03", "0.04", "2", "--resume"});
  EXPECT_EQ(alone.status, exit_usage);
  EXPECT_NE(alone.err.find("--resume goes on with the sweep of --output FILE"), std::string::npos);
  const std::string read_only = dir.path("read-only.csv");
  write_file(read_only, "kept");
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read);
  const Outcome refused =
      motorlab({"sweep", "motorlab-8", "0.03", "0.04", "2", "--output", read_only});
  EXPECT_EQ(refused.status, exit_run_failed);
  EXPECT_NE(refused.err.find("it is read-only"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(read_only), "kept");
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_all);  // to be removed
#ifndef _WIN32
  std::filesystem::create_symlink(dir.path("elsewhere.csv"), dir.path("link.csv"));
  const Outcome link =
      motorlab({"sweep", "motorlab-8", "0.03", "0.04", "2", "--output", dir.path("link.csv")});
  EXPECT_EQ(link.status, exit_run_failed);
  EXPECT_FALSE(std::filesystem::exists(dir.path("elsewhere.csv")));
#endif
}

// Which threads write to a stream: a sweep's workers each draw the progress line of the runs they
// finish.
class ThreadsWriting final : public std::streambuf {
 public:
  // Besides the calling one, which ends the progress line.
  std::size_t others() {
    const std::lock_guard lock(mutex_);
    return ids_.size() - ids_.count(std::this_thread::get_id());
  }

 protected:
  int_type overflow(int_type c) override {
    const std::lock_guard lock(mutex_);
    ids_.insert(std::this_thread::get_id());
    return c == traits_type::eof() ? traits_type::not_eof(c) : c;
  }

 private:
  std::mutex mutex_;
  std::set<std::thread::id> ids_;
};

TEST(Sweep, RunsOnAsManyThreadsAsAsked) {
  for (const auto& [jobs, most] : {std::pair{"1", 1u}, std::pair{"3", 3u}}) {
    ThreadsWriting threads;
    std::ostream progress(&threads);
    std::ostringstream out;
    const std::vector<std::string_view> args = {"sweep", "motorlab-8", "0.03", "0.04",
                                                "12",    "--jobs",     jobs};
    ASSERT_EQ(run_command_line(args, out, progress, true), exit_ok);
    EXPECT_LE(threads.others(), most) << "--jobs " << jobs;
    if (most > 1) {
      EXPECT_GT(threads.others(), 1u) << "--jobs " << jobs;
    }
  }
}

#ifndef _WIN32
// The program itself, stopped by SIGINT or SIGTERM once some rows are out: the signal ends it,
// the file holds whole rows and the mark, and --resume completes it.
TEST(SweepOutput, ASignalLeavesWholeRowsAndTheMark) {
  const std::vector<std::string> words = {"sweep", "motorlab-8", "0.02", "0.05",
                                          "150",   "--jobs",     "1"};
  const std::string whole = motorlab(words).out;
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const testing::TempDir dir;
    const std::string file = dir.path("sweep.csv");
    std::vector<std::string> to_file = words;
    to_file.insert(to_file.end(), {"--output", file});
    const pid_t child = testing::start_runner(MOTORLAB_RUNNER_PATH, to_file);
    ASSERT_GE(child, 0);
    // Until three rows are out (the heading has four lines), then the signal.
    for (int waited = 0; waited < 3000; ++waited) {
      const std::string now = read_file(file);
      if (std::count(now.begin(), now.end(), '\n') >= 7) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;  // it finished before the signal if not
    EXPECT_EQ(WTERMSIG(status), signal);

    const std::string left = read_file(file);
    const std::size_t mark = left.rfind("# interrupted after ");
    ASSERT_NE(mark, std::string::npos) << left;
    EXPECT_EQ(left.substr(0, mark), whole.substr(0, mark));  // whole rows of the first factors
    const int rows = static_cast<int>(std::count(left.begin(), left.begin() + mark, '\n')) - 4;
    EXPECT_EQ(left.substr(mark), "# interrupted after " + std::to_string(rows) + " of 150\n");

    std::vector<std::string> resume = words;
    resume.insert(resume.end(), {"--output", file, "--resume", "--jobs", "4"});
    EXPECT_EQ(motorlab(resume).status, exit_ok);
    EXPECT_EQ(read_file(file), whole);
  }
}
#endif

}  // namespace
}  // namespace motorlab
