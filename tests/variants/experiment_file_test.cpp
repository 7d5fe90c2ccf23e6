// Experiment files: each station written out and read back to itself and to its stored bits, an
// experiment of one's own, and every kind of bad file with the line and the key it names.
#include "variants/experiment_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "numeric/number_text.h"
#include "run/run_driver.h"
#include "tests/run/stored_results.h"
#include "tests/run/stored_run.h"
#include "tests/support/temp_dir.h"

namespace motorlab {
namespace {

// Holds experiment files to the catalogue and to the runs they lead to. Text goes through
// read_experiment, or a path through load_experiment, and the resulting Variant is compared field
// by field, written again with experiment_text, or run on the engine. Reals are compared by their
// bits, so a number that lost precision on its way through the text fails even where it prints
// alike. The command line is driven in-process with string streams in place of the console. Bad
// input is a table of small files, with the line, key and phrase that the thrown
// ExperimentFileError must carry.
constexpr const char* example_file = MOTORLAB_EXAMPLE_FILE;  // docs/examples/load-imep.toml
// The point serves the stored digits and the runner's output; the comma serves factor texts such
// as "17,1", which a Variant keeps as the user would type them.
constexpr NumberFormat dot{'.'};
constexpr NumberFormat comma{','};

// An 80-bit value takes ten bytes, while a long double is usually stored in more; the rest is
// padding with no defined content, so comparing sizeof(real) bytes could fail for equal values.
// Unlike ==, this tells 0 from -0 and finds a NaN equal to an identical NaN.
bool same_bits(real a, real b) {
  return std::memcmp(&a, &b, 10) == 0;
}

// Uses EXPECT throughout, so one call reports all the fields that differ. A new field of Variant
// needs its own line here, or a loss of it in the file goes unnoticed by the comparison.
void expect_same(const Variant& a, const Variant& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.model.family, b.model.family);
  EXPECT_EQ(a.model.factor_valve, b.model.factor_valve);
  EXPECT_TRUE(same_bits(a.model.omega_initial, b.model.omega_initial));
  EXPECT_TRUE(same_bits(a.model.load_torque, b.model.load_torque));
  EXPECT_TRUE(same_bits(a.model.diameter_default, b.model.diameter_default));
  EXPECT_EQ(a.caption, b.caption);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.factor_caption, b.factor_caption);
  EXPECT_EQ(a.factor_label_left, b.factor_label_left);
  EXPECT_EQ(a.factor_label_width, b.factor_label_width);
  EXPECT_EQ(a.default_factor_text, b.default_factor_text);
  EXPECT_EQ(a.response_caption, b.response_caption);
  EXPECT_EQ(a.response_label_width, b.response_label_width);
  EXPECT_EQ(a.chart_title, b.chart_title);
  EXPECT_EQ(a.left_axis_title, b.left_axis_title);
  EXPECT_EQ(a.series_colour, b.series_colour);
  EXPECT_TRUE(same_bits(a.useful_range.lowest, b.useful_range.lowest));
  EXPECT_TRUE(same_bits(a.useful_range.highest, b.useful_range.highest));
  EXPECT_TRUE(same_bits(a.useful_range.geometric_limit, b.useful_range.geometric_limit));
  EXPECT_EQ(a.factor, b.factor);
  EXPECT_EQ(a.response, b.response);
  EXPECT_EQ(a.plotted, b.plotted);
  // The sets of held inputs are compared first, so the loop below needs to ask just one side which
  // inputs have a value.
  EXPECT_EQ(a.held.given, b.held.given);
  for (const InputInfo& in : inputs()) {
    if (a.held.has(in.input)) {
      EXPECT_TRUE(same_bits(a.held.value(in.input), b.held.value(in.input))) << in.name;
    }
  }
}

// Starts from a new Model, so nothing left by an earlier run can reach the result. The default
// factor text has a decimal comma, hence the format.
real default_run(const Variant& v) {
  Model m;
  NoWindow window;
  return run_experiment(m, v, v.default_factor_text, comma, window);
}

