// A station view with no toolkit: it keeps what the core shows and answers what it asks.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "station/station.h"
#include "tests/support/station_names.h"

namespace motorlab::testing {

// Stands in for the station's window in tests: what the core shows is kept in public fields, and
// what the core asks is answered from queues the test fills beforehand. Answers leave a queue from
// the front, one for each request, and an empty queue answers as a user who cancels. Requests are
// recorded even when they are cancelled. FakeStation joins such a view to a core and catches the
// bytes of its saves in memory, so a test sets the answers, drives the core and then reads the
// fields.
class FakeView final : public StationView {
 public:
  void set_start_enabled(bool enabled) override { start_enabled = enabled; }
  // Only the chart and the response go; errors, statuses and the other records pile up over all
  // runs of a test.
  void clear_results() override {
    chart.clear();
    response.reset();
    ++clears;
  }
  void show_response(const std::string& text) override { response = text; }
  int chart_columns() const override { return columns; }
  void show_chart(std::span<const ChartPoint> drawn, const ChartAxes& shown_axes) override {
    chart.assign(drawn.begin(), drawn.end());
    // An empty drawing leaves the axes of the last chart that had points.
    if (!drawn.empty()) axes = shown_axes;
    ++charts_shown;
  }
  void process_pending_messages() override {
    // Counted before the hook runs, so a hook that acts at the third servicing sees 3 here.
    ++servicings;
    if (during_run) during_run();
  }
  void show_error(const ErrorReport& error) override { errors.push_back(error); }
  std::string choose_file_to_save(const SaveDialog& dialog) override {
    asked.push_back(dialog);
    if (answers.empty()) return "";
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  PixelSize chart_size() const override { return shown_size; }
  // Every character, Latin or Cyrillic, 0.6 of the face's size wide, as a sans serif roughly is.
  TextMetrics measure_text(const ChartFont& font, std::string_view text) const override {
    double characters = 0;
    // UTF-8 continuation bytes (10xxxxxx) count as nothing, so a two-byte Cyrillic letter is one
    // character: "ДВС" is 6 bytes but 3 characters, 18 pixels wide at size 10.
    for (char c : text)
      characters += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return TextMetrics{0.6 * font.pixel_size * characters, 0.9 * font.pixel_size,
                       0.2 * font.pixel_size};
  }
  std::string chart_picture(PictureFormat format, const ChartDrawing& drawing) override {
    pictures.push_back(format);
    picture_drawings.push_back(drawing);
    return format == PictureFormat::png ? "PNG bytes" : "<svg/>";
  }
  void show_status(const std::string& text) override { statuses.push_back(text); }
  void journal_changed() override { ++journal_changes; }
  void put_on_clipboard(const std::string& text) override { clipboard = text; }
  void close() override { ++closes; }
  std::size_t ask(const Question& question) override {
    questions.push_back(question);
    if (replies.empty()) return question.cancel;
    const std::size_t reply = replies.front();
    replies.pop_front();
    return reply;
  }
  void print(const PrintedReport& report) override {
    // Thrown before the report is recorded, so `printed` holds only reports that went through.
    if (printer_fails) throw std::runtime_error("the printer is off");
    printed.push_back(report);
  }
  std::optional<SeriesTexts> ask_series(const SeriesDialog& dialog) override {
    series_asked.push_back(dialog);
    // A nullopt inside the queue cancels one dialog and leaves the later answers in place.
    if (series_answers.empty()) return std::nullopt;
    std::optional<SeriesTexts> answer = series_answers.front();
    series_answers.pop_front();
    return answer;
  }
  void show_comparison(const ChartComparison& shown) override {
    comparison = shown;
    ++comparisons_shown;
  }
  void show_series_progress(std::optional<SeriesProgress> shown) override {
    // Repeats of the last value are dropped, but the first is kept even if it is nullopt: nullopt,
    // A, A, nullopt leaves three entries.
    if (progress.empty() || progress.back() != shown) progress.push_back(shown);
  }

  int columns = 700;
  std::function<void()> during_run;  // at each servicing

  bool start_enabled = true;
  std::optional<std::string> response;
  std::vector<ChartPoint> chart;
  ChartAxes axes;
  std::vector<ErrorReport> errors;
  std::vector<SaveDialog> asked;
  std::deque<std::string> answers;  // file names to answer with, "" to cancel
  std::vector<Question> questions;
  std::deque<std::size_t> replies;  // answers to questions; none left: as if the box was closed
  std::vector<PrintedReport> printed;
  bool printer_fails = false;
  PixelSize shown_size{577, 302};
  std::vector<PictureFormat> pictures;
  std::vector<ChartDrawing> picture_drawings;
  std::vector<std::string> statuses;
  std::string clipboard;
  std::vector<SeriesDialog> series_asked;
  std::deque<std::optional<SeriesTexts>> series_answers;  // none: the dialog cancelled
  std::vector<std::optional<SeriesProgress>> progress;    // each change
  ChartComparison comparison;
  int comparisons_shown = 0;
  int clears = 0, charts_shown = 0, servicings = 0, journal_changes = 0, closes = 0;
};

// A core on a fake view whose saves land in `written` (path, bytes) unless the writer fails.
struct FakeStation {
  // The core is built on `view`, so `view` must stay declared before `core`: members are
  // initialised in the order of their declaration.
  explicit FakeStation(std::string_view name = "motorlab-8", NumberFormat format = {','})
      : core(station(name), format, view) {
    // The lambda holds `this`, so a copied or moved FakeStation would still write into the first
    // one. The path and bytes are copied into strings, and a failing writer throws before anything
    // is added to `written`.
    core.write_file = [this](std::string_view path, std::string_view bytes) {
      if (writer_fails) throw std::runtime_error("no room left");
      written.emplace_back(path, bytes);
    };
  }
  FakeView view;
  StationCore core;
  std::vector<std::pair<std::string, std::string>> written;
  bool writer_fails = false;
};

}  // namespace motorlab::testing
