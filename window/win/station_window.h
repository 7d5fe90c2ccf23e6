// The station window on the Windows API: the factor field, "Пуск", the one-line response list
// and the live chart at their designed places, scaled by the monitor's DPI, with the context
// menus that copy and save, the journal and the help beside it, series and comparison. It shows
// what the station core (station/) decides; each of the core's StationView operations is one
// method here.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "station/station.h"
#include "variants/variants.h"

namespace motorlab {

// The controls' identifiers, in the order the window creates them (Tab goes Start, list,
// chart, field).
enum ControlId : int {
  label1_id = 101,
  label2_id,
  start_id,
  list_id,
  chart_id,
  field_id,
  status_id,
  series_progress_id,  // beside Start while a series runs, with its "Отмена"
  series_cancel_id,
};

// The commands of the context menus (and of their keys: Ctrl+J, F1).
enum MenuCommand : int {
  copy_command = 201,
  save_chart_command,
  save_points_command,
  about_command,
  help_command,
  journal_command,
  series_command,
  comparison_command,
  journal_save_chart_command,  // the journal chart's own menu
  journal_copy_points_command,
};

// The journal window's controls.
enum JournalControlId : int {
  journal_list_id = 301,
  journal_chart_id,
  journal_copy_id,
  journal_save_id,
  journal_delete_id,
  journal_clear_id,
};

// The help window's text.
inline constexpr int help_text_id = 401;

// Asked of the chart control: how many points the latest run has given it (all of them, not
// only those its pixel columns show); of the journal's chart: how many rows it draws.
inline constexpr UINT chart_point_count_message = WM_APP + 1;
// Asked of the chart control: how many curves it draws (the run's and those compared with it).
inline constexpr UINT chart_curve_count_message = WM_APP + 2;

// The first answer's button in a question's task dialog; the others follow.
inline constexpr int question_button_id = 1000;

// The decimal separator of the user's Windows locale (its LOCALE_SDECIMAL).
NumberFormat user_number_format();

class StationWindow final : public StationView {
 public:
  // A window of `variant`'s station, not yet shown; its close ends the thread's message loop
  // when `quits` (the program's window).
  StationWindow(const Variant& variant, NumberFormat format, bool quits = true);
  ~StationWindow();
  StationWindow(const StationWindow&) = delete;
  StationWindow& operator=(const StationWindow&) = delete;

  HWND handle() const { return window_; }
  HWND control(ControlId id) const { return GetDlgItem(window_, id); }
  StationCore& core() { return core_; }

  // The designed size and place on its monitor, shown.
  void show(int show_command = SW_SHOWNORMAL);

  // How an error reaches the user: a message box with the stop icon unless replaced.
  std::function<void(const ErrorReport& error)> report_error;
  // Asks for the name of a file to write (UTF-8); empty: cancelled. The system's save dialog
  // unless replaced.
  std::function<std::string(const SaveDialog& dialog)> ask_file_name;
  // Asks a question with its answers as the buttons; the index of the answer chosen. A task
  // dialog unless replaced.
  std::function<std::size_t(const Question& question)> ask_question;
  // Asks for the printer to print on: its device context, which the print then owns (and
  // deletes); null: cancelled. The system's print dialog unless replaced.
  std::function<HDC()> choose_printer;
  // Asks for a series' from, to and count; none: cancelled. A small dialog unless replaced.
  std::function<std::optional<SeriesTexts>(const SeriesDialog& dialog)> ask_series_texts;

  // The help (F1) and the journal (Ctrl+J) beside the station, made at their first showing;
  // null until then and after their close.
  void show_help();
  void show_journal();
  HWND help_window() const { return help_window_; }
  HWND journal_window() const { return journal_window_; }

  // The program's version for its About box.
  std::string version;

  // The thread's message loop with the window's keys (Tab, Enter), until the window closes.
  int run_message_loop();

  // What the chart's hint says at `at` (the chart's client pixels): the nearest point of the
  // curve, "Время: 0,123456 с" and the quantity below; empty outside the plot or without points.
  std::string chart_point_text(POINT at);

  // `report` drawn on `dc` (a printer's page or a picture), the chart as the window shows it
  // across the page, the table below it; each page is begun and ended by `new_page`. A page is
  // `page` device pixels of `dpi` per inch.
  void draw_report(HDC dc, SIZE page, int dpi, const PrintedReport& report,
                   const std::function<void(bool first)>& new_page);

  // StationView
  void set_start_enabled(bool enabled) override;
  void clear_results() override;
  void show_response(const std::string& text) override;
  int chart_columns() const override;
  void show_chart(std::span<const ChartPoint> drawn, const ChartAxes& axes) override;
  void process_pending_messages() override;
  void show_error(const ErrorReport& error) override;
  std::string choose_file_to_save(const SaveDialog& dialog) override;
  PixelSize chart_size() const override;
  TextMetrics measure_text(const ChartFont& font, std::string_view text) const override;
  std::string chart_picture(PictureFormat format, const ChartDrawing& drawing) override;
  void show_status(const std::string& text) override;
  void journal_changed() override;
  void put_on_clipboard(const std::string& text) override;
  void close() override;
  std::size_t ask(const Question& question) override;
  void print(const PrintedReport& report) override;
  std::optional<SeriesTexts> ask_series(const SeriesDialog& dialog) override;
  void show_series_progress(std::optional<SeriesProgress> progress) override;
  void show_comparison(const ChartComparison& comparison) override;

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK chart_procedure(HWND chart, UINT message, WPARAM w, LPARAM l);
  LRESULT on_message(UINT message, WPARAM w, LPARAM l);
  LRESULT on_chart_message(UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK tool_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK journal_chart_procedure(HWND chart, UINT message, WPARAM w, LPARAM l);
  LRESULT on_tool_message(HWND window, UINT message, WPARAM w, LPARAM l);
  HWND make_tool_window(const std::string& caption, SIZE wanted, SIZE least);
  void lay_out_journal();
  void fill_journal();
  std::vector<std::size_t> selected_journal_rows() const;
  void paint_journal_chart();
  bool is_ours(HWND window) const;
  std::optional<SeriesTexts> series_dialog(const SeriesDialog& dialog);
  void start_series();

  void create_controls();
  void make_fonts();
  void lay_out();
  int scaled(int design_pixels) const;
  void start();
  bool handle_key(const MSG& m);
  void open_menu(HWND control, POINT at);
  void show_about();
  void paint_chart_control();
  const ChartDrawing& chart_drawing();
  void chart_changed();

  const Variant& variant_;
  bool quits_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  UINT dpi_ = 96;
  HFONT window_font_ = nullptr, label_font_ = nullptr, start_font_ = nullptr;
  HWND help_window_ = nullptr;
  HWND journal_window_ = nullptr;
  ChartDescription journal_chart_;
  ChartDrawing journal_drawing_;
  bool journal_laid_out_ = false;
  ChartDescription chart_;
  ChartDrawing drawing_;
  bool laid_out_ = false;
  std::wstring tip_text_;    // the chart's hint while it shows
  std::string shown_point_;  // the point the mouse was last on
  SIZE designed_client_{};   // the chart grows by as much as the window is larger
  StationCore core_;
};

}  // namespace motorlab
