// Whole runs held to the last bit: the nine stations' default experiments against the responses
// and final states the model gave when it was first written (21 significant digits tell every
// 80-bit value apart). A change to the model that moves a single bit of a run fails here; one
// that is meant to must say so and renew the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/run_driver.h"
#include "variants/variants.h"

namespace motorlab {
namespace {

std::string digits21(real x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.21Lg", x);
  return text;
}

TEST(StoredRuns, DefaultExperimentsGiveTheStoredBits) {
  const struct {
    const char* station;
    const char* response;
    const char* state[4];  // rho, temp, omega, phi after the last step
  } cases[] = {
      {"motorlab-1",
       "4272.88825876487172906",
       {"16.5106048252217166572", "1533.83659186203881419", "908.171003529389080589",
        "87.9906943424497055076"}},
      {"motorlab-2",
       "4289.72691445800101517",
       {"17.1349786530638002763", "1444.47458393945654709", "862.519951182678331347",
        "87.9766640360277536181"}},
      {"motorlab-3",
       "14.710774107693197584",
       {"16.5822669881381575367", "1729.95813567370162622", "898.171105089774794938",
        "88.0012281417075075546"}},
      {"motorlab-3b",
       "14.5810861414356991612",
       {"16.5106048252217166572", "1533.83659186203881419", "908.171003529389080589",
        "87.9906943424497055076"}},
      {"motorlab-5",
       "0.495017824001384926436",
       {"20.7206743428129861757", "981.060388492929990767", "355.735574661385948486",
        "87.9822155465176677785"}},
      {"motorlab-6",
       "0.49935581793039860937",
       {"20.878949539967101668", "943.271777250546580917", "282.359107015108278221",
        "87.9714547935436796608"}},
      {"motorlab-8",
       "0.504521639001233611669",
       {"21.0963157393838673381", "916.918883456760922313", "281.243958580193507218",
        "87.968908572183755798"}},
      {"motorlab-9",
       "0.50336078559981899664",
       {"21.0701405993202406271", "959.308465271755556047", "280.885502095056180633",
        "87.9776558983029862149"}},
      {"motorlab-10",
       "0.501765052214700516236",
       {"21.0399469363490867063", "954.774505816473229969", "306.171941693817874275",
        "87.9743791041905974781"}},
  };
  Model m;  // one engine for all, as a sweep worker uses it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.station);
    const Variant& v = *find_variant(c.station);
    NoWindow window;
    const real response = run_experiment(m, v, v.default_factor_text, {','}, window);
    EXPECT_EQ(digits21(response), c.response);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(digits21(m.state[i]), c.state[i]) << i;
  }
}

}  // namespace
}  // namespace motorlab
