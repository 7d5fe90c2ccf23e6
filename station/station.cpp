#include "station/station.h"

#include <algorithm>
#include <ctime>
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
#include "station/recovery.h"
#include "station/useful_range.h"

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

// The longest factor text an error box quotes whole, in characters: a long paste would give a
// box taller than the screen.
constexpr std::size_t quoted_text_limit = 60;

// `message` with the factor text `text` in it cut after quoted_text_limit characters or at its
// first line's end, an ellipsis in its place; the rest of the message stays as it is.
std::string with_short_text(const std::string& message, std::string_view text) {
  std::size_t end = 0, characters = 0;
  while (end < text.size() && characters < quoted_text_limit && text[end] != '\n' &&
         text[end] != '\r') {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
      ++end;  // the rest of a character's bytes
    ++characters;
  }
  const std::size_t at = message.find(text);
  if (end == text.size() || at == std::string::npos) return message;
  std::string shown = message;
  shown.replace(at, text.size(), std::string(text.substr(0, end)) + "…");
  return shown;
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
  LastRun run{std::string(factor_text), true, std::nullopt, std::nullopt, 0};
  std::string hint;
  running_ = true;
  current_kept_ = false;
  Run window(*this);
  try {
    run.response = run_experiment(model_, variant_, factor_text, format_, window, run.factor_value);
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

  if (!run.failure) recent_.keep(run.factor, points_);
  current_kept_ = !run.failure && !points_.empty();
  last_run_ = std::move(run);
  if (comparison_) show_comparison();  // the axes already span the curves compared
  record_run(*last_run_);
  if (last_run_->failure) {
    view_.show_error(ErrorReport{with_short_text(*last_run_->failure, factor_text), hint});
  }
  if (close_requested_) {
    close_requested_ = false;
    view_.close();
  }
}

bool StationCore::may_close() {
  if (running_) close_requested_ = true;
  cancel_series();
  if (running_) return false;
  if (!unsaved_rows_may_go(true)) return false;
  forget_recovery();
  return true;
}

bool StationCore::unsaved_rows_may_go(bool closing) {
  if (!journal_unsaved()) return true;
  switch (view_.ask(unsaved_journal_question(variant_, journal_.size(), closing))) {
    case save_rows:
      return save_journal();
    case drop_rows:
      return true;
    default:
      return false;
  }
}

// The chart is handed what its pixel columns can show of the points (every extreme kept), less
// the points inside level stretches: a view's series costs time in proportion to its points at
// every change and at every repaint.
void StationCore::show_chart() {
  const std::optional<ChartBounds> b = shown_bounds();
  if (points_.empty()) {
    view_.show_chart({}, b ? readable_chart_axes(*b) : ChartAxes{});
    return;
  }
  const std::vector<ChartPoint> drawn =
      without_level_runs(drawn_points(points_.points(), b->min_x, b->max_x, view_.chart_columns()));
  view_.show_chart(drawn, readable_chart_axes(*b));
}

// The curves shown beside the latest run: recent_'s last ones before it.
std::vector<const RecentCurve*> StationCore::earlier_curves() const {
  std::vector<const RecentCurve*> earlier;
  if (!comparison_) return earlier;
  const auto& curves = recent_.curves();
  const std::size_t end = curves.size() - (current_kept_ ? 1 : 0);
  const std::size_t count = std::min(end, RecentCurves::capacity - 1);
  for (std::size_t i = end - count; i < end; ++i)
    earlier.push_back(&curves[i]);
  return earlier;
}

std::optional<ChartBounds> StationCore::shown_bounds() const {
  std::optional<ChartBounds> b;
  if (!points_.empty()) b = points_.bounds();
  for (const RecentCurve* c : earlier_curves())
    b = b ? united(*b, c->bounds) : c->bounds;
  return b;
}

// The earlier curves reduced to `columns` across the x range the axes span.
ChartComparison StationCore::comparison_for(int columns) const {
  ChartComparison c;
  if (!comparison_) return c;
  const std::vector<const RecentCurve*> earlier = earlier_curves();
  const std::optional<ChartBounds> b = shown_bounds();
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    const RecentCurve& r = *earlier[i];
    c.earlier.push_back(
        ComparedCurve{comparison_label(r.factor),
                      without_level_runs(drawn_points(r.points, b->min_x, b->max_x, columns)),
                      compared_colour(variant_.series_colour, earlier.size() - i, earlier.size())});
  }
  if (!points_.empty() && last_run_) c.current = comparison_label(last_run_->factor);
  return c;
}

