// What users see of whole runs held to the last bit against tests/apps/stored_reports.h: the cycle
// report of one default run per family at 21 digits, the chart of each (every point through a
// checksum of its bits, a sparse set by value), and one sweep's grid and rows. A change that
// moves them on purpose re-blesses the header (see its first lines) in a commit that says why.
#include "tests/apps/stored_reports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/run/report_runs.h"
#include "tests/support/text_lines.h"

namespace motorlab {
namespace {

using testing::lines_of;

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(StoredReports, OneDefaultRunPerFamily) {
  ASSERT_EQ(std::size(stored::runs), std::size(reports::family_stations));
  for (const stored::StoredRun& s : stored::runs) {
    SCOPED_TRACE(s.station);
    const reports::DefaultRun run = reports::default_run(s.station);
    // Line by line, so that a failure names the cycle.
    const auto expected = lines_of(s.cycles_csv), actual = lines_of(run.cycles_csv);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;

    ASSERT_EQ(run.points.size(), s.points);
    for (std::size_t k = 0; k < s.kept_count; ++k) {
      const stored::StoredPoint& p = s.kept[k];
      ASSERT_LT(p.index, run.points.size());
      EXPECT_TRUE(same_bits(run.points[p.index].x, p.x)) << "point " << p.index;
      EXPECT_TRUE(same_bits(run.points[p.index].y, p.y))
          << "point " << p.index << ": " << run.points[p.index].y << " for " << p.y;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < run.points.size(); ++i)
      kept += reports::kept(run.points, i);
    EXPECT_EQ(kept, s.kept_count) << "the points kept by value are still the ones stored";
    EXPECT_EQ(reports::checksum(run.points), s.checksum) << "some point moved";
  }
}

TEST(StoredReports, TheSweepsGridAndRows) {
  const std::vector<std::string> grid = reports::sweep_grid_texts();
  ASSERT_EQ(grid.size(), std::size(stored::sweep_grid));
  for (std::size_t i = 0; i < grid.size(); ++i)
    EXPECT_EQ(grid[i], stored::sweep_grid[i]) << i;
  const std::vector<std::string> rows = reports::sweep_rows();
  ASSERT_EQ(rows.size(), std::size(stored::sweep_rows));
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], stored::sweep_rows[i]) << i;
}

}  // namespace
}  // namespace motorlab
