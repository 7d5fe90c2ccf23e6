// The Windows station window, driven as a user drives it: texts set and clicks and keys posted
// to its controls, what it shows read back through the Windows API.
#include "window/win/station_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "station/field.h"
#include "station/help.h"
#include "station/journal.h"
#include "station/journal_curve.h"
#include "station/texts.h"
#include "tests/station/fake_view.h"
#include "tests/support/station_names.h"
#include "variants/variants.h"
#include "window/win/chart_gdiplus.h"

namespace motorlab {
namespace {

std::wstring text_of(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<std::wstring> list_lines(HWND list) {
  std::vector<std::wstring> lines;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring line(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    line.resize(static_cast<std::size_t>(
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
    lines.push_back(line);
  }
  return lines;
}

// Whether a picture control of `box` shows `icon`.
bool shows_icon(HWND box, HICON icon) {
  for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0)) == icon)
      return true;
  }
  return false;
}

// Hands every waiting message to its window, as the program's loop does, until `done` or a
// minute has passed.
template <class Done>
bool pump_until(StationWindow& w, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    w.process_pending_messages();
    Sleep(1);
  }
  return true;
}

void click_start(StationWindow& w) {
  PostMessageW(w.handle(), WM_COMMAND, MAKEWPARAM(start_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(w.control(start_id)));
}

// What the station core itself gives for `factor`, without a window.
struct CoreOutcome {
  std::string response;
  std::size_t points = 0;
  std::vector<ErrorReport> errors;
};
CoreOutcome core_outcome(const Variant& v, NumberFormat format, const std::string& factor) {
  testing::FakeView view;
  StationCore core(v, format, view);
  core.start(factor);
  return CoreOutcome{view.response.value_or(""), core.chart_points().points().size(), view.errors};
}

class StationWindowTest : public ::testing::Test {
 protected:
  GdiplusSession gdiplus;
};

// Each station's window: its caption, its default factor in the user's separator, and after a
// posted Start the core's response text in the list and all of the run's points on the chart.
TEST_F(StationWindowTest, EveryStationShowsItsRowAndItsDefaultRun) {
  for (const NumberFormat format : {NumberFormat{','}, NumberFormat{'.'}}) {
    for (const Variant& v : catalogue()) {
      SCOPED_TRACE(std::string(v.name) + " with '" + format.decimal_separator + "'");
      StationWindow w(v, format, false);
      EXPECT_EQ(text_of(w.handle()), to_wide(v.caption));
      EXPECT_EQ(text_of(w.control(label1_id)), to_wide(v.response_caption));
      EXPECT_EQ(text_of(w.control(label2_id)), to_wide(v.factor_caption));
      EXPECT_EQ(text_of(w.control(start_id)), L"Пуск");
      const std::wstring factor = text_of(w.control(field_id));
      EXPECT_EQ(factor, to_wide(default_factor_text(v, format)));
      EXPECT_TRUE(list_lines(w.control(list_id)).empty());

      click_start(w);
      const HWND list = w.control(list_id);
      ASSERT_TRUE(pump_until(w, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
      const CoreOutcome expected = core_outcome(v, format, to_utf8(factor));
      EXPECT_EQ(list_lines(list), std::vector<std::wstring>{to_wide(expected.response)});
      EXPECT_EQ(static_cast<std::size_t>(
                    SendMessageW(w.control(chart_id), chart_point_count_message, 0, 0)),
                expected.points);
      EXPECT_GT(expected.points, 250u);
      EXPECT_TRUE(IsWindowEnabled(w.control(start_id)));
      if (v.name == "motorlab-8") {
        EXPECT_EQ(list_lines(list).front(),
                  format.decimal_separator == ',' ? L"0,504521639001234" : L"0.504521639001234");
      }
    }
  }
}

// An experiment none of the nine stations is: its own captions, and the core's run of it.
TEST_F(StationWindowTest, TheTenthExperimentShowsItsQuantitiesAndRunsThem) {
  const Variant tenth = testing::tenth_experiment();
  StationWindow w(tenth, NumberFormat{','}, false);
  EXPECT_EQ(text_of(w.handle()), to_wide(tenth.caption));
  EXPECT_EQ(text_of(w.control(label1_id)), L"Ср. индикаторное давление, МПа. (Y)");
  EXPECT_EQ(text_of(w.control(label2_id)), L"Момент нагрузки, Н·м. (Х)");
  EXPECT_EQ(text_of(w.control(field_id)), L"20");
  click_start(w);
  const HWND list = w.control(list_id);
  ASSERT_TRUE(pump_until(w, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
  const CoreOutcome expected = core_outcome(tenth, NumberFormat{','}, "20");
  EXPECT_TRUE(expected.errors.empty());
  EXPECT_EQ(list_lines(list), std::vector<std::wstring>{to_wide(expected.response)});
  EXPECT_EQ(
      static_cast<std::size_t>(SendMessageW(w.control(chart_id), chart_point_count_message, 0, 0)),
      expected.points);
}

// A second run replaces the first: one line, the same text, the same points.
TEST_F(StationWindowTest, ARunAfterARunShowsOnlyTheLatest) {
  StationWindow w(*find_variant("motorlab-3"), NumberFormat{','}, false);
  const HWND list = w.control(list_id);
  std::vector<std::wstring> first;
  for (int run = 0; run < 2; ++run) {
    click_start(w);
    ASSERT_TRUE(pump_until(w, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
    if (run == 0) first = list_lines(list);
  }
  EXPECT_EQ(list_lines(list), first);
}

// A factor typed into the field and Enter pressed there run it, as Start does.
TEST_F(StationWindowTest, EnterInTheFieldRunsTheTypedFactor) {
  const Variant& v = *find_variant("motorlab-9");
  StationWindow w(v, NumberFormat{','}, false);
  const HWND field = w.control(field_id);
  SetWindowTextW(field, L"");
  SetFocus(field);
  for (const wchar_t c : std::wstring(L"0,031"))
    PostMessageW(field, WM_CHAR, c, 1);
  PostMessageW(field, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(field, WM_KEYUP, VK_RETURN, 0xC0000001);
  const HWND list = w.control(list_id);
  ASSERT_TRUE(pump_until(w, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
  EXPECT_EQ(text_of(field), L"0,031");
  EXPECT_EQ(list_lines(list), std::vector<std::wstring>{
                                  to_wide(core_outcome(v, NumberFormat{','}, "0,031").response)});
}

// A text that is not a number in the user's separator: the error with its message word for
// word and its hint, nothing in the list or on the chart, Start enabled again.
TEST_F(StationWindowTest, AFactorThatIsNoNumberIsReportedAndAddsNothing) {
  const Variant& v = *find_variant("motorlab-8");
  for (const std::wstring& text :
       {std::wstring(L"0.0368"), std::wstring(L""), std::wstring(L"абв")}) {
    StationWindow w(v, NumberFormat{','}, false);
    std::vector<ErrorReport> reported;
    w.report_error = [&](const ErrorReport& e) { reported.push_back(e); };
    SetWindowTextW(w.control(field_id), text.c_str());
    click_start(w);
    ASSERT_TRUE(pump_until(w, [&] { return !reported.empty(); }));
    const std::string factor = to_utf8(text);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front().message, "'" + factor + "' is not a valid floating point value");
    EXPECT_EQ(reported, core_outcome(v, NumberFormat{','}, factor).errors);
    EXPECT_FALSE(reported.front().hint.empty());
    EXPECT_TRUE(list_lines(w.control(list_id)).empty());
    EXPECT_EQ(SendMessageW(w.control(chart_id), chart_point_count_message, 0, 0), 0);
    EXPECT_TRUE(IsWindowEnabled(w.control(start_id)));
  }
}

// The error box itself: the system's message box, its text the message and below it the hint.
TEST_F(StationWindowTest, TheErrorBoxShowsTheMessageAndItsHint) {
  const Variant& v = *find_variant("motorlab-1");
  StationWindow w(v, NumberFormat{','}, false);
  SetWindowTextW(w.control(field_id), L"0.06");
  const std::wstring caption = to_wide(v.caption);
  std::wstring shown;
  bool has_stop_icon = false;
  std::thread reader([&] {
    for (int i = 0; i < 3000 && shown.empty(); ++i) {
      if (const HWND box = FindWindowW(L"#32770", caption.c_str())) {
        shown = text_of(GetDlgItem(box, 0xFFFF));  // the box's text
        has_stop_icon = shows_icon(box, LoadIconW(nullptr, IDI_HAND));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(10);
    }
  });
  SendMessageW(w.handle(), WM_COMMAND, MAKEWPARAM(start_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(w.control(start_id)));
  reader.join();
  const std::vector<ErrorReport> expected = core_outcome(v, NumberFormat{','}, "0.06").errors;
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(shown, to_wide(expected.front().message + "\n\n" + expected.front().hint));
  EXPECT_TRUE(has_stop_icon);
  EXPECT_TRUE(IsWindowEnabled(w.control(start_id)));
}

// A close asked for during a run waits for the run's response, then closes the window.
TEST_F(StationWindowTest, ACloseDuringARunTakesEffectAfterIt) {
  StationWindow w(*find_variant("motorlab-8"), NumberFormat{','}, false);
  std::vector<Question> asked;
  w.ask_question = [&](const Question& q) {
    asked.push_back(q);
    return std::size_t{drop_rows};
  };
  const HWND window = w.handle();
  const HWND list = w.control(list_id);
  PostMessageW(window, WM_CLOSE, 0, 0);  // handled at the run's first servicing
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(start_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(w.control(start_id)));
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(list_lines(list).size(), 1u);
  ASSERT_TRUE(pump_until(w, [&] { return !IsWindow(window); }));
  // Its row was not saved: the close asked before it went.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].answers.size(), 3u);
}

// Tab goes from Start to the list, the chart and the field; the controls lie at the design's
// places, scaled from its 120 pixels per inch to the window's.
TEST_F(StationWindowTest, TabOrderAndDesignedPlaces) {
  const Variant& v = *find_variant("motorlab-8");
  StationWindow w(v, NumberFormat{','}, false);
  const HWND order[] = {w.control(start_id), w.control(list_id), w.control(chart_id),
                        w.control(field_id)};
  for (std::size_t i = 0; i < std::size(order); ++i)
    EXPECT_EQ(GetNextDlgTabItem(w.handle(), order[i], FALSE), order[(i + 1) % std::size(order)]);

  const double scale = GetDpiForWindow(w.handle()) / 120.0;
  const auto at = [&](ControlId id) {
    RECT r{};
    GetWindowRect(w.control(id), &r);
    MapWindowPoints(HWND_DESKTOP, w.handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const auto s = [&](int design) { return static_cast<LONG>(std::lround(design * scale)); };
  const RECT start = at(start_id), field = at(field_id), chart = at(chart_id);
  EXPECT_EQ((std::vector<LONG>{start.left, start.top, start.right - start.left,
                               start.bottom - start.top}),
            (std::vector<LONG>{s(64), s(488), s(81), s(33)}));
  EXPECT_EQ((std::vector<LONG>{field.left, field.top, field.right - field.left}),
            (std::vector<LONG>{s(136), s(48), s(65)}));
  EXPECT_EQ((std::vector<LONG>{chart.left, chart.top}), (std::vector<LONG>{s(24), s(88)}));
  EXPECT_GE(chart.right - chart.left, s(721));
}

// The chart saved from the window as PNG and as SVG, and the response copied.
TEST_F(StationWindowTest, SavesTheChartAndCopiesTheResponse) {
  StationWindow w(*find_variant("motorlab-5"), NumberFormat{','}, false);
  click_start(w);
  const HWND list = w.control(list_id);
  ASSERT_TRUE(pump_until(w, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / L"motorlab window test график";
  std::filesystem::create_directories(folder);
  for (const auto& [name, start] : {std::pair{L"chart.png", std::string("\x89PNG\r\n")},
                                    std::pair{L"chart.svg", std::string("<?xml")}}) {
    const std::filesystem::path path = folder / name;
    std::filesystem::remove(path);
    std::vector<SaveDialog> asked;
    w.ask_file_name = [&](const SaveDialog& d) {
      asked.push_back(d);
      return to_utf8(path.wstring());
    };
    w.core().save_chart();
    ASSERT_EQ(asked.size(), 1u);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, start.size()), start);
  }
  std::filesystem::remove_all(folder);

  // Ctrl+C on the list, as the menu's Copy.
  ASSERT_TRUE(OpenClipboard(w.handle()));
  EmptyClipboard();
  CloseClipboard();
  BYTE keys[256]{};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(list, WM_KEYDOWN, 'C', 1);
  w.process_pending_messages();
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  ASSERT_TRUE(OpenClipboard(w.handle()));
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  const std::wstring copied(static_cast<const wchar_t*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(std::vector<std::wstring>{copied}, list_lines(list));
}

// The chart's hint: the point under the mouse, in the chart's separator; none off the plot.
TEST_F(StationWindowTest, TheChartsHintIsThePointUnderTheMouse) {
  StationWindow w(*find_variant("motorlab-8"), NumberFormat{','}, false);
  RECT r{};
  GetClientRect(w.control(chart_id), &r);
  const POINT centre{r.right / 2, r.bottom / 2};
  EXPECT_EQ(w.chart_point_text(centre), "");  // no run yet
  click_start(w);
  const HWND list = w.control(list_id);
  ASSERT_TRUE(pump_until(w, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
  const std::string text = w.chart_point_text(centre);
  EXPECT_TRUE(text.starts_with("Время: 0,1")) << text;
  EXPECT_NE(text.find("m_цил: "), std::string::npos) << text;
  EXPECT_EQ(w.chart_point_text(POINT{2, 2}), "");  // on the panel, outside the plot
}

// The separator of the user's locale is one of the two the station reads.
TEST(UserNumberFormat, IsACommaOrAPoint) {
  const char s = user_number_format().decimal_separator;
  EXPECT_TRUE(s == ',' || s == '.');
}

// F1 in the field, or "Справка" in a menu, opens the station's help beside it, one window
// however often asked for, its text the station's help with Windows' line ends.
TEST_F(StationWindowTest, F1ShowsTheStationsHelpBesideIt) {
  const Variant& v = *find_variant("motorlab-3");
  StationWindow w(v, NumberFormat{','}, false);
  w.show();
  PostMessageW(w.control(field_id), WM_KEYDOWN, VK_F1, 1);
  ASSERT_TRUE(pump_until(w, [&] { return w.help_window() != nullptr; }));
  const HWND help = w.help_window();
  EXPECT_TRUE(IsWindowVisible(help));
  EXPECT_EQ(text_of(help), to_wide(help_title(v)));
  EXPECT_EQ(text_of(help), L"Справка — " + to_wide(v.caption));
  std::wstring expected;
  for (const wchar_t c : to_wide(help_text(v, NumberFormat{','}))) {
    if (c == L'\n') expected += L'\r';
    expected += c;
  }
  const HWND text = GetDlgItem(help, help_text_id);
  EXPECT_EQ(text_of(text), expected);
  EXPECT_TRUE(GetWindowLongW(text, GWL_STYLE) & ES_READONLY);

  PostMessageW(w.handle(), WM_COMMAND, help_command, 0);  // the menus' item
  w.process_pending_messages();
  EXPECT_EQ(w.help_window(), help);
  // Inside the screen's free area.
  RECT area{}, frame{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(help, &frame);
  EXPECT_GE(frame.left, area.left);
  EXPECT_LE(frame.right, area.right);
  EXPECT_GE(frame.top, area.top);
  EXPECT_LE(frame.bottom, area.bottom);

  SendMessageW(help, WM_CLOSE, 0, 0);
  EXPECT_EQ(w.help_window(), nullptr);
  PostMessageW(w.control(start_id), WM_KEYDOWN, VK_F1, 1);
  ASSERT_TRUE(pump_until(w, [&] { return w.help_window() != nullptr; }));
}

std::wstring cell(HWND list, int row, int column) {
  wchar_t text[256]{};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

// The journal's rows in the window's table, cell by cell as the core gives them.
void expect_table_is_journal(StationWindow& w) {
  const HWND list = GetDlgItem(w.journal_window(), journal_list_id);
  const std::vector<JournalRow>& rows = w.core().journal();
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i);
    EXPECT_EQ(cell(list, r, 0), to_wide(rows[i].time));
    const std::array<std::string, 3> cells = journal_cells(rows[i]);
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(cell(list, r, c + 1), to_wide(cells[static_cast<std::size_t>(c)])) << i << c;
  }
  const HWND chart = GetDlgItem(w.journal_window(), journal_chart_id);
  EXPECT_EQ(static_cast<std::size_t>(SendMessageW(chart, chart_point_count_message, 0, 0)),
            journal_curve(rows, w.core().number_format()).points.size());
}

void click(HWND window, int id) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// The journal after three runs (one of them failed): its table and its Y(X) chart follow the
// core's rows as runs come and as the user sorts, deletes, copies and clears them.
TEST_F(StationWindowTest, TheJournalWindowShowsAndEditsTheCoresRows) {
  const Variant& v = *find_variant("motorlab-8");
  StationWindow w(v, NumberFormat{','}, false);
  std::vector<ErrorReport> errors;
  w.report_error = [&](const ErrorReport& e) { errors.push_back(e); };
  std::vector<Question> asked;
  w.ask_question = [&](const Question& q) {
    asked.push_back(q);
    return std::size_t{drop_rows};
  };
  w.show();
  const auto run = [&](const wchar_t* factor) {
    const std::size_t before = w.core().journal().size();
    SetWindowTextW(w.control(field_id), factor);
    click_start(w);
    ASSERT_TRUE(pump_until(w, [&] { return w.core().journal().size() == before + 1; }));
  };
  run(L"0,04");
  PostMessageW(w.control(field_id), WM_COMMAND, journal_command, 0);
  PostMessageW(w.handle(), WM_COMMAND, journal_command, 0);
  ASSERT_TRUE(pump_until(w, [&] { return w.journal_window() != nullptr; }));
  const HWND journal = w.journal_window();
  EXPECT_EQ(text_of(journal), L"Журнал опытов — " + to_wide(v.caption));
  const HWND list = GetDlgItem(journal, journal_list_id);
  // The core's column titles, the time first.
  const std::array<std::string, 3> titles = journal_titles(v);
  for (int c = 0; c < 4; ++c) {
    wchar_t title[256]{};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 256;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(std::wstring(title), to_wide(c == 0 ? std::string(journal_time_title)
                                                  : titles[static_cast<std::size_t>(c - 1)]));
  }
  run(L"0,03");
  run(L"0,03x");  // no number: reported, and in the journal with its message
  run(L"0,035");
  EXPECT_EQ(errors.size(), 1u);
  ASSERT_EQ(w.core().journal().size(), 4u);
  expect_table_is_journal(w);
  EXPECT_EQ(SendMessageW(GetDlgItem(journal, journal_chart_id), chart_point_count_message, 0, 0),
            3);

  // A click on X's title sorts by X.
  NMLISTVIEW header{};
  header.hdr.hwndFrom = list;
  header.hdr.idFrom = journal_list_id;
  header.hdr.code = LVN_COLUMNCLICK;
  header.iSubItem = 1;
  SendMessageW(journal, WM_NOTIFY, journal_list_id, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(cell(list, 0, 1), L"0,03");
  EXPECT_EQ(cell(list, 1, 1), L"0,035");
  EXPECT_EQ(cell(list, 2, 1), L"0,04");
  expect_table_is_journal(w);

  // Copy with no row selected: every row, under the header.
  ASSERT_TRUE(OpenClipboard(w.handle()));
  EmptyClipboard();
  CloseClipboard();
  click(journal, journal_copy_id);
  ASSERT_TRUE(OpenClipboard(w.handle()));
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  const std::wstring copied(static_cast<const wchar_t*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(copied, to_wide(journal_clipboard_text(v, w.core().journal())));

  // The chart's menu: its points copied, the chart saved as a picture.
  SendMessageW(journal, WM_COMMAND, journal_copy_points_command, 0);
  ASSERT_TRUE(OpenClipboard(w.handle()));
  const HANDLE points = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(points, nullptr);
  const std::wstring points_text(static_cast<const wchar_t*>(GlobalLock(points)));
  GlobalUnlock(points);
  CloseClipboard();
  EXPECT_EQ(points_text,
            to_wide(journal_points_text(v, w.core().journal(), w.core().number_format())));
  const std::filesystem::path picture =
      std::filesystem::temp_directory_path() / L"motorlab journal test.png";
  std::filesystem::remove(picture);
  w.ask_file_name = [&](const SaveDialog&) { return to_utf8(picture.wstring()); };
  SendMessageW(journal, WM_COMMAND, journal_save_chart_command, 0);
  EXPECT_GT(std::filesystem::file_size(picture), 1000u);
  std::filesystem::remove(picture);

  // The first two rows selected and deleted.
  LVITEMW selected{};
  selected.stateMask = LVIS_SELECTED;
  selected.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selected));
  SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));
  click(journal, journal_delete_id);
  ASSERT_EQ(w.core().journal().size(), 2u);
  EXPECT_EQ(w.core().journal().front().factor, "0,04");
  expect_table_is_journal(w);

  // Cleared once the unsaved rows may go.
  click(journal, journal_clear_id);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(w.core().journal().empty());
  expect_table_is_journal(w);

  // Closed, it is made again when asked for.
  SendMessageW(journal, WM_CLOSE, 0, 0);
  EXPECT_EQ(w.journal_window(), nullptr);
}

// What a thread timer sees of the series bar while a series runs (the series services the
// window's messages, timers among them), and a click on its "Отмена" when asked for.
struct SeriesWatch {
  HWND bar = nullptr, cancel = nullptr, window = nullptr;
  bool seen = false, click_cancel = false, clicked = false;
};
SeriesWatch watch;
void CALLBACK watch_series(HWND, UINT, UINT_PTR, DWORD) {
  if (!IsWindowVisible(watch.bar) || !IsWindowVisible(watch.cancel)) return;
  watch.seen = true;
  if (watch.click_cancel && !watch.clicked) {
    PostMessageW(watch.window, WM_COMMAND, MAKEWPARAM(series_cancel_id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(watch.cancel));
    watch.clicked = true;
  }
}

// "Серия…" asks for the series and runs it with the window live: the progress bar and "Отмена"
// beside Start meanwhile, every run in the journal in X order, the chart on the last; "Отмена"
// stops a long one, keeping the rows done.
TEST_F(StationWindowTest, ASeriesRunsWithItsProgressAndCanBeCancelled) {
  const Variant& v = *find_variant("motorlab-8");
  StationWindow w(v, NumberFormat{','}, false);
  w.show();
  std::vector<SeriesDialog> asked;
  w.ask_series_texts = [&](const SeriesDialog& d) -> std::optional<SeriesTexts> {
    asked.push_back(d);
    return SeriesTexts{"0,03", "0,04", "5"};
  };
  const HWND bar = w.control(series_progress_id), cancel = w.control(series_cancel_id);
  watch = SeriesWatch{bar, cancel, w.handle()};
  const UINT_PTR timer = SetTimer(nullptr, 0, 5, watch_series);
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_FALSE(IsWindowVisible(cancel));
  PostMessageW(w.handle(), WM_COMMAND, series_command, 0);
  ASSERT_TRUE(pump_until(w, [&] { return !asked.empty() && !w.core().series_running(); }));
  EXPECT_TRUE(watch.seen);
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_FALSE(IsWindowVisible(cancel));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().factor_caption, v.factor_caption);
  const std::vector<JournalRow> rows = w.core().journal();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(is_sorted_by_factor(rows, NumberFormat{','}));
  for (const JournalRow& r : rows)
    EXPECT_FALSE(r.response.empty()) << r.factor;
  // The list and the chart show the last run of the series.
  EXPECT_EQ(list_lines(w.control(list_id)),
            std::vector<std::wstring>{to_wide(rows.back().response)});
  EXPECT_EQ(
      static_cast<std::size_t>(SendMessageW(w.control(chart_id), chart_point_count_message, 0, 0)),
      core_outcome(v, NumberFormat{','}, rows.back().factor).points);

  // A long one, cancelled as soon as its bar shows.
  w.core().series_jobs = 1;
  w.ask_series_texts = [&](const SeriesDialog&) -> std::optional<SeriesTexts> {
    return SeriesTexts{"0,03", "0,04", "200"};
  };
  watch = SeriesWatch{bar, cancel, w.handle(), false, true};
  PostMessageW(w.handle(), WM_COMMAND, series_command, 0);
  ASSERT_TRUE(pump_until(w, [&] { return watch.clicked && !w.core().series_running(); }));
  EXPECT_GE(w.core().journal().size(), 5u);
  EXPECT_LT(w.core().journal().size(), 205u);
  EXPECT_FALSE(IsWindowVisible(cancel));
  KillTimer(nullptr, timer);

  // Cancelled in its dialog: nothing runs.
  const std::size_t before = w.core().journal().size();
  w.ask_series_texts = [](const SeriesDialog&) -> std::optional<SeriesTexts> {
    return std::nullopt;
  };
  PostMessageW(w.handle(), WM_COMMAND, series_command, 0);
  w.process_pending_messages();
  EXPECT_EQ(w.core().journal().size(), before);
}

// The series dialog itself, answered as a user does: its fields typed into, Enter on "Пуск";
// the station waits, disabled, until then.
struct DialogAnswer {
  HWND station = nullptr;
  bool station_was_disabled = false, answered = false;
  std::wstring first_from;
};
DialogAnswer dialog_answer;
void CALLBACK answer_series_dialog(HWND, UINT, UINT_PTR, DWORD) {
  const HWND dialog = FindWindowW(L"motorlab.series", nullptr);
  if (dialog == nullptr || dialog_answer.answered || !IsWindowVisible(dialog)) return;
  dialog_answer.answered = true;
  dialog_answer.station_was_disabled = !IsWindowEnabled(dialog_answer.station);
  dialog_answer.first_from = text_of(GetDlgItem(dialog, 501));
  SetWindowTextW(GetDlgItem(dialog, 501), L"0,03");
  SetWindowTextW(GetDlgItem(dialog, 502), L"0,035");
  SetWindowTextW(GetDlgItem(dialog, 503), L"3");
  PostMessageW(GetDlgItem(dialog, 503), WM_KEYDOWN, VK_RETURN, 1);
}

TEST_F(StationWindowTest, TheSeriesDialogAsksFromToAndCount) {
  StationWindow w(*find_variant("motorlab-8"), NumberFormat{','}, false);
  w.show();
  dialog_answer = DialogAnswer{w.handle()};
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, answer_series_dialog);
  PostMessageW(w.handle(), WM_COMMAND, series_command, 0);
  ASSERT_TRUE(pump_until(w, [&] { return w.core().journal().size() == 3; }));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(dialog_answer.station_was_disabled);
  EXPECT_FALSE(dialog_answer.first_from.empty());  // the core's first suggestion
  EXPECT_TRUE(IsWindowEnabled(w.handle()));
  EXPECT_EQ(FindWindowW(L"motorlab.series", nullptr), nullptr);
  EXPECT_EQ(w.core().journal().front().factor, "0,03");
  EXPECT_EQ(w.core().journal().back().factor, "0,035");
}

// Comparison from the chart's menu: the earlier runs' curves under the latest, none again when
// it is turned off.
TEST_F(StationWindowTest, ComparisonKeepsTheEarlierCurvesOnTheChart) {
  StationWindow w(*find_variant("motorlab-8"), NumberFormat{','}, false);
  const HWND chart = w.control(chart_id);
  const auto run = [&](const wchar_t* factor) {
    const std::size_t before = w.core().journal().size();
    SetWindowTextW(w.control(field_id), factor);
    click_start(w);
    ASSERT_TRUE(pump_until(w, [&] { return w.core().journal().size() == before + 1; }));
  };
  run(L"0,03");
  EXPECT_EQ(SendMessageW(chart, chart_curve_count_message, 0, 0), 1);
  PostMessageW(w.handle(), WM_COMMAND, comparison_command, 0);
  w.process_pending_messages();
  EXPECT_TRUE(w.core().comparison());
  run(L"0,035");
  run(L"0,04");
  EXPECT_EQ(SendMessageW(chart, chart_curve_count_message, 0, 0), 3);
  PostMessageW(w.handle(), WM_COMMAND, comparison_command, 0);
  w.process_pending_messages();
  EXPECT_FALSE(w.core().comparison());
  EXPECT_EQ(SendMessageW(chart, chart_curve_count_message, 0, 0), 1);
}

// The texts a metafile's records draw.
int CALLBACK collect_texts(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM l) {
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                         t->emrtext.offString);
    reinterpret_cast<std::vector<std::wstring>*>(l)->emplace_back(chars, t->emrtext.nChars);
  }
  return 1;
}

// Ctrl+P prints the chart and the journal: the heading and every row drawn on the pages, as
// many pages as the rows need; a cancelled printer dialog prints nothing, a printer that does
// not start is reported.
TEST_F(StationWindowTest, PrintsTheHeadingTheChartAndTheJournalsRows) {
  StationWindow w(*find_variant("motorlab-8"), NumberFormat{','}, false);
  std::vector<ErrorReport> errors;
  w.report_error = [&](const ErrorReport& e) { errors.push_back(e); };
  click_start(w);
  ASSERT_TRUE(pump_until(w, [&] { return w.core().journal().size() == 1; }));

  int asked = 0;
  w.choose_printer = [&]() -> HDC {
    ++asked;
    return nullptr;
  };
  BYTE keys[256]{};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(w.control(field_id), WM_KEYDOWN, 'P', 1);
  w.process_pending_messages();
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(errors.empty());

  // A device that is no printer: the print fails and says so.
  w.choose_printer = [] { return CreateCompatibleDC(nullptr); };
  w.core().print();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front().message.find("Печать не удалась"), std::string::npos);

  PrintedReport report;
  report.heading = "ДВС 8 (motorlab-8), 25.12.2026 10:00";
  report.titles = {"Время", "X", "Y", "Сообщение"};
  for (int i = 0; i < 150; ++i)
    report.rows.push_back({"10:00:00", "0," + std::to_string(100 + i), "0,5", ""});
  const HDC emf = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(emf, nullptr);
  std::vector<bool> pages;
  w.draw_report(emf, SIZE{2400, 3300}, 300, report, [&](bool first) { pages.push_back(first); });
  const HENHMETAFILE picture = CloseEnhMetaFile(emf);
  std::vector<std::wstring> texts;
  EnumEnhMetaFile(nullptr, picture, collect_texts, &texts, nullptr);
  DeleteEnhMetaFile(picture);
  ASSERT_GE(pages.size(), 2u);  // 150 rows of 10-point lines need more than a page
  EXPECT_TRUE(pages.front());
  EXPECT_EQ(std::count(pages.begin(), pages.end(), true), 1);
  const auto drawn = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), to_wide(t)) != texts.end();
  };
  EXPECT_TRUE(drawn(report.heading));
  EXPECT_TRUE(drawn("Сообщение"));
  EXPECT_TRUE(drawn("0,100"));
  EXPECT_TRUE(drawn("0,249"));
}

}  // namespace
}  // namespace motorlab
