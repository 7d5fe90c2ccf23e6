// The station's series of runs: asked for through the view, run by a SeriesRun off this thread,
// its rows handed to the journal on this one.
#include <chrono>
#include <exception>
#include <utility>
#include <variant>

#include "station/field.h"
#include "station/station.h"

namespace motorlab {
namespace {

// How long the window's thread waits for the next row before it services the view again: short
// enough for the window to answer at once, long enough not to spin.
constexpr std::chrono::milliseconds series_servicing{15};

}  // namespace

void StationCore::start_series() {
  if (running_) return;
  SeriesTexts texts = series_texts_.value_or(series_defaults(variant_, format_));
  std::vector<std::string> factors;
  for (;;) {
    const std::optional<SeriesTexts> asked = view_.ask_series(SeriesDialog{
        std::string(series_text::caption), std::string(variant_.factor_caption), texts});
    if (!asked) return;
    texts = *asked;
    auto read = series_factors(variant_, texts, format_);
    if (auto* error = std::get_if<ErrorReport>(&read)) {
      view_.show_error(*error);
      continue;  // the dialog again, with what was typed
    }
    factors = std::move(std::get<std::vector<std::string>>(read));
    break;
  }
  series_texts_ = texts;

  running_ = true;
  current_kept_ = false;
  view_.set_start_enabled(false);
  points_.clear();
  response_.clear();
  view_.clear_results();
  const std::size_t count = factors.size();
  std::optional<SeriesOutcome> last;
  bool failed = false;
  try {
    SeriesRun series(variant_, format_, std::move(factors), series_workers(count, series_jobs));
    series_ = &series;
    view_.show_series_progress(SeriesProgress{0, count});
    while (!series.over()) {
      for (SeriesOutcome& run : series.take_ready(series_servicing)) {
        const std::optional<std::string> failure =
            run.failure.empty() ? std::nullopt : std::optional(run.failure);
        if (!failure) recent_.keep(run.factor, run.points);
        current_kept_ = !failure && !run.points.empty();
        record_run(LastRun{run.factor, run.factor_is_number, failure, run.factor_value,
                           run.response.value_or(0)});
        last = std::move(run);
      }
      view_.show_series_progress(SeriesProgress{series.ended(), count});
      view_.process_pending_messages();  // may cancel the series, or ask to close
    }
  } catch (...) {
    failed = true;  // the series' end has stopped its runs and waited for them
  }
  series_ = nullptr;
  view_.show_series_progress(std::nullopt);
  if (last) {
    // The series' last run on the chart and in the list, as if it had been the one run of Start.
    points_ = std::move(last->points);
    last_run_ = LastRun{last->factor, last->factor_is_number,
                        last->failure.empty() ? std::nullopt : std::optional(last->failure),
                        last->factor_value, last->response.value_or(0)};
    if (last->response) {
      response_ = response_text(*last->response, format_);
      view_.show_response(response_);
    }
  }
  show_chart();
  view_.set_start_enabled(true);
  running_ = false;
  if (comparison_) show_comparison();
  if (failed) view_.show_error(ErrorReport{std::string(unexpected_error), ""});
  if (close_requested_) {
    close_requested_ = false;
    view_.close();
  }
}

void StationCore::cancel_series() {
  if (series_ != nullptr) series_->stop();
}

}  // namespace motorlab
