// The journal as the station core keeps it: sorted, pruned and cleared; asked about before
// unsaved rows would be lost; every row in a recovery file that a killed station leaves and the
// next start offers back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "station/os.h"
#include "station/recovery.h"
#include "station/station.h"
#include "tests/run/stored_results.h"
#include "tests/station/fake_view.h"
#include "tests/support/station_names.h"
#include "tests/support/temp_dir.h"

namespace motorlab {
namespace {

using testing::FakeView;
using testing::station;

const std::string reference =
    testing::with_separator(std::string(testing::stored_run("motorlab-8").response), ',');

using Station = testing::FakeStation;

std::vector<std::string> factors(const StationCore& core) {
  std::vector<std::string> f;
  for (const JournalRow& r : core.journal())
    f.push_back(r.factor);
  return f;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(os::utf8_of(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// Runs that fail at once: the journal's rows without seven cycles each.
void add_rows(StationCore& core, std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts)
    core.start(t);
}

// --- The table ---------------------------------------------------------------------------------

TEST(JournalTable, SortsByXTogglesAndDeletesTheChosenRows) {
  Station s;
  add_rows(s.core, {"1,5", "abc", "-2", "1,25"});
  s.core.sort_journal_by_factor();
  EXPECT_EQ(factors(s.core), (std::vector<std::string>{"-2", "1,25", "1,5", "abc"}));
  s.core.sort_journal_by_factor();  // sorted already: the largest first
  EXPECT_EQ(factors(s.core), (std::vector<std::string>{"1,5", "1,25", "-2", "abc"}));

  const std::size_t chosen[] = {3, 0, 7};  // 7 is no row
  s.core.delete_journal_rows(chosen);
  EXPECT_EQ(factors(s.core), (std::vector<std::string>{"1,25", "-2"}));
  EXPECT_TRUE(s.view.questions.empty());
  s.core.delete_journal_rows({});
  EXPECT_EQ(s.core.journal().size(), 2u);
}

// Очистить asks first while rows are unsaved: saving them, dropping them or keeping the journal.
TEST(JournalTable, ClearAsksWhileRowsAreUnsaved) {
  Station s;
  add_rows(s.core, {"1", "2"});
  s.view.replies = {keep_rows, drop_rows};
  s.core.clear_journal();
  EXPECT_EQ(s.core.journal().size(), 2u);
  s.core.clear_journal();
  EXPECT_TRUE(s.core.journal().empty());
  ASSERT_EQ(s.view.questions.size(), 2u);
  EXPECT_EQ(s.view.questions[0].answers,
            (std::vector<std::string>{"Сохранить", "Не сохранять", "Отмена"}));
  EXPECT_NE(s.view.questions[0].text.find("очищен"), std::string::npos);

  add_rows(s.core, {"3"});
  s.view.replies = {save_rows};
  s.view.answers = {"/lab/j.csv"};
  s.core.clear_journal();
  EXPECT_EQ(s.written.size(), 1u);
  EXPECT_TRUE(s.core.journal().empty());
  add_rows(s.core, {"4"});
  s.view.answers = {"/lab/j.csv"};
  s.core.save_journal();
  s.core.clear_journal();  // all saved: no question
  EXPECT_TRUE(s.core.journal().empty());
  EXPECT_EQ(s.view.questions.size(), 3u);
}

// --- Closing -----------------------------------------------------------------------------------

// With unsaved rows a close asks; it closes once they are saved or dropped, and not when the
// user cancels, cancels the file dialog or the save fails. Without unsaved rows it asks nothing.
TEST(JournalClose, AsksWithUnsavedRows) {
  struct Case {
    const char* what;
    std::vector<std::size_t> replies;
    std::vector<std::string> files;
    bool writer_fails;
    bool closes;
    std::size_t written;
  };
  const Case cases[] = {
      {"saved", {save_rows}, {"/lab/j.csv"}, false, true, 1},
      {"dialog cancelled", {save_rows}, {""}, false, false, 0},
      {"save failed", {save_rows}, {"/lab/j.csv"}, true, false, 0},
      {"dropped", {drop_rows}, {}, false, true, 0},
      {"cancelled", {keep_rows}, {}, false, false, 0},
      {"box closed", {}, {}, false, false, 0},
  };
  for (const Case& c : cases) {
    Station s;
    EXPECT_TRUE(s.core.may_close()) << c.what;  // nothing run, nothing asked
    EXPECT_TRUE(s.view.questions.empty());
    add_rows(s.core, {"1"});
    s.view.replies = {c.replies.begin(), c.replies.end()};
    s.view.answers = {c.files.begin(), c.files.end()};
    s.writer_fails = c.writer_fails;
    EXPECT_EQ(s.core.may_close(), c.closes) << c.what;
    ASSERT_EQ(s.view.questions.size(), 1u) << c.what;
    EXPECT_NE(s.view.questions[0].text.find("Окно закрывается"), std::string::npos);
    EXPECT_EQ(s.view.questions[0].cancel, keep_rows);
    EXPECT_EQ(s.written.size(), c.written) << c.what;
  }
  Station saved;
  add_rows(saved.core, {"1"});
  saved.view.answers = {"/lab/j.csv"};
  saved.core.save_journal();
  EXPECT_TRUE(saved.core.may_close());
  EXPECT_TRUE(saved.view.questions.empty());
}

// --- The recovery file -------------------------------------------------------------------------

// Each row is in the file as soon as it is added; a save or a close that drops them removes it,
// and the next row writes it again.
TEST(JournalRecovery, EveryRowIsKeptUntilSavedOrDropped) {
  const testing::TempDir temp;
  const std::filesystem::path folder = temp.dir() / "data" / "motorlab";  // made when needed
  Station s;
  s.core.keep_journal_for_recovery(folder);
  EXPECT_TRUE(s.view.questions.empty());
  EXPECT_FALSE(std::filesystem::exists(s.core.recovery_file()));
  add_rows(s.core, {"1"});
  EXPECT_EQ(read_recovery(read_file(s.core.recovery_file()), station("motorlab-8"), {','}).rows,
            s.core.journal());
  add_rows(s.core, {"abc"});
  EXPECT_EQ(read_recovery(read_file(s.core.recovery_file()), station("motorlab-8"), {','}).rows,
            s.core.journal());
  EXPECT_EQ(s.core.recovery_file().filename(),
            "motorlab-8." + std::to_string(os::process_id()) + ".journal");

  s.view.answers = {"/lab/j.csv"};
  s.core.save_journal();
  EXPECT_FALSE(std::filesystem::exists(s.core.recovery_file()));
  add_rows(s.core, {"2"});
  EXPECT_EQ(read_recovery(read_file(s.core.recovery_file()), station("motorlab-8"), {','}).rows,
            s.core.journal());
  s.core.delete_journal_rows(std::vector<std::size_t>{0, 1, 2});  // nothing left to lose
  EXPECT_FALSE(std::filesystem::exists(s.core.recovery_file()));
  add_rows(s.core, {"3"});
  s.view.replies = {drop_rows};
  EXPECT_TRUE(s.core.may_close());
  EXPECT_TRUE(names_in(folder).empty());
}

// A folder the rows cannot be written to is said once, and the station goes on.
TEST(JournalRecovery, AFolderThatCannotBeWrittenIsSaidOnce) {
  const testing::TempDir temp;
  std::ofstream(temp.dir() / "file") << "x";
  Station s;
  s.core.keep_journal_for_recovery(temp.dir() / "file" / "motorlab");
  add_rows(s.core, {"abc", "xyz"});
  ASSERT_EQ(s.view.errors.size(), 3u);  // the two runs' and one about the recovery file
  EXPECT_TRUE(
      s.view.errors[0].message.starts_with("Журнал не удаётся сохранять для восстановления: "))
      << s.view.errors[0].message;
  EXPECT_EQ(s.core.journal().size(), 2u);
}

// A file left by a station that did not close (here: its process is another's and gone) is
// offered back, restored before this session's rows, and then kept as this station's own.
// Declined, it goes; a file of another station stays.
TEST(JournalRecovery, LeftRowsAreOfferedBackOnce) {
  const testing::TempDir temp;
  const Variant& v = station("motorlab-8");
  const std::vector<JournalRow> left{{"10:00:00", "0,03", "0,4", "", true},
                                     {"10:00:30", "x", "", "'x' is not ...", false}};
  const auto leave = [&](const std::string& name) {
    std::ofstream(temp.dir() / name, std::ios::binary) << recovery_text(v, left, {','});
  };
  // A process id no process has: larger than any system gives.
  leave("motorlab-8.2147483646.journal");
  leave("motorlab-3.2147483646.journal");
  {
    Station s;
    add_rows(s.core, {"1"});
    s.view.replies = {restore_rows};
    s.core.keep_journal_for_recovery(temp.dir());
    ASSERT_EQ(s.view.questions.size(), 1u);
    EXPECT_EQ(s.view.questions[0].answers,
              (std::vector<std::string>{"Восстановить", "Не восстанавливать"}));
    EXPECT_NE(s.view.questions[0].text.find("строк: 2, опыты с 10:00:00 по 10:00:30"),
              std::string::npos)
        << s.view.questions[0].text;
    EXPECT_EQ(factors(s.core), (std::vector<std::string>{"0,03", "x", "1"}));
    EXPECT_TRUE(s.core.journal_unsaved());
    EXPECT_EQ(names_in(temp.dir()),
              (std::vector<std::string>{"motorlab-3.2147483646.journal",
                                        os::utf8_of(s.core.recovery_file().filename())}));
    EXPECT_EQ(read_recovery(read_file(s.core.recovery_file()), v, {','}).rows, s.core.journal());
    s.view.replies = {drop_rows};
    EXPECT_TRUE(s.core.may_close());
  }
  leave("motorlab-8.2147483646.journal");
  Station declined;
  declined.view.replies = {forget_rows};
  declined.core.keep_journal_for_recovery(temp.dir());
  EXPECT_TRUE(declined.core.journal().empty());
  EXPECT_EQ(names_in(temp.dir()), (std::vector<std::string>{"motorlab-3.2147483646.journal"}));
}

// A damaged file or one of another version crashes nothing: the user is told what happened, the
// rows read before the fault are offered, and the file is kept under a name no start takes.
TEST(JournalRecovery, ADamagedFileIsSaidKeptAndItsReadableRowsOffered) {
  const testing::TempDir temp;
  const Variant& v = station("motorlab-8");
  const std::string whole = recovery_text(
      v, {{{"10:00:00", "0,03", "0,4", "", true}, {"10:00:01", "1", "", "m", true}}}, {','});
  std::ofstream(temp.dir() / "motorlab-8.2147483646.journal", std::ios::binary)
      << whole.substr(0, whole.rfind("row"));
  std::ofstream(temp.dir() / "motorlab-8.2147483645.journal", std::ios::binary)
      << "motorlab journal recovery 7\n";
  Station s;
  s.view.replies = {restore_rows};
  s.core.keep_journal_for_recovery(temp.dir());
  ASSERT_EQ(s.view.errors.size(), 2u);
  std::string said;
  for (const ErrorReport& e : s.view.errors)
    said += e.message + " / " + e.hint + "\n";
  EXPECT_NE(said.find("он оборван после 1-й строки журнала."), std::string::npos) << said;
  EXPECT_NE(said.find("Прочитанные строки (1) предложены к восстановлению."), std::string::npos);
  EXPECT_NE(said.find("он записан другой версией программы"), std::string::npos) << said;
  EXPECT_EQ(factors(s.core), (std::vector<std::string>{"0,03"}));
  std::size_t unreadable = 0;
  for (const std::string& name : names_in(temp.dir())) {
    if (name.ends_with(".journal.unreadable")) ++unreadable;
  }
  EXPECT_EQ(unreadable, 2u);
  s.view.replies = {drop_rows};
  EXPECT_TRUE(s.core.may_close());
  Station next;  // the kept files are offered no more
  next.core.keep_journal_for_recovery(temp.dir());
  EXPECT_TRUE(next.view.errors.empty());
  EXPECT_TRUE(next.view.questions.empty());
}

#ifndef _WIN32
// A station in a process of its own: it runs `texts`, tells the parent after each row and
// waits, so that the parent can kill it between two rows. Two at once write files of their own.
pid_t station_child(const std::filesystem::path& folder, std::vector<std::string> texts,
                    int& told) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    FakeView view;
    StationCore core(station("motorlab-8"), {','}, view);
    core.keep_journal_for_recovery(folder);
    for (const std::string& t : texts) {
      core.start(t);
      const char row = 'r';
      if (::write(pipe_ends[1], &row, 1) != 1) ::_exit(1);
    }
    for (;;)
      ::pause();
  }
  ::close(pipe_ends[1]);
  told = pipe_ends[0];
  return pid;
}

void wait_for_rows(int told, int count) {
  for (int i = 0; i < count; ++i) {
    char row = 0;
    ASSERT_EQ(::read(told, &row, 1), 1);
  }
}

// Two windows of one station, both killed with SIGKILL, the first after its first row while
// the second had two: the next start restores all three rows, each whole.
TEST(JournalRecovery, RowsOfStationsKilledBetweenTwoRowsAreRestored) {
  const testing::TempDir temp;
  int told_a = -1, told_b = -1;
  const pid_t a = station_child(temp.dir(), {"0,0368"}, told_a);
  ASSERT_GT(a, 0);
  wait_for_rows(told_a, 1);
  const pid_t b = station_child(temp.dir(), {"abc", "0,0368"}, told_b);
  ASSERT_GT(b, 0);
  wait_for_rows(told_b, 2);
  ::kill(a, SIGKILL);
  ::kill(b, SIGKILL);
  ::waitpid(a, nullptr, 0);
  ::waitpid(b, nullptr, 0);
  ::close(told_a);
  ::close(told_b);
  EXPECT_EQ(names_in(temp.dir()),
            (std::vector<std::string>{"motorlab-8." + std::to_string(a) + ".journal",
                                      "motorlab-8." + std::to_string(b) + ".journal"}));

  Station s;
  s.view.replies = {restore_rows};
  s.core.keep_journal_for_recovery(temp.dir());
  EXPECT_TRUE(s.view.errors.empty());
  ASSERT_EQ(s.core.journal().size(), 3u);
  EXPECT_EQ(factors(s.core), (std::vector<std::string>{"0,0368", "abc", "0,0368"}));
  EXPECT_EQ(s.core.journal()[0].response, reference);
  EXPECT_EQ(s.core.journal()[1].message, "'abc' is not a valid floating point value");
  EXPECT_EQ(s.core.journal()[2].response, reference);
  EXPECT_EQ(names_in(temp.dir()),
            (std::vector<std::string>{os::utf8_of(s.core.recovery_file().filename())}));
}
#endif

#ifndef _WIN32
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; "motorlab" in it.
TEST(JournalRecovery, TheDataFolderFollowsTheXdgRules) {
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const std::string saved = saved_data != nullptr ? saved_data : "";
  const std::string home = os::home_folder() == "/" ? "" : os::home_folder();
  const struct {
    const char* value;  // nullptr: unset
    std::string expected;
  } cases[] = {
      {"/lab/data/", "/lab/data/motorlab"},
      {"/lab/data", "/lab/data/motorlab"},
      {"relative/data", home + "/.local/share/motorlab"},
      {"", home + "/.local/share/motorlab"},
      {nullptr, home + "/.local/share/motorlab"},
  };
  for (const auto& c : cases) {
    if (c.value != nullptr) {
      ::setenv("XDG_DATA_HOME", c.value, 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(os::data_folder(), c.expected) << (c.value ? c.value : "unset");
  }
  if (saved_data != nullptr) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}
#endif

// --- Printing --------------------------------------------------------------------------------

TEST(Printing, HandsTheViewTheJournalAndSaysWhyItFailed) {
  Station s;
  add_rows(s.core, {"abc"});
  s.core.print();
  ASSERT_EQ(s.view.printed.size(), 1u);
  const PrintedReport& r = s.view.printed[0];
  EXPECT_TRUE(r.heading.starts_with("ДВС 8 (motorlab-8): журнал опытов, ")) << r.heading;
  EXPECT_EQ(r.titles, (std::array<std::string, 4>{"Время", "Диаметр тарелки вп. клапана, м",
                                                  "Масса свежего заряда, г", "Сообщение"}));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][1], "abc");
  EXPECT_EQ(r.rows[0][3], "'abc' is not a valid floating point value");
  s.view.printer_fails = true;
  s.core.print();
  ASSERT_EQ(s.view.errors.size(), 2u);
  EXPECT_EQ(s.view.errors[1].message, "Печать не удалась: the printer is off");
}

}  // namespace
}  // namespace motorlab
