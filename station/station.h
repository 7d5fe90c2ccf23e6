// What a station does, whatever shows it: Start and the one run it allows at a time, the chart's
// points of the latest run, the response, the journal of the session's runs, copying and saving.
// A view shows it through StationView; the run itself is the run driver's.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/data.h"
#include "numeric/number_text.h"
#include "station/chart_axes.h"
#include "station/chart_drawing.h"
#include "station/chart_points.h"
#include "station/journal.h"
#include "station/recent_curves.h"
#include "station/series.h"
#include "station/texts.h"
#include "variants/variants.h"

namespace motorlab {

// What a print holds besides the chart: a heading and the journal's table.
struct PrintedReport {
  std::string heading;                // the station, and when it was printed
  std::array<std::string, 4> titles;  // time, factor, response, message
  std::vector<std::array<std::string, 4>> rows;
};

// What the core needs of a window. Texts are UTF-8.
class StationView {
 public:
  virtual void set_start_enabled(bool enabled) = 0;
  // Takes the curve off the chart and the line out of the response list, on the screen at once.
  virtual void clear_results() = 0;
  virtual void show_response(const std::string& text) = 0;
  // The pixel columns across the chart, in device pixels: what its curve is reduced to.
  virtual int chart_columns() const = 0;
  // Replaces the curve with `drawn` (already reduced) on `axes`; with no points it only clears
  // the curve and leaves the axes as they are.
  virtual void show_chart(std::span<const ChartPoint> drawn, const ChartAxes& axes) = 0;
  // Lets the window answer the user (and the system) during a run.
  virtual void process_pending_messages() = 0;
  virtual void show_error(const ErrorReport& error) = 0;
  // Asks for the name of a file to write; `dialog.suggested` is a path. Empty: cancelled.
  virtual std::string choose_file_to_save(const SaveDialog& dialog) = 0;
  // The chart's size on the screen, in the window's (logical) pixels.
  virtual PixelSize chart_size() const = 0;
  // A text in a chart's face as this view draws it, for laying a chart out.
  virtual TextMetrics measure_text(const ChartFont& font, std::string_view text) const = 0;
  // `drawing` painted into a picture file's bytes (an SVG may be chart_svg's); throws with the
  // reason.
  virtual std::string chart_picture(PictureFormat format, const ChartDrawing& drawing) = 0;
  // A short message for the user that needs no answer (where a file was saved).
  virtual void show_status(const std::string& text) = 0;
  // The journal has a new row.
  virtual void journal_changed() = 0;
  virtual void put_on_clipboard(const std::string& text) = 0;
  // Closes the window (a close the core held during a run).
  virtual void close() = 0;
  // Asks `question` in a box and returns the index of the answer chosen.
  virtual std::size_t ask(const Question& question) = 0;
  // Prints `report` with the chart as it is shown, to a printer or a file the user chooses;
  // returns when printed or cancelled, throws with the reason when it failed.
  virtual void print(const PrintedReport& report) = 0;
  // Asks for a series of runs, starting from `dialog.texts`; none when the user cancelled.
  virtual std::optional<SeriesTexts> ask_series(const SeriesDialog& dialog) = 0;
  // How far the series under way is (the view offers to cancel it meanwhile); none once it is
  // over.
  virtual void show_series_progress(std::optional<SeriesProgress> progress) = 0;
  // The earlier runs' curves beside the one shown, on the axes of the last show_chart; none
  // (comparison off) takes them away.
  virtual void show_comparison(const ChartComparison& comparison) = 0;

 protected:
  ~StationView() = default;
};

class StationCore {
 public:
  // `format` gives the decimal separator of what the user types and sees.
  StationCore(const Variant& variant, NumberFormat format, StationView& view);
  StationCore(const StationCore&) = delete;
  StationCore& operator=(const StationCore&) = delete;

  const Variant& variant() const { return variant_; }
  NumberFormat number_format() const { return format_; }
  // What the factor field holds at first.
  std::string factor_default() const;

  // One experiment with `factor_text`, on the caller's thread, the view serviced every 500th
  // step; the outcome goes to the view, an error with its hint, and to the journal. During a
  // run it does nothing.
  void start(std::string_view factor_text);
  // A run or a series is under way.
  bool running() const { return running_; }
  // Whether the window may close now: not during a run, whose end then closes it, nor during a
  // series, which is cancelled first; with rows not yet saved, when the user has saved them or
  // chosen not to. A close removes the recovery file unless the user cancelled it.
  bool may_close();

  // Asks the view for a series of runs and runs it: each run in an engine of its own on a worker
  // thread (series_jobs of them, 0: one per core), while this thread hands the view each row in
  // factor order as soon as the rows before it are there, and services the view in between.
  // A failed run gives its row with its message and the series goes on. At the end the chart and
  // the response show the series' last run. Texts that are no series are reported and asked
  // again. During a run or a series it does nothing.
  void start_series();
  bool series_running() const { return series_ != nullptr; }
  // Stops the series under way: runs cut short leave no row, the rows done stay.
  void cancel_series();
  int series_jobs = 0;
  // During a run the chart takes new points at most this often; the window itself is serviced
  // every 500 steps regardless.
  std::chrono::milliseconds chart_refresh{100};

