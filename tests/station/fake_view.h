// A station view with no toolkit: it keeps what the core shows and answers what it asks.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "station/station.h"

namespace motorlab::testing {

class FakeView final : public StationView {
 public:
  void set_start_enabled(bool enabled) override { start_enabled = enabled; }
  void clear_results() override {
    chart.clear();
    response.reset();
    ++clears;
  }
  void show_response(const std::string& text) override { response = text; }
  int chart_columns() const override { return columns; }
  void show_chart(std::span<const ChartPoint> drawn, const ChartAxes& shown_axes) override {
    chart.assign(drawn.begin(), drawn.end());
    if (!drawn.empty()) axes = shown_axes;
    ++charts_shown;
  }
  void process_pending_messages() override {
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
  // Every character 0.6 of the face's size wide, as a sans serif roughly is.
  TextMetrics measure_text(const ChartFont& font, std::string_view text) const override {
    return TextMetrics{0.6 * font.pixel_size * static_cast<double>(text.size()),
                       0.9 * font.pixel_size, 0.2 * font.pixel_size};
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

  int columns = 700;
  std::function<void()> during_run;  // at each servicing

  bool start_enabled = true;
  std::optional<std::string> response;
  std::vector<ChartPoint> chart;
  ChartAxes axes;
  std::vector<ErrorReport> errors;
  std::vector<SaveDialog> asked;
  std::deque<std::string> answers;  // file names to answer with, "" to cancel
  PixelSize shown_size{577, 302};
  std::vector<PictureFormat> pictures;
  std::vector<ChartDrawing> picture_drawings;
  std::vector<std::string> statuses;
  std::string clipboard;
  int clears = 0, charts_shown = 0, servicings = 0, journal_changes = 0, closes = 0;
};

}  // namespace motorlab::testing
