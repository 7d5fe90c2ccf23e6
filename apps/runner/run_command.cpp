// `motorlab run`: one experiment, its response on stdout and its outputs written by their sinks.
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>

#include "apps/runner/commands.h"
#include "apps/runner/messages.h"
#include "apps/runner/run_sinks.h"
#include "station/output_file.h"

namespace motorlab {
namespace {

// Several observers of one run.
class Observers final : public RunObserver {
 public:
  // Keeps only the address, so whatever is added has to outlive the run. Each event reaches the
  // observers in the order they were added.
  void add(RunObserver& o) { all_.push_back(&o); }
  bool empty() const { return all_.empty(); }
  void run_started(const Model& m) override {
    for (RunObserver* o : all_)
      o->run_started(m);
  }
  void fresh_charge_booked(const Model& m) override {
    for (RunObserver* o : all_)
      o->fresh_charge_booked(m);
  }
  void step_done(const Model& m) override {
    for (RunObserver* o : all_)
      o->step_done(m);
  }

 private:
  std::vector<RunObserver*> all_;
};

// The path "-" stands for standard output; an output with any other path names a file.
bool on_stdout(const Output& o) {
  return o.path == "-";
}

// True when at least one requested output goes to one of `sinks`; with no outputs at all it is
// false.
bool needs(const RunCommand& a, std::initializer_list<Sink> sinks) {
  return std::any_of(a.outputs.begin(), a.outputs.end(), [&](const Output& o) {
    return std::find(sinks.begin(), sinks.end(), o.sink) != sinks.end();
  });
}

}  // namespace

// Works in a fixed order: check pictures and open files, run the experiment, write the CSVs, print
// the response and the cycle table, then draw the pictures. A failed run still passes through the
// output steps and is reported at the end.
int run_one(const RunCommand& a, std::ostream& out, std::ostream& err) {
  const Variant& v = *a.station;
  const bool own_factor = a.factor.has_value();
  // The text and the format that reads it are chosen together: a factor from the command line is
  // read in cli_format, the station's default in catalogue_format.
  const std::string_view factor_text = own_factor ? *a.factor : v.default_factor_text;
  const NumberFormat factor_format = own_factor ? cli_format : catalogue_format;

  // The pictures and the files first: one that cannot be written costs no run.
  const bool draws = std::any_of(a.outputs.begin(), a.outputs.end(), [](const Output& o) {
    return writer_of(o.sink).picture != nullptr;
  });
  if (draws && !pictures_ready(err)) return exit_run_failed;
  // One slot per output, at the same index. A slot stays null for stdout and for sinks without a
  // csv writer, and the writing loop takes null to mean `out`.
  std::vector<std::unique_ptr<OutputFile>> files(a.outputs.size());
  for (std::size_t i = 0; i < a.outputs.size(); ++i) {
    const Output& o = a.outputs[i];
    if (on_stdout(o) || writer_of(o.sink).csv == nullptr) continue;
    files[i] = std::make_unique<OutputFile>();
    if (!open_output(*files[i], o.path, writer_of(o.sink).what, err)) return exit_run_failed;
  }

  // Made before the run because the observers attached below are its own members, which the
  // writers read afterwards.
  RunRecord r{v, factor_text_for(v, a.factor, a.digits), a, {}, {}, {}, {}, {}};
  Observers observers;
  // Cycles and states are gathered only when a requested output reads them. A sink that comes to
  // need either must be added to these lists, or it will find no rows.
  if (needs(a, {Sink::cycles_csv, Sink::cycles_table})) observers.add(r.report);
  if (needs(a, {Sink::states, Sink::pv})) observers.add(r.states);
  Model m;
  // Stays zero when the run throws, so the response line below is printed only without a failure.
  real response = 0.0L;
  try {
    // The observers only watch: the run gives the same bits with them as without.
    response = observers.empty()
                   ? run_experiment(m, v, factor_text, factor_format, r.window)
                   : run_experiment(m, v, factor_text, factor_format, r.window, observers);
  } catch (const std::exception& e) {
    // Kept rather than returned at once, so that the outputs are still written, with the reason
    // passed to write_outcome.
    r.failure = e.what();
  }
  r.response_text = format_real(response, cli_format, a.digits);

  const QuantityInfo response_quantity = response_info(v);
  bool all_written = true;
  // The cycle table on stdout is plain text without the response, so it must not suppress the
  // separate response line as a CSV there does.
  const auto is_csv_on_stdout = [](const Output& o) {
    return on_stdout(o) && o.sink != Sink::cycles_table;
  };
  for (std::size_t i = 0; i < a.outputs.size(); ++i) {
    const Output& o = a.outputs[i];
    const SinkWriter& w = writer_of(o.sink);
    // The cycle table waits until the response has been printed; sinks with no csv writer are
    // drawn in the last loop.
    if (w.csv == nullptr || o.sink == Sink::cycles_table) continue;
    std::ostream& csv = files[i] ? files[i]->stream() : out;
    w.csv(csv, r);
    // The response in the file's text as the user asked for it; a CSV's numbers follow its style.
    const std::string shown = a.csv.numbers.decimal_separator == '.'
                                  ? r.response_text
                                  : format_real(response, a.csv.numbers, a.digits);
    write_outcome(csv, r.failure, response_quantity, shown, a.csv);
    // cannot_write is called only when commit fails, and its result then becomes `ok`.
    const bool ok = files[i] ? files[i]->commit() || cannot_write(*files[i], o.path, w.what, err)
                             : written(csv, w.what, err);
    all_written = ok && all_written;
  }
  // A CSV on stdout carries the response in its last line.
  const bool csv_on_stdout = std::any_of(a.outputs.begin(), a.outputs.end(), is_csv_on_stdout);
  if (!r.failure && !csv_on_stdout) out << r.response_text << "\n";
  if (needs(a, {Sink::cycles_table})) writer_of(Sink::cycles_table).csv(out, r);
  for (const Output& o : a.outputs) {
    const SinkWriter& w = writer_of(o.sink);
    if (w.picture == nullptr) continue;
    try {
      // The call stands left of && so that this picture is drawn even when an earlier output has
      // failed; the other way round it would be skipped.
      all_written = picture_written(o.path, w.picture(r), w.what, err) && all_written;
    } catch (const std::exception& e) {
      err << "motorlab: the " << w.what << " " << in_quotes(o.path)
          << " could not be drawn: " << e.what() << "\n";
      all_written = false;
    }
  }
  if (r.failure) {
    err << *r.failure << "\n";
    return exit_run_failed;
  }
  return all_written ? exit_ok : exit_run_failed;
}

}  // namespace motorlab