void StationCore::show_comparison() {
  view_.show_comparison(comparison_for(view_.chart_columns()));
}

void StationCore::set_comparison(bool on) {
  if (comparison_ == on) return;
  comparison_ = on;
  if (running_) return;  // the run's end shows it
  show_chart();
  show_comparison();
}

void StationCore::chart_resized() {
  if (running_) return;
  show_chart();
  if (comparison_) show_comparison();
}

void StationCore::record_run(const LastRun& run) {
  const std::optional<real> response =
      run.failure ? std::nullopt : std::optional<real>(run.response);
  journal_.push_back(
      JournalRow{time_of_day_now(), run.factor,
                 run.failure ? std::string() : response_text(run.response, format_),
                 with_note(run.failure.value_or(std::string()),
                           range_note(variant_, run.factor_value, response, format_)),
                 run.factor_is_number});
  journal_edited();
}

void StationCore::journal_edited() {
  unsaved_ = true;
  if (journal_.empty()) {
    forget_recovery();  // nothing left to lose
  } else {
    keep_for_recovery();
  }
  view_.journal_changed();
}

void StationCore::sort_journal_by_factor() {
  const bool ascending = is_sorted_by_factor(journal_, format_);
  std::vector<JournalRow> sorted = sorted_by_factor(journal_, format_, ascending);
  if (sorted == journal_) return;
  journal_ = std::move(sorted);
  journal_edited();
}

void StationCore::delete_journal_rows(std::span<const std::size_t> selected) {
  std::vector<bool> doomed(journal_.size(), false);
  for (std::size_t i : selected) {
    if (i < journal_.size()) doomed[i] = true;
  }
  std::vector<JournalRow> kept;
  for (std::size_t i = 0; i < journal_.size(); ++i) {
    if (!doomed[i]) kept.push_back(std::move(journal_[i]));
  }
  if (kept.size() == journal_.size()) return;
  journal_ = std::move(kept);
  journal_edited();
}

void StationCore::clear_journal() {
  if (journal_.empty() || !unsaved_rows_may_go(false)) return;
  journal_.clear();
  journal_edited();
}

// The rows of this session go after the restored ones, which are older.
void StationCore::keep_journal_for_recovery(const std::filesystem::path& folder) {
  recovery_file_ = own_recovery_file(folder, variant_);
  std::vector<LeftBehind> left = take_over_left_behind(folder, variant_, format_);
  std::vector<JournalRow> rows;
  for (LeftBehind& l : left) {
    rows.insert(rows.end(), l.read.rows.begin(), l.read.rows.end());
    if (l.read.problem.empty()) continue;
    // Kept for the user to look at, under a name no station takes over.
    std::filesystem::path kept = l.path;
    kept += ".unreadable";
    std::error_code ec;
    std::filesystem::rename(l.path, kept, ec);
    view_.show_error(recovery_unreadable(with_native_separators(os::utf8_of(ec ? l.path : kept)),
                                         l.read.problem, l.read.rows.size()));
    l.path.clear();
  }
  const auto remove_taken = [&left] {
    for (const LeftBehind& l : left) {
      if (!l.path.empty()) os::remove_file(l.path);
    }
  };
  if (rows.empty()) {
    remove_taken();
    if (!journal_.empty()) keep_for_recovery();
    return;
  }
  if (view_.ask(recovery_question(variant_, rows.size(), rows.front().time, rows.back().time)) ==
      forget_rows) {
    remove_taken();
    if (!journal_.empty()) keep_for_recovery();
    return;
  }
  journal_.insert(journal_.begin(), rows.begin(), rows.end());
  unsaved_ = true;
  // The files taken over go once their rows are in this station's own; where that cannot be
  // written they stay, and the next start offers them again.
  if (keep_for_recovery()) remove_taken();
  view_.journal_changed();
}

