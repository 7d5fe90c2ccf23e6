// The one writer of every output: a file is replaced whole through a temporary file and a
// rename, or left as it was; what is no file of the user's to replace is refused with the
// reason; nothing is left beside it, not after an error, a signal or a killed writer.
#include "station/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "station/os.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace motorlab {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in the test's directory, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(os::utf8_of(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// The message write_whole_file gives, or "" when it wrote.
std::string write_error(const std::string& name, std::string_view bytes) {
  try {
    write_whole_file(name, bytes);
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

// The old file is replaced, not written over: a hard link to it keeps the old content, and so
// does a failed write.
TEST(OutputFile, ReplacesTheFileAndLeavesAHardLinkToTheOldOne) {
  const testing::TempDir temp;
  const fs::path file = temp.dir() / "out.csv", old_link = temp.dir() / "old.csv";
  put_file(file, "old");
  std::error_code ec;
  fs::create_hard_link(file, old_link, ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  EXPECT_EQ(write_error(temp.path("out.csv"), "new"), "");
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(read_file(old_link), "old");

  {
    OutputFile unfinished;  // never committed: the old file stays, nothing beside it
    ASSERT_TRUE(unfinished.open(temp.path("out.csv"))) << unfinished.error();
    unfinished.stream() << "half";
    EXPECT_EQ(names_in(temp.dir()).size(), 3u);  // out.csv, old.csv and the temporary file
  }
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(names_in(temp.dir()), (std::vector<std::string>{"old.csv", "out.csv"}));
}

// What is no file to replace is refused with the reason, and left as it is.
TEST(OutputFile, RefusesWhatIsNoFileToReplace) {
  const testing::TempDir temp;
  fs::create_directory(temp.dir() / "folder");
  put_file(temp.dir() / "read-only.csv", "kept");
  fs::permissions(temp.dir() / "read-only.csv",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    std::string name, reason;
  };
  std::vector<Case> cases = {
      {temp.path("folder"), "it is a directory"},
      {temp.path("read-only.csv"), "it is read-only"},
      {temp.path("no-folder/out.csv"), "No such file or directory"},
  };
#ifdef _WIN32
  cases.push_back({"NUL", "it is a device, not a file"});
#else
  fs::create_symlink("/dev/full", temp.dir() / "full.png");
  fs::create_symlink("folder", temp.dir() / "to-folder");
  ASSERT_EQ(::mkfifo((temp.dir() / "fifo").c_str(), 0600), 0);
  cases.insert(cases.end(), {
                                {"/dev/null", "it is a device, not a file"},
                                {"/dev/full", "it is a device, not a file"},
                                {temp.path("full.png"), "it is a device, not a file"},
                                {temp.path("to-folder"), "it is a directory"},
                                {temp.path("fifo"), "it is a named pipe, not a file"},
                            });
  // The superuser may write any file, but one its owner made read-only is still refused.
  if (::geteuid() != 0) cases[1].reason = "Permission denied";
#endif
  const std::vector<std::string> before = names_in(temp.dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_error(c.name, "new"), c.reason);
  }
  EXPECT_EQ(names_in(temp.dir()), before);
  EXPECT_EQ(read_file(temp.dir() / "read-only.csv"), "kept");
#ifndef _WIN32
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp.dir() / "full.png")));
#endif
}

#ifndef _WIN32

unsigned mode_of(const fs::path& path) {
  struct stat s {};
  EXPECT_EQ(::stat(path.c_str(), &s), 0);
  return s.st_mode & 07777;
}