// Each station is its written file: every field read back, and its default run to its stored
// bits.
TEST(ExperimentFile, EveryStationReadsBackToItselfAndRunsToItsStoredBits) {
  for (const Variant& row : catalogue()) {
    SCOPED_TRACE(row.name);
    const std::string text = experiment_text(row);
    // The path supplies the name: folder and extension are dropped, and what remains must equal
    // row.name in expect_same. The contents come from the text argument.
    const auto v = read_experiment(text, "some/folder/" + std::string(row.name) + ".toml");
    expect_same(*v, row);
    // Writing the read-back experiment must give the same characters, which also catches a
    // difference in a field that expect_same does not list.
    EXPECT_EQ(experiment_text(*v), text);
    // 21 significant digits tell any two 80-bit values apart, so equal text here means equal bits.
    // The stored text has a point, hence dot.
    EXPECT_EQ(format_real(default_run(*v), dot, 21), testing::stored_run(row.name).response_21);
  }
}

// An experiment of one's own: the texts it does not give are the tables', its numbers the 80-bit
// values nearest to their decimals, and its held inputs and factor run the engine its station
// would run with those values.
TEST(ExperimentFile, AnExperimentOfOnesOwn) {
  const auto v = load_experiment(example_file);
  const Variant& base = *find_variant("motorlab-8");
  // The file gives no name of its own here; it is the stem of load-imep.toml.
  EXPECT_EQ(v->name, "load-imep");
  EXPECT_EQ(v->factor, Input::load_torque);
  EXPECT_EQ(v->response, Response::imep);
  EXPECT_EQ(v->plotted, Plotted::pressure);
  EXPECT_EQ(v->factor_caption, info(Input::load_torque).caption);
  EXPECT_EQ(v->response_caption, info(Response::imep).caption);
  EXPECT_EQ(v->chart_title, info(Plotted::pressure).chart_title);
  EXPECT_EQ(v->left_axis_title, info(Plotted::pressure).axis_title);
  // A window position stands for what is inherited: what the file leaves out and the tables do not
  // supply comes from the base station.
  EXPECT_EQ(v->left, base.left);
  EXPECT_EQ(v->default_factor_text, "17,1");
  EXPECT_TRUE(same_bits(v->useful_range.lowest, 10.0L));
  EXPECT_TRUE(same_bits(v->useful_range.highest, 24.0L));
  // Zero means no limit. The base motorlab-8 has one for its valve diameter, and it must not be
  // carried over to a factor that is a torque.
  EXPECT_EQ(v->useful_range.geometric_limit, 0);
  // The file name passed here has to keep the stem load-imep, since expect_same compares names
  // too.
  expect_same(*read_experiment(experiment_text(*v), "load-imep.toml"), *v);

  // The base with the load torque held where the factor puts it: the same engine, the same bits.
  const auto held = read_experiment(
      "station = \"motorlab-8\"\n[inputs]\nload_torque = \"23.75 N m\"\n"
      "[response]\nquantity = \"imep\"\n[chart]\nquantity = \"pressure\"\n",
      "held.toml");
  // Two engines, so that the second run cannot start from the state the first one left.
  Model a, b;
  NoWindow window;
  // In the first run 23.75 N m arrives as the factor; in the second it is held, and the factor is
  // still the station's valve diameter at its default. 23.75 is 95/4, exact in binary, so the two
  // ways of reading it cannot differ by rounding.
  const real by_factor = run_experiment(a, *v, "23,75", comma, window);
  const real by_held = run_experiment(b, *held, held->default_factor_text, comma, window);
  EXPECT_TRUE(same_bits(by_factor, by_held));
  // Equal bits alone would also pass for two zeros or two identical NaNs; the bounds rule these
  // out, as a NaN fails both comparisons.
  EXPECT_GT(by_factor, 0.1L);  // MPa: an engine under load
  EXPECT_LT(by_factor, 3.0L);

  // Held numbers are exact: 0.1 is the 80-bit value nearest to it, not a double's.
  const auto exact = read_experiment(
      "station = \"motorlab-5\"\n[inputs]\nt_intake = \"300.1 K\"\nfuel_mass = \"1e-1 g\"\n",
      "exact.toml");
  EXPECT_TRUE(same_bits(exact->held.value(Input::t_intake), 300.1L));
  // The exponent form 1e-1 must give the same bits as 0.1L, and the value stays in grams, the unit
  // it was written in.
  EXPECT_TRUE(same_bits(exact->held.value(Input::fuel_mass), 0.1L));
}