  // Every point of the latest run (the chart shows what its pixel columns can of them).
  const ChartPoints& chart_points() const { return points_; }
  // The chart's width changed: its points again, for the columns it has now. A run's next
  // batch does it during a run.
  void chart_resized();

  // The chart of the latest run as a saved picture shows it: the station and the run in its
  // title, at least 1600 x 900 pixels and at least twice the size of the window's chart.
  ChartDrawing picture_drawing() const;

  bool has_response() const { return !response_.empty(); }
  bool has_last_run() const { return last_run_.has_value(); }
  // The runs of this session, oldest first unless sorted.
  const std::vector<JournalRow>& journal() const { return journal_; }
  // The journal has rows that no save holds yet.
  bool journal_unsaved() const { return unsaved_ && !journal_.empty(); }

  // The journal's table: ordered by X, the smallest first (and the largest first if it was
  // already so); the rows at `selected` removed; every row removed, once the user has saved
  // them or chosen not to.
  void sort_journal_by_factor();
  void delete_journal_rows(std::span<const std::size_t> selected);
  void clear_journal();

  // From now on every change of the journal is also written to this station's recovery file
  // in `folder`; first, the rows that earlier runs of the station left there unsaved are
  // offered back. A file that cannot be read whole is kept and the user told why.
  void keep_journal_for_recovery(const std::filesystem::path& folder);
  // The recovery file of this station, empty before keep_journal_for_recovery.
  const std::filesystem::path& recovery_file() const { return recovery_file_; }

  // The chart and the journal to a printer or a file.
  void print();

  // The curves of the last runs that completed, the latest last, with their factor texts.
  const RecentCurves& recent_curves() const { return recent_; }
  // Comparison: the chart keeps the curves of the runs before the one it shows (as many as
  // recent_curves holds, but one), each with its factor in a legend, and its axes span them all.
  // Off at first, when the chart shows the latest run alone.
  void set_comparison(bool on);
  bool comparison() const { return comparison_; }

  // What the menus and the journal's window do. Each save asks for a file name in the folder
  // of the last save (at first the home folder); a save that fails is reported and loses
  // nothing.
  void copy_response();
  void copy_journal_rows(std::span<const std::size_t> selected);  // every row when none
  void save_chart();
  void save_points();   // of the latest run; nothing before the first
  bool save_journal();  // whether the rows are in a file now
  // The journal's Y(X) chart (journal_chart): its points to the clipboard, as a header and X, Y
  // by X; the chart into a picture file of 1600 x 900 pixels, as a saved chart of a run is at
  // least.
  void copy_journal_points();
  void save_journal_chart();
  ChartDrawing journal_picture_drawing() const;

  // How a save writes its file: whole or not at all unless replaced; throws with the reason.
  std::function<void(std::string_view path, std::string_view bytes)> write_file;

 private:
  class Run;  // the run driver's window operations on this core

  struct LastRun {
    std::string factor;
    bool factor_is_number = false;
    std::optional<std::string> failure;
    std::optional<real> factor_value;  // what the text stood for, once the run read it
    real response = 0;
  };

  void show_chart();
  std::vector<const RecentCurve*> earlier_curves() const;
  std::optional<ChartBounds> shown_bounds() const;  // of the run shown and those compared
  ChartComparison comparison_for(int columns) const;
  void show_comparison();
  void record_run(const LastRun& run);
  void journal_edited();
  // Whether the journal's unsaved rows may go: none, saved now, or the user lets them go.
  bool unsaved_rows_may_go(bool closing);
  bool keep_for_recovery();  // whether the file holds the rows now
  void forget_recovery();
  bool save(const SaveDialog& dialog,
            const std::function<std::string(const std::string& path)>& contents);

  const Variant& variant_;
  NumberFormat format_;
  StationView& view_;
  Model model_;
  ChartPoints points_;    // of the latest run
  std::string response_;  // the response shown, empty when none
  std::optional<LastRun> last_run_;
  std::vector<JournalRow> journal_;
  RecentCurves recent_;
  bool current_kept_ = false;  // the run shown is recent_'s latest
  bool comparison_ = false;
  SeriesRun* series_ = nullptr;              // the series under way
  std::optional<SeriesTexts> series_texts_;  // what the last series was asked with
  std::string last_folder_;                  // where the last file was saved
  bool running_ = false;
  bool close_requested_ = false;
  bool unsaved_ = false;  // the journal changed since it was last saved
  std::filesystem::path recovery_file_;
  bool recovery_failure_told_ = false;
};

}  // namespace motorlab