// A file that exists keeps its mode (and, saved by the superuser, its owner and group); a new
// one has the user's default (the umask's).
TEST(OutputFile, KeepsTheModeOfTheFileItReplaces) {
  const testing::TempDir temp;
  const fs::path kept = temp.dir() / "kept.csv";
  put_file(kept, "old");
  ::chmod(kept.c_str(), 0640);
  constexpr uid_t user = 65534;
  const bool superuser = ::geteuid() == 0 && ::chown(kept.c_str(), user, user) == 0;
  ASSERT_EQ(write_error(temp.path("kept.csv"), "new"), "");
  EXPECT_EQ(read_file(kept), "new");
  EXPECT_EQ(mode_of(kept), 0640u);
  struct stat s {};
  ASSERT_EQ(::stat(kept.c_str(), &s), 0);
  if (superuser) {
    EXPECT_EQ(s.st_uid, user);
    EXPECT_EQ(s.st_gid, user);
  } else {
    std::cout << "not the superuser: a user's file keeps its owner untried\n";
  }

  const mode_t before = ::umask(027);
  const std::string made = write_error(temp.path("new.csv"), "new");
  ::umask(before);
  ASSERT_EQ(made, "");
  EXPECT_EQ(mode_of(temp.dir() / "new.csv"), 0640u);
}

// A link is followed once and its target replaced, so that it stays a link; a link to a file
// not yet made makes the file.
TEST(OutputFile, ReplacesTheTargetOfALink) {
  const testing::TempDir temp;
  fs::create_directory(temp.dir() / "data");
  put_file(temp.dir() / "data/a.csv", "old");
  fs::create_symlink("data/a.csv", temp.dir() / "a-link.csv");
  fs::create_symlink(temp.dir() / "data/b.csv", temp.dir() / "b-link.csv");  // dangling
  fs::create_symlink("a-link.csv", temp.dir() / "link-to-link.csv");
  for (const char* link : {"a-link.csv", "b-link.csv", "link-to-link.csv"}) {
    SCOPED_TRACE(link);
    ASSERT_EQ(write_error(temp.path(link), link), "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp.dir() / link)));
    EXPECT_EQ(read_file(temp.dir() / link), link);
  }
  EXPECT_EQ(names_in(temp.dir() / "data"), (std::vector<std::string>{"a.csv", "b.csv"}));
}

// A write that fails half way (here the file size limit, as a full disk would) leaves the file
// the link leads to whole, says why, and leaves nothing beside it.
TEST(OutputFile, AFailedWriteThroughALinkLeavesTheTargetWhole) {
  const testing::TempDir temp;
  const std::string old(300000, 'o');
  put_file(temp.dir() / "target.csv", old);
  fs::create_symlink("target.csv", temp.dir() / "link.csv");
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{64 * 1024, limit.rlim_max};
  const auto ignored = ::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the end of the program
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = write_error(temp.path("link.csv"), std::string(614400, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, ignored);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(read_file(temp.dir() / "target.csv"), old);
  EXPECT_EQ(names_in(temp.dir()), (std::vector<std::string>{"link.csv", "target.csv"}));
}

// A link planted in a shared sticky folder (as /tmp) by someone who owns neither it nor the
// folder is not followed: it could lead the superuser to overwrite any file. Ours is.
TEST(OutputFile, RefusesALinkAStrangerPlantedInASharedFolder) {
  const testing::TempDir temp;
  const fs::path shared = temp.dir() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  put_file(temp.dir() / "precious", "precious");
  fs::create_symlink(temp.dir() / "precious", shared / "planted.png");
  fs::create_symlink(temp.dir() / "precious", shared / "ours.png");
  constexpr uid_t stranger = 65534;
  if (::geteuid() == stranger || ::lchown((shared / "planted.png").c_str(), stranger, -1) != 0) {
    GTEST_SKIP() << "the link cannot be given to another user here (not the superuser)";
  }
  EXPECT_EQ(write_error(os::utf8_of(shared / "planted.png"), "overwritten"),
            "it is a symbolic link that another user made in a shared folder");
  EXPECT_EQ(read_file(temp.dir() / "precious"), "precious");
  EXPECT_EQ(write_error(os::utf8_of(shared / "ours.png"), "ours"), "");
  EXPECT_EQ(read_file(temp.dir() / "precious"), "ours");
}

// A process id that no longer runs: a child that has exited and been waited for.
int gone_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A killed writer's temporary file is removed by the next write of the same name; one that is
// not ours by its name, or whose process still runs and writes, is left.
TEST(OutputFile, TheNextWriteRemovesWhatAKilledWriterLeft) {
  const testing::TempDir temp;
  const std::string gone = std::to_string(gone_process());
  const std::string running = std::to_string(::getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"out.csv.part-" + gone + "-0", true},      {"out.csv.part-" + gone + "-12", true},
      {"out.csv.part-" + running + "-0", false},  {"out.csv.part-" + gone, false},
      {"out.csv.part-" + gone + "-x", false},     {"other.csv.part-" + gone + "-0", false},
      {"out.csv.part-" + gone + "-0.bak", false},
  };
  for (const auto& c : cases)
    put_file(temp.dir() / c.name, "left");
  // A process id is reused: a file a day old is no running writer's either.
  const fs::path old_one = temp.dir() / ("out.csv.part-" + running + "-1");
  put_file(old_one, "left");
  fs::last_write_time(old_one, fs::file_time_type::clock::now() - std::chrono::hours(25));

  ASSERT_EQ(write_error(temp.path("out.csv"), "new"), "");
  EXPECT_FALSE(fs::exists(old_one));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(temp.dir() / c.name), !c.removed);
  }
}