// The runner takes the file for its station; a bad file is its message alone, status 2, no run.
TEST(ExperimentFile, TheRunnerRunsAFileAndRefusesABadOne) {
  // The arguments are views, so the strings behind them must outlive the call. A temporary made in
  // the call's own argument list does, as it lasts to the end of the full expression.
  const auto outcome = [](std::vector<std::string_view> args) {
    std::ostringstream out, err;
    const int status = run_command_line(args, out, err, false);
    return std::tuple{status, out.str(), err.str()};
  };
  const auto [status, out, err] = outcome({"run", example_file, "23.75"});
  EXPECT_EQ(status, exit_ok) << err;
  Model m;
  NoWindow window;
  // The same torque as on the command line, which takes 23.75 with a point. The expected output is
  // computed here rather than stored, so a change to the model does not touch this test.
  const real response = run_experiment(m, *load_experiment(example_file), "23,75", comma, window);
  EXPECT_EQ(out, format_real(response, dot) + "\n");

  const testing::TempDir temp;
  const std::string bad = temp.path("bad.toml");
  std::ofstream(bad, std::ios::binary) << "station = \"motorlab-8\"\n\nlft = 3\n";
  const auto [bad_status, bad_out, bad_err] = outcome({"sweep", bad, "1", "2", "3"});
  EXPECT_EQ(bad_status, exit_usage);
  EXPECT_EQ(bad_out, "");
  EXPECT_EQ(bad_err, "motorlab: " + bad +
                         ":3: lft: unknown key; an experiment file has station, "
                         "inputs, factor, response, chart, window\n");
  const auto [none_status, none_out, none_err] = outcome({"run", "no-such.toml"});
  EXPECT_EQ(none_status, exit_usage);
  // Compares the beginning alone, leaving room for further text after the first line.
  EXPECT_TRUE(none_err.starts_with(
      "motorlab: unknown station or experiment file 'no-such.toml' (see: motorlab list)\n"));

  // After --cycles an experiment file is the experiment, never the table's file to write.
  const auto [cycles_status, cycles_out, cycles_err] = outcome({"run", "--cycles", example_file});
  EXPECT_EQ(cycles_status, exit_ok) << cycles_err;
  // Finding the table's text in the captured output shows that it was printed there.
  EXPECT_NE(cycles_out.find("cycle"), std::string::npos);

  // No output replaces the experiment's file.
  const std::string mine = temp.path("mine.toml");
  std::ofstream(mine, std::ios::binary) << experiment_text(*find_variant("motorlab-8"));
  // The output is the same file spelt differently, with "/./" before its name, so comparing the
  // two paths as plain text would miss the clash.
  const auto [over_status, over_out, over_err] =
      outcome({"sweep", mine, "0.03", "0.04", "3", "--output", temp.path("./mine.toml")});
  EXPECT_EQ(over_status, exit_usage);
  EXPECT_NE(over_err.find("would overwrite its experiment file"), std::string::npos) << over_err;

  // The help speaks of the file's own experiment.
  const auto [help_status, help_out, help_err] = outcome({"help", example_file});
  EXPECT_EQ(help_status, exit_ok) << help_err;
  // These words name the file's factor and response, load torque and indicated pressure, which are
  // not those of its base station.
  EXPECT_NE(help_out.find("момент нагрузки"), std::string::npos) << help_out;
  EXPECT_NE(help_out.find("индикаторное давление"), std::string::npos) << help_out;

  const auto [text_status, text, text_err] = outcome({"experiment", "motorlab-3b"});
  EXPECT_EQ(text_status, exit_ok);
  // The whole output is compared, so the command may print nothing before or after the file's
  // text.
  EXPECT_EQ(text, experiment_text(*find_variant("motorlab-3b")));
}

