#include "station/station.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "run/run_driver.h"
#include "run/trace_csv.h"
#include "station/field.h"
#include "station/os.h"
#include "station/output_file.h"

namespace motorlab {
namespace {

using Clock = std::chrono::steady_clock;

// `name` in `folder`, as a path to suggest.
std::string in_folder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The folder a saved file is in: its path up to the last separator ("/" for a file in the root),
// the working folder for a bare name.
std::string folder_of(const std::string& path) {
  constexpr bool windows = std::filesystem::path::preferred_separator == '\\';
  const std::size_t at = windows ? path.find_last_of("/\\") : path.rfind('/');
  if (at == std::string::npos) {
    std::error_code ec;
    return os::utf8_of(std::filesystem::current_path(ec));
  }
  return at == 0 ? "/" : path.substr(0, at);
}

// A path as the system writes it: with '\' between the folders on Windows.
std::string with_native_separators(std::string path) {
  if constexpr (std::filesystem::path::preferred_separator == '\\')
    std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace

// The five operations of a run on this core. The points wait in the core's buffer and reach the
// view in one batch whenever it is serviced, and once more at the end.
class StationCore::Run final : public RunWindow {
 public:
  explicit Run(StationCore& core) : core_(core), last_refresh_(Clock::now()) {}

  void set_start_enabled(bool enabled) override { core_.view_.set_start_enabled(enabled); }

  void clear_results() override {
    core_.points_.clear();
    core_.response_.clear();
    core_.view_.clear_results();
  }

  void add_chart_point(double x, double y) override { core_.points_.add(x, y); }

  void append_response(const std::string& text) override {
    core_.response_ = text;
    core_.view_.show_response(text);
  }

  // The window answers at every servicing; the chart, whose relayout and repaint cost a few
  // milliseconds, takes the new points at most every chart_refresh, which still shows a long
  // run growing and keeps a short one from paying for pictures nobody could follow.
  void process_pending_messages() override {
    if (Clock::now() - last_refresh_ >= core_.chart_refresh) {
      core_.show_chart();
      last_refresh_ = Clock::now();
    }
    core_.view_.process_pending_messages();
  }

 private:
  StationCore& core_;
  Clock::time_point last_refresh_;
};

StationCore::StationCore(const Variant& variant, NumberFormat format, StationView& view)
    : write_file(write_whole_file), variant_(variant), format_(format), view_(view) {}

std::string StationCore::factor_default() const {
  return default_factor_text(variant_, format_);
}

void StationCore::start(std::string_view factor_text) {
  if (running_) return;  // Start is disabled during a run; a call from code waits too
  LastRun run{std::string(factor_text), true, std::nullopt, 0};
  std::string hint;
  running_ = true;
  Run window(*this);
  try {
    run.response = run_experiment(model_, variant_, factor_text, format_, window);
  } catch (const ConversionError& e) {
    run.failure = e.what();
    hint = conversion_hint(variant_, format_);
    run.factor_is_number = false;
  } catch (const std::exception& e) {
    run.failure = e.what();
    hint = model_error_hint(variant_, format_);
  } catch (...) {
    run.failure = std::string(unexpected_error);
  }
  show_chart();
  running_ = false;

  last_run_ = std::move(run);
  record_run(*last_run_);
  if (last_run_->failure) view_.show_error(ErrorReport{*last_run_->failure, hint});
  if (close_requested_) {
    close_requested_ = false;
    view_.close();
  }
}

bool StationCore::may_close() {
  if (running_) close_requested_ = true;
  return !running_;
}

// The chart is handed what its pixel columns can show of the points (every extreme kept), less
// the points inside level stretches: a view's series costs time in proportion to its points at
// every change and at every repaint.
void StationCore::show_chart() {
  if (points_.empty()) {
    view_.show_chart({}, ChartAxes{});
    return;
  }
  const ChartBounds b = points_.bounds();
  const std::vector<ChartPoint> drawn =
      without_level_runs(drawn_points(points_.points(), b.min_x, b.max_x, view_.chart_columns()));
  view_.show_chart(drawn, readable_chart_axes(b));
}

void StationCore::chart_resized() {
  if (!running_) show_chart();
}

void StationCore::record_run(const LastRun& run) {
  journal_.push_back(JournalRow{time_of_day_now(), run.factor,
                                run.failure ? std::string() : response_text(run.response, format_),
                                run.failure.value_or(std::string()), run.factor_is_number});
  view_.journal_changed();
}

void StationCore::copy_response() {
  if (has_response()) view_.put_on_clipboard(response_);
}

void StationCore::copy_journal_rows(std::span<const std::size_t> selected) {
  if (selected.empty()) {
    view_.put_on_clipboard(journal_clipboard_text(journal_));
    return;
  }
  std::vector<std::size_t> indices(selected.begin(), selected.end());
  std::sort(indices.begin(), indices.end());
  std::vector<JournalRow> chosen;
  for (std::size_t i : indices) {
    if (i < journal_.size()) chosen.push_back(journal_[i]);
  }
  view_.put_on_clipboard(journal_clipboard_text(chosen));
}

void StationCore::save(const SaveDialog& dialog,
                       const std::function<std::string(const std::string& path)>& contents) {
  SaveDialog asked = dialog;
  asked.suggested =
      in_folder(last_folder_.empty() ? os::home_folder() : last_folder_, dialog.suggested);
  const std::string path = view_.choose_file_to_save(asked);
  if (path.empty()) return;
  try {
    write_file(path, contents(path));
    last_folder_ = folder_of(path);
    view_.show_status(saved_status(with_native_separators(path)));
  } catch (const std::exception& e) {
    view_.show_error(save_failure(with_native_separators(path), e.what()));
  }
}

ChartDrawing StationCore::picture_drawing() const {
  const PixelSize shown = view_.chart_size();
  const PixelSize size{std::max(1600, 2 * shown.width), std::max(900, 2 * shown.height)};
  const double scale = std::min(static_cast<double>(size.width) / designed_chart_size.width,
                                static_cast<double>(size.height) / designed_chart_size.height);
  ChartDescription chart = station_chart(variant_, format_);
  if (last_run_) chart.title.push_back(run_title(variant_, last_run_->factor, response_));
  if (!points_.empty()) {
    const ChartBounds b = points_.bounds();
    chart.axes = readable_chart_axes(b);
    chart.curves.front().points =
        without_level_runs(drawn_points(points_.points(), b.min_x, b.max_x, size.width));
  }
  return lay_out_chart(chart, size.width, size.height, scale,
                       [this](const ChartFont& font, std::string_view text) {
                         return view_.measure_text(font, text);
                       });
}

void StationCore::save_chart() {
  const std::string factor = last_run_ && last_run_->factor_is_number ? last_run_->factor : "";
  save(chart_save_dialog(variant_, factor), [this](const std::string& path) {
    const std::optional<PictureFormat> format = picture_format_of(path);
    if (!format) throw std::runtime_error(std::string(picture_name_error));
    return view_.chart_picture(*format, picture_drawing());
  });
}

void StationCore::save_points() {
  if (!last_run_) return;
  save(points_save_dialog(variant_), [this](const std::string&) {
    const LastRun& r = *last_run_;
    // The factor as the runner shows it, so that both files read alike.
    const std::string factor =
        r.factor_is_number ? with_point(r.factor, format_) : std::string(trimmed(r.factor));
    std::vector<std::pair<double, double>> points;
    points.reserve(points_.points().size());
    for (const ChartPoint& p : points_.points())
      points.emplace_back(p.x, p.y);
    std::ostringstream csv;
    // 15 digits, as the runner writes by default and the list shows the response.
    write_trace(csv, variant_, factor, points, 15);
    write_outcome(csv, r.failure, response_info(variant_),
                  response_text(r.response, NumberFormat{'.'}));
    return csv.str();
  });
}

void StationCore::save_journal() {
  save(journal_save_dialog(variant_), [this](const std::string&) {
    std::ostringstream csv;
    write_journal_csv(csv, variant_, journal_, format_);
    return csv.str();
  });
}

}  // namespace motorlab
