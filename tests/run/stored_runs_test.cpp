// Whole runs held to the last bit: every station's default experiment against the response and
// final state stored in tests/run/stored_results.h (21 significant digits tell every 80-bit value
// apart). A change to the model that moves a single bit of a run fails here; one that is meant
// to re-blesses the header in a commit that says why.
#include <gtest/gtest.h>

#include "numeric/number_text.h"
#include "run/run_driver.h"
#include "tests/run/stored_results.h"
#include "variants/variants.h"

namespace motorlab {
namespace {

using testing::stored_run;

std::string digits21(real x) {
  return format_real(x, NumberFormat{'.'}, 21);
}

TEST(StoredRuns, DefaultExperimentsGiveTheStoredBits) {
  Model m;  // one engine for all, as a sweep worker uses it
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(v.name);
    const testing::StoredRun& stored = stored_run(v.name);
    NoWindow window;
    const real response = run_experiment(m, v, v.default_factor_text, {','}, window);
    EXPECT_EQ(format_real(response, NumberFormat{'.'}), stored.response);
    EXPECT_EQ(digits21(response), stored.response_21);
    EXPECT_EQ(m.sample_counter, stored.steps);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(digits21(m.state[i]), stored.state_21[i]) << i;
    EXPECT_EQ(digits21(m.p_cyl), stored.p_cyl_21);
  }
}

TEST(StoredRuns, EveryStoredRunIsAStation) {
  for (const testing::StoredRun& stored : testing::stored_runs)
    EXPECT_NE(find_variant(stored.station), nullptr) << stored.station;
  EXPECT_EQ(std::size(testing::stored_runs), catalogue().size());
}

}  // namespace
}  // namespace motorlab