TEST(ExperimentFile, BadFilesNameTheLineAndTheKey) {
  const struct {
    std::string text;
    int line;
    // Dotted with its table, as in window.left; empty when the text is not TOML at all, since no
    // key can be named then.
    std::string_view key;
    // A part of the message, so the rest of the wording may change without touching the row.
    std::string_view phrase;
  } cases[] = {
      {"station = \"motorlab-8\"\n[factor\n", 2, "", "not a TOML file"},
      {"station = 'motorlab-8'\nstation = 'motorlab-9'\n", 2, "", "not a TOML file"},
      {"", 1, "station", "missing"},
      {"station = 8\n", 1, "station", "wants a text in quotes"},
      {"station = \"motorlab-4\"\n", 1, "station", "unknown station 'motorlab-4' (motorlab-1,"},
      {"station = \"motorlab-8\"\n[window]\ncolor = \"#FF0000\"\n", 3, "window.color",
       "unknown key; [window] has caption, left,"},
      {"station = \"motorlab-8\"\n[inputs]\ntorque = \"1 N m\"\n", 3, "inputs.torque",
       "unknown key; [inputs] has omega, load_torque,"},
      {"station = \"motorlab-8\"\n[factor]\ninput = \"load_torque\"\nunit = \"N m\"\n", 4,
       "factor.unit", "unknown key"},
      {"station = \"motorlab-8\"\n[factor]\ndefault = \"0.03 m\"\n", 2, "factor.input", "missing"},
      {"station = \"motorlab-8\"\n[factor]\ninput = \"torque\"\n", 3, "factor.input",
       "'torque' is not an input (omega, load_torque,"},
      {"station = \"motorlab-8\"\n[factor]\ninput = \"omega\"\n", 2, "factor.default", "missing"},
      // Units: the input's own, as typed.
      {"station = \"motorlab-8\"\n[inputs]\np_amb = \"0.12 bar\"\n", 3, "inputs.p_amb",
       "the unit 'bar' is not this quantity's: write it in MPa"},
      {"station = \"motorlab-8\"\n[inputs]\nload_torque = \"20 Nm\"\n", 3, "inputs.load_torque",
       "write it in N m"},
      {"station = \"motorlab-8\"\n[inputs]\np_amb = \"0.12\"\n", 3, "inputs.p_amb", "has no unit"},
      // A text where a number belongs, and a bare number where its text belongs.
      {"station = \"motorlab-8\"\n[inputs]\np_amb = \"abc MPa\"\n", 3, "inputs.p_amb",
       "'abc' is not a valid floating point value"},
      {"station = \"motorlab-8\"\n[inputs]\np_amb = 0.12\n", 3, "inputs.p_amb",
       "wants a number and its unit in quotes, like \"1 MPa\""},
      {"station = \"motorlab-8\"\n[window]\nleft = \"158\"\n", 3, "window.left",
       "wants a whole number"},
      // Out of range.
      {"station = \"motorlab-8\"\n[window]\nleft = 1e12\n", 3, "window.left",
       "wants a whole number from -32767 to 32767"},
      {"station = \"motorlab-8\"\n[window]\ntop = 99999999999\n", 3, "window.top",
       "99999999999 is out of range"},
      {"station = \"motorlab-8\"\n[window]\nfactor_label_width = -1\n", 3,
       "window.factor_label_width", "out of range: a whole number from 0 to 32767"},
      {"station = \"motorlab-8\"\n[window]\ntop = nan\n", 3, "window.top", "wants a whole number"},
      {"station = \"motorlab-8\"\n[window]\ncolour = \"#FF00G0\"\n", 3, "window.colour",
       "'#FF00G0' is not a colour"},
      {"station = \"motorlab-8\"\n[window]\ncolour = \"#FF000\"\n", 3, "window.colour",
       "is not a colour"},
      {"station = \"motorlab-8\"\n[inputs]\nomega = \"1e5000 rad/s\"\n", 3, "inputs.omega",
       "is not a valid floating point value"},
      {"station = \"motorlab-8\"\n[inputs]\nt_intake = \"inf K\"\n", 3, "inputs.t_intake",
       "is not a valid floating point value"},
      {"station = \"motorlab-8\"\n[inputs]\nt_intake = \"nan K\"\n", 3, "inputs.t_intake",
       "is not a valid floating point value"},
      {"station = \"motorlab-8\"\n[factor]\ninput = \"p_amb\"\ndefault = \"0.1 MPa\"\n"
       "lowest = \"0.2 MPa\"\nhighest = \"0.1 MPa\"\n",
       6, "factor.highest", "not above its lowest"},
      {"station = \"motorlab-8\"\n[factor]\ninput = \"d_valve_in\"\nhighest = \"0.03 m\"\n", 4,
       "factor.highest", "wants both lowest and highest"},
      {"station = \"motorlab-8\"\n[factor]\ninput = \"d_valve_in\"\nlowest = \"0.01 m\"\n"
       "highest = \"0.06 m\"\n",
       5, "factor.highest", "passes the geometric limit 0.052 m"},
      // What an experiment cannot be.
      {"station = \"motorlab-8\"\n[factor]\ninput = \"p_amb\"\ndefault = \"0.1 MPa\"\n"
       "[inputs]\np_amb = \"0.12 MPa\"\n",
       6, "inputs.p_amb", "is the factor"},
      {"station = \"motorlab-8\"\n[inputs]\nd_valve_in = \"0.03 m\"\n", 3, "inputs.d_valve_in",
       "is the factor"},
      {"station = \"motorlab-1\"\n[response]\nquantity = \"fresh_charge\"\n", 3,
       "response.quantity",
       "counted only on the bases motorlab-5, motorlab-6, motorlab-8, motorlab-9, motorlab-10, "
       "not on motorlab-1"},
      {"station = \"motorlab-3\"\n[chart]\nquantity = \"fresh_charge\"\n", 3, "chart.quantity",
       "counted only on the bases"},
      {"station = \"motorlab-8\"\n[response]\nquantity = \"torque\"\n", 3, "response.quantity",
       "'torque' is none of fresh_charge, peak_temperature,"},
      {"station = \"motorlab-8\"\n[chart]\n", 2, "chart.quantity", "missing: one of fresh_charge"},
      {"station = \"motorlab-8\"\nwindow = 3\n", 2, "window", "wants a table, [window]"},
      {"station = \"motorlab-8\"\n[window]\ncaption = \"a\\nb\"\n", 3, "window.caption",
       "a text of one line"},
      // A character that is no blank after a line-ending backslash is the string's.
      {"station = \"motorlab-8\"\ns = \"\"\"\\\n\u00a7\"\"\"\n", 2, "s", "unknown key"},
      // A key with a control character stays a message of one line.
      {"station = \"motorlab-8\"\n\"a\\nb\" = 1\n", 2, "a\\x0Ab", "unknown key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read_experiment(c.text, "dir/bad.toml");
      // Reached when a bad file is accepted. An exception of another type is not caught below: it
      // ends the test, and the rows after it are not tried.
      ADD_FAILURE() << "read";
    } catch (const ExperimentFileError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_EQ(e.key(), c.key) << e.what();
      // The message carries the path as it was passed in, folder included, unlike the experiment's
      // name.
      const std::string where = "dir/bad.toml:" + std::to_string(c.line) + ": ";
      EXPECT_TRUE(std::string_view(e.what()).starts_with(where)) << e.what();
      EXPECT_NE(std::string_view(e.what()).find(c.phrase), std::string_view::npos) << e.what();
      // Each message must stay on one line, even where the key itself holds a line break, which is
      // shown as \x0A.
      EXPECT_EQ(std::string_view(e.what()).find('\n'), std::string_view::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace motorlab
