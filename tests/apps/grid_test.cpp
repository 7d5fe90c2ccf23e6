// `motorlab grid`: its rows are the runs of each point's experiment, bit for bit, in grid order,
// a point whose run fails says why, the map shows every contour level and failed point, and a
// signal leaves whole rows and a mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "apps/runner/runner_csv.h"
#include "apps/runner/runner_pictures.h"
#include "model/func.h"
#include "run/run_driver.h"
#include "station/chart_map.h"
#include "tests/apps/in_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#endif

namespace motorlab {
namespace {

using testing::lines_of;
using testing::motorlab;
using testing::Outcome;
using testing::read_file;

// Four loads by three intake valves; the engine stalls at the highest load.
const std::vector<std::string> stalling_grid = {"grid",       "motorlab-8", "--x",   "load_torque",
                                                "10",         "25",         "4",     "--y",
                                                "d_valve_in", "0.02",       "0.045", "3"};

std::vector<std::string> with(std::vector<std::string> words,
                              std::initializer_list<std::string> more) {
  words.insert(words.end(), more);
  return words;
}

TEST(Grid, EachRowIsItsPointsRunBitForBitInGridOrder) {
  const Outcome r = motorlab(with(stalling_grid, {"--digits", "21", "--jobs", "3"}));
  EXPECT_EQ(r.status, exit_run_failed) << r.err;  // some points failed
  EXPECT_EQ(r.err, "");
  const Variant& v = *find_variant("motorlab-8");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u + 12u + 1u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("# station: motorlab-8 ("));
  EXPECT_EQ(lines[1], "# x: load_torque [N m] (load torque) from 10 to 25 in 4 values");
  EXPECT_EQ(lines[2],
            "# y: d_valve_in [m] (intake valve plate diameter) from 0.02 to 0.045 in 3 values");
  EXPECT_EQ(lines[3], "# response: " + std::string(response_info(v).name) + " [g]");
  EXPECT_EQ(lines[5], "load_torque_N_m,d_valve_in_m," + column_name(response_info(v)) + ",error");

  const std::vector<real> xs = grid_axis(10, 25, 4), ys = grid_axis(0.02L, 0.045L, 3);
  Model m;
  NoWindow nowhere;
  int failed = 0;
  for (std::size_t k = 0; k < 12; ++k) {
    SCOPED_TRACE(lines[6 + k]);
    const std::vector<std::string> f = split_csv_line(lines[6 + k], ',');
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], format_real(xs[k / 3], NumberFormat{'.'}, 15));
    EXPECT_EQ(f[1], format_real(ys[k % 3], NumberFormat{'.'}, 15));
    // The station's experiment with both inputs held at the values the row shows.
    Variant point = v;
    point.held.set(Input::load_torque, parse_real(f[0], NumberFormat{'.'}));
    point.held.set(Input::d_valve_in, parse_real(f[1], NumberFormat{'.'}));
    try {
      const real response =
          run_experiment(m, point, v.default_factor_text, NumberFormat{','}, nowhere);
      EXPECT_EQ(f[2], format_real(response, NumberFormat{'.'}, 21));
      EXPECT_EQ(f[3], "");
    } catch (const std::exception& e) {
      ++failed;
      EXPECT_EQ(f[2], "");
      EXPECT_EQ(f[3], e.what());
    }
  }
  EXPECT_EQ(failed, 3);  // the highest load, at every valve
  EXPECT_EQ(lines.back(), "# runs: 12 of which 3 failed");

  // One thread gives the same bits; a grid without failures exits 0.
  EXPECT_EQ(motorlab(with(stalling_grid, {"--digits", "21", "--jobs", "1"})).out, r.out);
  EXPECT_EQ(motorlab({"grid", "motorlab-8", "--x", "load_torque", "10", "20", "2", "--y",
                      "d_valve_in", "0.03", "0.04", "2"})
                .status,
            exit_ok);
}

// The file holds what stdout would; the map has a contour path for each level that crosses the
// grid and a cross for each failed point and the legend's, and reads as a picture; the plot
// command draws it again from the file.
TEST(Grid, WritesItsFileAndItsMap) {
  const testing::TempDir dir;
  const std::string csv = dir.path("grid.csv"), svg = dir.path("map.svg");
  const Outcome to_stdout = motorlab(stalling_grid);
  const Outcome r = motorlab(with(stalling_grid, {"--output", csv, "--plot", svg}));
  EXPECT_EQ(r.status, exit_run_failed) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(csv), to_stdout.out);

  MapGrid g{{10, 15, 20, 25}, {0.02, 0.0325, 0.045}, {}};
  double low = 1e300, high = -1e300;
  for (std::size_t k = 0; k < 12; ++k) {
    const std::vector<std::string> f = split_csv_line(lines_of(to_stdout.out)[6 + k], ',');
    g.values.push_back(f[2].empty() ? std::nan("") : std::stod(f[2]));
    if (!f[2].empty()) low = std::min(low, g.values.back()), high = std::max(high, g.values.back());
  }
  std::size_t crossing = 0;
  for (double level : contour_levels(low, high))
    crossing += !contour_segments(g, level).empty();
  ASSERT_GT(crossing, 0u);
  const std::string map = read_file(svg);
  const auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = map.find(what); at != std::string::npos; at = map.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("<path "), crossing);
  EXPECT_EQ(count("stroke=\"rgb(128,128,128)\""), 2 * (3 + 1));
  EXPECT_NE(map.find("расчёт"), std::string::npos);

  if (!pictures_available()) return;
  const std::string png = dir.path("map.png");
  EXPECT_EQ(motorlab(with(stalling_grid, {"--plot", png})).status, exit_run_failed);
  EXPECT_TRUE(read_file(png).starts_with("\x89PNG\r\n\x1a\n"));
  // The plot command draws the same map from the file.
  const std::string again = dir.path("again.svg");
  EXPECT_EQ(motorlab({"plot", csv, "--output", again}).status, exit_ok);
  EXPECT_EQ(read_file(again), map);
}

#ifndef _WIN32
// The program itself, stopped by SIGINT while it runs: the signal ends it, and the file holds the
// heading, whole rows of the first points and the mark.
TEST(Grid, ASignalLeavesWholeRowsAndTheMark) {
  const std::vector<std::string> words = {"grid",       "motorlab-8", "--x",   "load_torque",
                                          "10",         "20",         "10",    "--y",
                                          "d_valve_in", "0.02",       "0.045", "20"};
  const std::string whole = motorlab(words).out;
  const testing::TempDir dir;
  const std::string file = dir.path("grid.csv");
  std::vector<std::string> one_thread = words;
  one_thread.insert(one_thread.end(), {"--output", file, "--jobs", "1"});
  const pid_t child = testing::start_runner(MOTORLAB_RUNNER_PATH, one_thread);
  ASSERT_GE(child, 0);
  // Long enough for the runner to be under way (its 200 points take seconds on one thread).
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;  // it finished before the signal if not
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  const std::string left = read_file(file);
  const std::size_t mark = left.rfind("# interrupted after ");
  ASSERT_NE(mark, std::string::npos) << left;
  EXPECT_EQ(left.substr(0, mark), whole.substr(0, mark));
  const long rows = std::count(left.begin(), left.begin() + mark, '\n') - 6;
  EXPECT_EQ(left.substr(mark), "# interrupted after " + std::to_string(rows) + " of 200\n");
}
#endif

}  // namespace
}  // namespace motorlab