bool StationCore::keep_for_recovery() {
  if (recovery_file_.empty()) return false;
  try {
    std::error_code ec;
    std::filesystem::create_directories(recovery_file_.parent_path(), ec);
    write_whole_file(os::utf8_of(recovery_file_), recovery_text(variant_, journal_, format_));
    return true;
  } catch (const std::exception& e) {
    if (!recovery_failure_told_) view_.show_error(recovery_not_kept(e.what()));
    recovery_failure_told_ = true;
    return false;
  }
}

void StationCore::forget_recovery() {
  if (!recovery_file_.empty()) os::remove_file(recovery_file_);
}

void StationCore::print() {
  PrintedReport report;
  char when[32] = "";
  if (std::tm local{}; os::local_time(std::time(nullptr), local))
    std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
  report.heading = std::string(variant_.caption) + " (" + std::string(variant_.name) +
                   "): журнал опытов, " + when;
  const std::array<std::string, 3> titles = journal_titles(variant_);
  report.titles = {std::string(journal_time_title), titles[0], titles[1], titles[2]};
  for (const JournalRow& r : journal_)
    report.rows.push_back({r.time, r.factor, r.response, r.message});
  try {
    view_.print(report);
  } catch (const std::exception& e) {
    view_.show_error(print_failure(e.what()));
  }
}

void StationCore::copy_response() {
  if (has_response()) view_.put_on_clipboard(response_);
}

void StationCore::copy_journal_rows(std::span<const std::size_t> selected) {
  if (selected.empty()) {
    view_.put_on_clipboard(journal_clipboard_text(variant_, journal_));
    return;
  }
  std::vector<std::size_t> indices(selected.begin(), selected.end());
  std::sort(indices.begin(), indices.end());
  std::vector<JournalRow> chosen;
  for (std::size_t i : indices) {
    if (i < journal_.size()) chosen.push_back(journal_[i]);
  }
  view_.put_on_clipboard(journal_clipboard_text(variant_, chosen));
}

bool StationCore::save(const SaveDialog& dialog,
                       const std::function<std::string(const std::string& path)>& contents) {
  SaveDialog asked = dialog;
  asked.suggested =
      in_folder(last_folder_.empty() ? os::home_folder() : last_folder_, dialog.suggested);
  const std::string path = view_.choose_file_to_save(asked);
  if (path.empty()) return false;
  try {
    write_file(path, contents(path));
    last_folder_ = folder_of(path);
    view_.show_status(saved_status(with_native_separators(path)));
    return true;
  } catch (const std::exception& e) {
    view_.show_error(save_failure(with_native_separators(path), e.what()));
    return false;
  }
}

ChartDrawing StationCore::picture_drawing() const {
  const PixelSize shown = view_.chart_size();
  const PixelSize size{std::max(1600, 2 * shown.width), std::max(900, 2 * shown.height)};
  const double scale = std::min(static_cast<double>(size.width) / designed_chart_size.width,
                                static_cast<double>(size.height) / designed_chart_size.height);
  ChartDescription chart = station_chart(variant_, format_);
  if (last_run_) chart.title.push_back(run_title(variant_, last_run_->factor, response_));
  if (const std::optional<ChartBounds> b = shown_bounds()) {
    chart.axes = readable_chart_axes(*b);
    if (!points_.empty()) {
      chart.curves.front().points =
          without_level_runs(drawn_points(points_.points(), b->min_x, b->max_x, size.width));
    }
  }
  add_comparison(chart, comparison_for(size.width));  // as the chart shows it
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

// A saved journal needs no recovery file until it changes again.
bool StationCore::save_journal() {
  const bool saved = save(journal_save_dialog(variant_), [this](const std::string&) {
    std::ostringstream csv;
    write_journal_csv(csv, variant_, journal_, format_);
    return csv.str();
  });
  if (saved) {
    unsaved_ = false;
    forget_recovery();
  }
  return saved;
}

}  // namespace motorlab
