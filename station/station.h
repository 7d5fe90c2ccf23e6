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
#include "station/chart_points.h"
#include "station/journal.h"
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
  // The chart as it is shown, painted into a picture file's bytes; throws with the reason.
  virtual std::string chart_picture(PictureFormat format) = 0;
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
  bool running() const { return running_; }
  // Whether the window may close now: not during a run, whose end then closes it; with rows
  // not yet saved, when the user has saved them or chosen not to. A close removes the
  // recovery file unless the user cancelled it.
  bool may_close();
  // During a run the chart takes new points at most this often; the window itself is serviced
  // every 500 steps regardless.
  std::chrono::milliseconds chart_refresh{100};

  // Every point of the latest run (the chart shows what its pixel columns can of them).
  const ChartPoints& chart_points() const { return points_; }
  // The chart's width changed: its points again, for the columns it has now. A run's next
  // batch does it during a run.
  void chart_resized();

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

  // What the menus and the journal's window do. Each save asks for a file name in the folder
  // of the last save (at first the home folder); a save that fails is reported and loses
  // nothing.
  void copy_response();
  void copy_journal_rows(std::span<const std::size_t> selected);  // every row when none
  void save_chart();
  void save_points();   // of the latest run; nothing before the first
  bool save_journal();  // whether the rows are in a file now

  // How a save writes its file: whole or not at all unless replaced; throws with the reason.
  std::function<void(std::string_view path, std::string_view bytes)> write_file;

 private:
  class Run;  // the run driver's window operations on this core

  struct LastRun {
    std::string factor;
    bool factor_is_number = false;
    std::optional<std::string> failure;
    real response = 0;
  };

  void show_chart();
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
  std::string last_folder_;  // where the last file was saved
  bool running_ = false;
  bool close_requested_ = false;
  bool unsaved_ = false;  // the journal changed since it was last saved
  std::filesystem::path recovery_file_;
  bool recovery_failure_told_ = false;
};

}  // namespace motorlab