// SIGINT, SIGTERM and SIGHUP while a file is being written remove its temporary file and end
// the program as the signal does; SIGKILL leaves it, for the next write to remove. The old file
// stays as it was either way.
TEST(OutputFile, ASignalRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    if (now.sa_handler == SIG_IGN) {
      std::cout << "signal " << signal << " is ignored here (nohup?): not tried\n";
      continue;
    }
    const testing::TempDir temp;
    put_file(temp.dir() / "out.csv", "old");
    const pid_t child = ::fork();
    if (child == 0) {
      OutputFile file;
      if (!file.open(temp.path("out.csv"))) ::_exit(3);
      file.stream() << std::string(100000, 'n') << std::flush;
      ::raise(signal);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(read_file(temp.dir() / "out.csv"), "old");
    EXPECT_EQ(names_in(temp.dir()).size(), signal == SIGKILL ? 2u : 1u);
    ASSERT_EQ(write_error(temp.path("out.csv"), "new"), "");
    EXPECT_EQ(names_in(temp.dir()), std::vector<std::string>{"out.csv"});
  }
}

#endif

// Outputs that lead to one file, whatever their names say.
TEST(OutputFile, OutputsThatLeadToOneFile) {
  const testing::TempDir temp;
  fs::create_directory(temp.dir() / "sub");
  put_file(temp.dir() / "made.csv", "");
  const std::string d = temp.path("");
  struct Case {
    std::string a, b;
    bool same;
  };
  std::vector<Case> cases = {
      {d + "a.csv", d + "a.csv", true},
      {d + "a.csv", d + "./sub/../a.csv", true},
      {d + "a.csv", d + "b.csv", false},
      {d + "sub/a.csv", d + "a.csv", false},
      {"relative.csv", os::utf8_of(fs::current_path() / "relative.csv"), true},
  };
  std::error_code ec;
  fs::create_hard_link(temp.dir() / "made.csv", temp.dir() / "hard.csv", ec);
  if (!ec) cases.push_back({d + "made.csv", d + "hard.csv", true});
#ifndef _WIN32
  fs::create_symlink("a.csv", temp.dir() / "dangling.csv");  // a.csv is not made yet
  fs::create_symlink("sub", temp.dir() / "sub-link");
  fs::create_directories(temp.dir() / "other/deep");
  fs::create_symlink("../other/deep", temp.dir() / "sub/far-link");  // its ".." is other, not sub
  fs::create_symlink("made.csv", temp.dir() / "made-link.csv");
  cases.insert(cases.end(), {
                                {d + "a.csv", d + "dangling.csv", true},
                                {d + "sub/x.csv", d + "sub-link/x.csv", true},
                                {d + "other/a.csv", d + "sub/far-link/../a.csv", true},
                                {d + "sub/a.csv", d + "sub/far-link/../a.csv", false},
                                {d + "made.csv", d + "made-link.csv", true},
                                {d + "b.csv", d + "dangling.csv", false},
                            });
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " " + c.b);
    EXPECT_EQ(same_output(c.a, c.b), c.same);
    EXPECT_EQ(same_output(c.b, c.a), c.same);
  }
}

}  // namespace
}  // namespace motorlab
