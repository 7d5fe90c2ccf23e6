// What a station does, whatever shows it: Start and the one run it allows at a time, the chart's
// points of the latest run, the response, the journal of the session's runs, copying and saving.
// A view shows it through StationView; the run itself is the run driver's.
#pragma once

#include <chrono>
#include <cstddef>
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
#include "station/texts.h"
#include "variants/variants.h"

namespace motorlab {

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
  // Whether the window may close now: not during a run, whose end then closes it.
  bool may_close();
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
  // The runs of this session, oldest first.
  const std::vector<JournalRow>& journal() const { return journal_; }

  // What the menus and the journal's window do. Each save asks for a file name in the folder
  // of the last save (at first the home folder); a save that fails is reported and loses
  // nothing.
  void copy_response();
  void copy_journal_rows(std::span<const std::size_t> selected);  // every row when none
  void save_chart();
  void save_points();  // of the latest run; nothing before the first
  void save_journal();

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
  void save(const SaveDialog& dialog,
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
};

}  // namespace motorlab
