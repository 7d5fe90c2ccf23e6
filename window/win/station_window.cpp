/*
 * Runs a station's Win32 windows: the form with its chart, the help and journal windows, and the
 * dialogs. Input comes through handle_key() and the window procedures and goes to the station
 * core; results come back through the show, ask and choose methods. Both charts are laid out once
 * and reused until laid_out_ or journal_laid_out_ is cleared. Messages can be handled in the
 * middle of a run through process_pending_messages(), so handlers test core_.running() before they
 * change what a run depends on. The window must exist before fonts, controls and their layout,
 * which follow in that order.
 */
#include "window/win/station_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "station/chart_svg.h"
#include "station/field.h"
#include "station/help.h"
#include "station/journal.h"
#include "station/journal_curve.h"
#include "station/placement.h"
#include "station/recent_curves.h"
#include "station/series.h"
#include "station/texts.h"
#include "station/useful_range.h"
#include "window/win/chart_gdiplus.h"

namespace motorlab {
namespace {

constexpr wchar_t window_class[] = L"motorlab.station";
constexpr wchar_t chart_class[] = L"motorlab.chart";
constexpr int form_width = 844, form_height = 587;  // outer size, design pixels
constexpr double design_dpi = 120;
constexpr UINT_PTR status_timer = 1;
constexpr UINT status_shown_ms = 20000;  // long enough to read a path, short enough to go stale

constexpr wchar_t tool_class[] = L"motorlab.tool";
constexpr wchar_t journal_chart_class[] = L"motorlab.journal_chart";
constexpr wchar_t series_class[] = L"motorlab.series";

// What the series dialog's window procedure shares with the loop that waits for it.
struct SeriesAnswer {
  // done ends the waiting loop; accepted is true after Start and stays false after Cancel or the
  // close box.
  bool done = false, accepted = false;
};
// From, To and the count, in the order in which series_dialog() makes and reads them.
constexpr int series_field_ids[] = {501, 502, 503};

// The SeriesAnswer given to CreateWindowExW arrives with WM_NCCREATE and is stored with the
// window; messages before that find null and get the default treatment. An answer sets flags and
// nothing more: series_dialog() reads the fields and then destroys the window itself.
LRESULT CALLBACK series_procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(
        dialog, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  auto* answer = reinterpret_cast<SeriesAnswer*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (answer != nullptr && message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    answer->done = true;
    answer->accepted = LOWORD(w) == IDOK;
    return 0;
  }
  // Kept from the default procedure, which would destroy the window while its fields are still to
  // be read.
  if (answer != nullptr && message == WM_CLOSE) {
    answer->done = true;
    return 0;
  }
  // The class is no system dialog, so it has to say itself which button Enter presses when
  // IsDialogMessageW asks.
  if (message == DM_GETDEFID) return MAKELRESULT(IDOK, DC_HASDEFID);
  return DefWindowProcW(dialog, message, w, l);
}

// The light grey the layout is drawn on, the scroll-bar grey of Windows' own theme: a fixed
// colour, so that every theme (and the Qt view) shows the window alike.
HBRUSH background_brush() {
  // Made once and shared by the window class and the labels, so no code here deletes it.
  static const HBRUSH brush = CreateSolidBrush(RGB(200, 200, 200));
  return brush;
}

// The design's face, in its TrueType form; the system maps it where it is missing.
constexpr wchar_t window_face[] = L"Microsoft Sans Serif";

HFONT make_font(int character_height, UINT dpi, bool bold) {
  // A negative height asks for the height of the characters themselves, without the leading above
  // them. 13 design pixels at 96 dpi give MulDiv(13, 96, 120) = 10. The caller deletes the font.
  return CreateFontW(-MulDiv(character_height, static_cast<int>(dpi), static_cast<int>(design_dpi)),
                     0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, window_face);
}

SIZE text_size(HWND control, HFONT font, const std::wstring& text) {
  HDC dc = GetDC(control);
  // A DC fresh from GetDC holds the system's default font, whatever the control uses; the wanted
  // one is selected to measure with and taken out again before the DC goes back.
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

std::wstring window_text(HWND control) {
  // One place more for the zero that GetWindowTextW writes. The resize then cuts the text to the
  // count really copied, which can be less than the length announced.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// "Рисунок PNG (*.png);;Рисунок SVG (*.svg)" as the save dialog's pairs of name and pattern,
// each ended by a zero, the whole by two; the first pattern's ending is the default.
std::wstring dialog_filters(const std::string& filters, std::wstring& first_ending) {
  std::wstring result;
  std::string_view rest = filters;
  while (!rest.empty()) {
    // For the last entry find gives npos, which makes substr take all that is left and ends the
    // loop.
    const std::size_t end = rest.find(";;");
    const std::string_view name = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    const std::size_t open = name.rfind('(');
    const std::size_t close = name.rfind(')');
    // An entry without parentheses serves as its own pattern.
    std::string_view pattern = name;
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
      pattern = name.substr(open + 1, close - open - 1);
    // Of *.png the ending is png, without the dot, as lpstrDefExt wants it. A pattern with another
    // start leaves the default to a later entry.
    if (first_ending.empty() && pattern.starts_with("*."))
      first_ending = to_wide(pattern.substr(2));
    result += to_wide(name);
    // Added as a single character, because a zero inside a literal would end the text there.
    result += L'\0';
    result += to_wide(pattern);
    result += L'\0';
  }
  result += L'\0';
  return result;
}

// A path with the system's separators, as the save dialog wants its first name.
std::wstring native_path(std::string_view path) {
  std::wstring wide = to_wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// A text with Windows' line ends, as a multi-line edit control shows them.
std::wstring with_crlf(const std::wstring& text) {
  std::wstring out;
  // Room for one line end in 16 characters; a text with more of them just grows the string.
  out.reserve(text.size() + text.size() / 16);
  for (const wchar_t c : text) {
    // Expects lone line feeds: a text that already has carriage returns before them would get a
    // second one.
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

// The system's frame of a window, as a screen rectangle.
ScreenRect frame_of(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Registers the classes of the help and journal windows, the journal's chart and the series
// dialog. With a second station in the same program the calls fail because the classes exist,
// which does no harm, so their results are not looked at.
void register_tool_classes(HINSTANCE instance, WNDPROC tool, WNDPROC journal_chart) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = tool;
  c.hInstance = instance;
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class names a system colour as its background by the colour's index plus one.
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = tool_class;
  c.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  RegisterClassExW(&c);
  WNDCLASSEXW k{};
  k.cbSize = sizeof k;
  // The picture is laid out for the control's size, so a change of size repaints all of it. There
  // is no background brush, as the painting fills the whole area.
  k.style = CS_HREDRAW | CS_VREDRAW;
  k.lpfnWndProc = journal_chart;
  k.hInstance = instance;
  k.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  k.lpszClassName = journal_chart_class;
  RegisterClassExW(&k);
  WNDCLASSEXW d{};
  d.cbSize = sizeof d;
  d.lpfnWndProc = series_procedure;
  d.hInstance = instance;
  d.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  d.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  d.lpszClassName = series_class;
  RegisterClassExW(&d);
}

void register_classes(HINSTANCE instance, WNDPROC window, WNDPROC chart) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = window;
  c.hInstance = instance;
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.hbrBackground = background_brush();
  c.lpszClassName = window_class;
  // The program's icon, resource 1, where it has one.
  c.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  c.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXSMICON),
                                            GetSystemMetrics(SM_CYSMICON), 0));
  RegisterClassExW(&c);  // a second window finds it registered
  WNDCLASSEXW k{};
  k.cbSize = sizeof k;
  k.style = CS_HREDRAW | CS_VREDRAW;
  k.lpfnWndProc = chart;
  k.hInstance = instance;
  k.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  k.lpszClassName = chart_class;
  RegisterClassExW(&k);
}

}  // namespace

NumberFormat user_number_format() {
  // The decimal sign of the user's Windows settings; a point stands in when it cannot be read. The
  // count returned includes the ending zero, so 0 can just mean failure.
  wchar_t separator[8]{};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 0)
    return NumberFormat{'.'};
  return number_format_of_decimal_point(to_utf8(separator));
}

// CreateWindowExW sends messages before it returns, so the core and the chart are set up ahead of
// it, and window_procedure() fills in window_ from the first of them that carries this object.
StationWindow::StationWindow(const Variant& variant, NumberFormat format, bool quits)
    : variant_(variant), quits_(quits), core_(variant, format, *this) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  register_classes(instance, &StationWindow::window_procedure, &StationWindow::chart_procedure);
  register_tool_classes(instance, &StationWindow::tool_procedure,
                        &StationWindow::journal_chart_procedure);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  chart_ = station_chart(variant, format);
  chart_.axes = readable_chart_axes(ChartBounds{0, 1, 0, 1});  // until a run's points arrive
  chart_.look.panel_border = true;                             // the chart's single border
  // At its designed place, so that it takes the DPI of the monitor there.
  window_ = CreateWindowExW(0, window_class, to_wide(variant.caption).c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, variant.left, variant.top,
                            form_width, form_height, nullptr, nullptr, instance, this);
  if (window_ == nullptr) throw std::runtime_error("the station's window could not be made");
  // scaled() and make_fonts() count with this value, so it is read before either is called.
  dpi_ = GetDpiForWindow(window_);
  // The dialogs are kept in function members, and show_error(), ask(), choose_file_to_save(),
  // ask_series() and print() go through them: another function assigned to a member takes that
  // dialog's place.
  report_error = [this](const ErrorReport& e) {
    std::wstring text = to_wide(e.message);
    if (!e.hint.empty()) text += L"\n\n" + to_wide(e.hint);
    MessageBoxW(window_, text.c_str(), to_wide(variant_.caption).c_str(), MB_OK | MB_ICONSTOP);
  };
  // The answers are the buttons, with their own words: a message box could only say Yes and No.
  ask_question = [this](const Question& q) {
    const std::wstring caption = to_wide(q.caption), text = to_wide(q.text);
    // The buttons point into these strings, so the list is complete before the first button is
    // made; a later addition could move them.
    std::vector<std::wstring> words;
    for (const std::string& a : q.answers)
      words.push_back(to_wide(a));
    std::vector<TASKDIALOG_BUTTON> buttons;
    // The ids count up from question_button_id, so the answer's index is the chosen id less that
    // base: base + 2 is the third answer.
    for (std::size_t i = 0; i < words.size(); ++i)
      buttons.push_back(
          TASKDIALOG_BUTTON{question_button_id + static_cast<int>(i), words[i].c_str()});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = window_;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = question_button_id;
    int chosen = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) return q.cancel;
    // An id outside the answers' range gives the question's own cancel answer, as does a dialog
    // that could not be shown.
    const int index = chosen - question_button_id;
    return index >= 0 && static_cast<std::size_t>(index) < q.answers.size()
               ? static_cast<std::size_t>(index)
               : q.cancel;
  };
  ask_file_name = [this](const SaveDialog& d) {
    std::wstring ending;
    const std::wstring filters = dialog_filters(d.filters, ending);
    std::wstring name = native_path(d.suggested);
    // The buffer brings the suggested name and takes the chosen one, so it is grown to at least
    // 32768 characters for long paths. The result is read up to its first zero.
    name.resize(std::max<std::size_t>(name.size() + 1, 32768), L'\0');
    const std::wstring caption = to_wide(d.caption);
    OPENFILENAMEW f{};
    f.lStructSize = sizeof f;
    f.hwndOwner = window_;
    f.lpstrFilter = filters.c_str();
    f.nFilterIndex = 1;
    f.lpstrFile = name.data();
    f.nMaxFile = static_cast<DWORD>(name.size());
    f.lpstrTitle = caption.c_str();
    // The dialog adds this ending to a name typed without one.
    f.lpstrDefExt = ending.empty() ? nullptr : ending.c_str();
    // OFN_NOCHANGEDIR leaves the program's current directory as it was, so relative paths mean the
    // same after the dialog.
    f.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    // Cancelled or failed, the dialog gives an empty name.
    if (!GetSaveFileNameW(&f)) return std::string();
    return to_utf8(name.c_str());
  };
  ask_series_texts = [this](const SeriesDialog& d) { return series_dialog(d); };
  choose_printer = [this]() -> HDC {
    PRINTDLGW p{};
    p.lStructSize = sizeof p;
    p.hwndOwner = window_;
    // PD_RETURNDC makes the dialog return a device context for the chosen printer. It belongs to
    // the caller, and print() deletes it.
    p.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    if (!PrintDlgW(&p)) return nullptr;
    // The dialog allocates both blocks and leaves them to its caller; the device context works
    // without them.
    if (p.hDevMode != nullptr) GlobalFree(p.hDevMode);
    if (p.hDevNames != nullptr) GlobalFree(p.hDevNames);
    return p.hDC;
  };
  make_fonts();
  create_controls();
  lay_out();
}

StationWindow::~StationWindow() {
  // The list holds copies of the handles, as on_tool_message() clears the members while the
  // windows are being destroyed.
  for (HWND tool : {help_window_, journal_window_})
    if (tool != nullptr) DestroyWindow(tool);
  if (window_ != nullptr) {
    // Cleared first, so that the WM_DESTROY sent by the next call posts no quit: the end of this
    // object need not be the end of the program.
    quits_ = false;
    DestroyWindow(window_);
  }
  // The fonts go last, when the controls that use them are gone.
  for (HFONT f : {window_font_, label_font_, start_font_})
    if (f != nullptr) DeleteObject(f);
}

// 81 design pixels at 96 dpi are 81 * 0.8 = 64.8, rounded to 65; at 120 dpi they stay 81.
int StationWindow::scaled(int design_pixels) const {
  return static_cast<int>(std::lround(design_pixels * (dpi_ / design_dpi)));
}

// Called again when the DPI changes. The old fonts are deleted here, so lay_out() has to follow
// and give the form's controls the new ones.
void StationWindow::make_fonts() {
  for (HFONT f : {window_font_, label_font_, start_font_})
    if (f != nullptr) DeleteObject(f);
  window_font_ = make_font(13, dpi_, false);
  label_font_ = make_font(15, dpi_, false);
  start_font_ = make_font(15, dpi_, true);
}

// In the design's order of creation, which is also the Tab order: Start, the list, the chart,
// the field.
void StationWindow::create_controls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto make = [&](const wchar_t* cls, const std::wstring& text, DWORD style, DWORD ex,
                        int id) {
    // One pixel large for now; lay_out() sets places and fonts. For a child window the menu
    // parameter carries its id.
    return CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 1, 1,
                           window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                           nullptr);
  };
  make(L"STATIC", to_wide(variant_.response_caption), SS_LEFT | SS_NOPREFIX, 0, label1_id);
  make(L"STATIC", to_wide(variant_.factor_caption), SS_LEFT | SS_NOPREFIX, 0, label2_id);
  make(L"BUTTON", to_wide(control_text::start), WS_TABSTOP | BS_DEFPUSHBUTTON, 0, start_id);
  make(L"LISTBOX", L"", WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, WS_EX_CLIENTEDGE, list_id);
  const HWND chart = make(chart_class, L"", WS_TABSTOP, 0, chart_id);
  // chart_procedure() finds the station through this pointer; until it is set, the chart's
  // messages get the default treatment.
  SetWindowLongPtrW(chart, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  make(L"EDIT", to_wide(core_.factor_default()), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
       field_id);
  // Beside Start, in the room the design leaves there: where a file was saved.
  make(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE, 0, status_id);
  // Hidden until show_status() has something to say; the progress bar and its button below wait
  // for show_series_progress() in the same way.
  ShowWindow(control(status_id), SW_HIDE);
  make(PROGRESS_CLASSW, L"", 0, 0, series_progress_id);
  ShowWindow(control(series_progress_id), SW_HIDE);
  make(L"BUTTON", to_wide(series_text::cancel), WS_TABSTOP | BS_PUSHBUTTON, 0, series_cancel_id);
  ShowWindow(control(series_cancel_id), SW_HIDE);

  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                             nullptr, instance, nullptr);
  const auto hint = [&](ControlId id, std::string_view text) {
    std::wstring wide = to_wide(text);
    TTTOOLINFOW tool{};
    // The size without the structure's last member, since older common controls refuse the longer
    // one.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // TTF_IDISHWND says that uId is a window handle and not a number; TTF_SUBCLASS lets the
    // tooltip watch that window's mouse messages by itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(id));
    tool.lpszText = wide.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  };
  hint(start_id, control_text::start_hint);
  hint(list_id, control_text::response_hint);
  hint(field_id, factor_hint(variant_, core_.number_format()));
  hint(series_cancel_id, series_text::cancel_hint);
  // The chart's hint is the point under the mouse, asked for when it shows.
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control(chart_id));
  // With this value the tooltip sends TTN_GETDISPINFOW to the station's window, where on_message()
  // supplies the text.
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // A tooltip honours line breaks once a greatest width is set.
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 1000);  // its two lines as they are
  SetFocus(control(start_id));
}

// Every place and font for the window's DPI: the design's pixels at 120 per inch, scaled.
void StationWindow::lay_out() {
  const auto place = [&](ControlId id, int x, int y, int w, int h, HFONT font) {
    // SWP_NOZORDER keeps the order of creation, and with it the Tab order.
    SetWindowPos(control(id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  };
  // A caption is as large as its text: where the face here is larger than the design's, the
  // label grows to the right and down instead of cutting its text off.
  const auto place_label = [&](ControlId id, const std::string_view text, int left, int top,
                               int width) {
    // The designed size is the least: a label designed 16 high whose text needs 18 pixels gets 18.
    const SIZE needed = text_size(control(id), label_font_, to_wide(text));
    place(id, scaled(left), scaled(top), std::max(scaled(width), static_cast<int>(needed.cx)),
          std::max(scaled(16), static_cast<int>(needed.cy)), label_font_);
  };
  place_label(label1_id, variant_.response_caption, 528, 11, variant_.response_label_width);
  place_label(label2_id, variant_.factor_caption, variant_.factor_label_left, 16,
              variant_.factor_label_width);
  place(start_id, scaled(64), scaled(488), scaled(81), scaled(33), start_font_);
  // As wide as the widest response needs (the design's 97 pixels held nine digits), and never
  // less high than its line.
  int text_width = 0, text_height = 0;
  for (const std::string& t : widest_responses(core_.number_format())) {
    const SIZE s = text_size(control(list_id), window_font_, to_wide(t));
    text_width = std::max(text_width, static_cast<int>(s.cx));
    text_height = std::max(text_height, static_cast<int>(s.cy));
  }
  const int frame = 2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi_);
  // With an edge of 2 pixels frame is 4, so at 120 dpi a response 110 wide needs 110 + 8 + 8 = 126
  // pixels, which beats the designed 97.
  place(list_id, scaled(552), scaled(40), std::max(scaled(97), text_width + 2 * frame + scaled(8)),
        std::max(scaled(25), text_height + 2 * frame + 2), window_font_);
  place(field_id, scaled(136), scaled(48), scaled(65), scaled(24), window_font_);
  place(status_id, scaled(160), scaled(488), scaled(745 - 160), scaled(33), window_font_);
  // The bar and its button take the room of the status line above; show_series_progress() hides
  // that line when it shows them.
  place(series_progress_id, scaled(160), scaled(492), scaled(300), scaled(25), window_font_);
  place(series_cancel_id, scaled(472), scaled(488), scaled(81), scaled(33), window_font_);
  SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(window_font_), FALSE);

  // The designed outer size gives the client size the chart was designed in; a larger window
  // gives the chart the room.
  RECT outer{0, 0, scaled(form_width), scaled(form_height)};
  // The system's function goes from client to outer size, and the way back is needed. So the outer
  // size is grown by a frame, and the same amount is then taken off: 844 that grows to 860 has 16
  // of frame and leaves 2 * 844 - 860 = 828.
  RECT inner = outer;
  AdjustWindowRectExForDpi(&inner, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi_);
  designed_client_ = SIZE{2 * outer.right - (inner.right - inner.left),
                          2 * outer.bottom - (inner.bottom - inner.top)};
  RECT client{};
  GetClientRect(window_, &client);
  // In a window smaller than designed the difference is negative; the chart then keeps its
  // designed size instead of shrinking.
  const int extra_w =
      std::max(0, static_cast<int>(client.right) - static_cast<int>(designed_client_.cx));
  const int extra_h =
      std::max(0, static_cast<int>(client.bottom) - static_cast<int>(designed_client_.cy));
  // No font here, as the chart paints its texts with faces of its own.
  place(chart_id, scaled(24), scaled(88), scaled(721) + extra_w, scaled(377) + extra_h, nullptr);
  chart_changed();
}

void StationWindow::show(int show_command) {
  // The designed place on the monitor there, unless the window would reach past its free area.
  const ScreenRect designed{scaled(variant_.left), scaled(variant_.top), scaled(form_width),
                            scaled(form_height)};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ScreenPoint at{designed.x, designed.y};
  // When the monitor cannot be asked, the designed place stands. The work area leaves out the
  // taskbar.
  if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    const RECT& w = monitor.rcWork;
    at = place_inside(designed, ScreenRect{w.left, w.top, w.right - w.left, w.bottom - w.top});
  }
  SetWindowPos(window_, nullptr, at.x, at.y, designed.width, designed.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
}

// True for the station's window, the help, the journal and the controls inside them. A null handle
// is a window not open at the moment and is passed over.
bool StationWindow::is_ours(HWND w) const {
  for (HWND top : {window_, help_window_, journal_window_})
    if (top != nullptr && (w == top || IsChild(top, w))) return true;
  return false;
}

// F1 and Ctrl+J in any of the station's windows; Ctrl+C on the list copies its line, as its
// menu does; Ctrl+C and Delete in the journal's table act on its selected rows.
bool StationWindow::handle_key(const MSG& m) {
  // Both message loops call this before IsDialogMessageW, which would take keys such as Escape for
  // itself. True means that the key is used up and must go no further.
  if (m.message != WM_KEYDOWN || !is_ours(m.hwnd)) return false;
  // The state's high bit says that the key is down, and it makes the value negative.
  const bool control_key = GetKeyState(VK_CONTROL) < 0;
  if (m.wParam == VK_F1) {
    show_help();
    return true;
  }
  if (m.wParam == 'J' && control_key) {
    show_journal();
    return true;
  }
  if (m.wParam == 'P' && control_key) {
    // During a run the key is taken but nothing is printed.
    if (!core_.running()) core_.print();
    return true;
  }
  if (m.wParam == 'R' && control_key) {
    start_series();
    return true;
  }
  // Escape ends a running series; at other times it goes on to the usual handling.
  if (m.wParam == VK_ESCAPE && core_.series_running()) {
    core_.cancel_series();
    return true;
  }
  // Copying works during a run as well, since it leaves the rows alone. Delete does not act then,
  // and its key passes on to the table.
  if (journal_window_ != nullptr && m.hwnd == GetDlgItem(journal_window_, journal_list_id)) {
    if (m.wParam == 'C' && control_key) {
      core_.copy_journal_rows(selected_journal_rows());
      return true;
    }
    if (m.wParam == VK_DELETE && !core_.running()) {
      core_.delete_journal_rows(selected_journal_rows());
      return true;
    }
    return false;
  }
  if (m.hwnd != control(list_id) || m.wParam != 'C' || !control_key) return false;
  core_.copy_response();
  return true;
}

// A tab between a tool window's controls as in a dialog.
bool dialog_message(HWND tool, MSG& m) {
  // A window that is not open has a null handle; the answer is then false and the message goes on
  // to the next taker.
  return tool != nullptr && IsDialogMessageW(tool, &m);
}

int StationWindow::run_message_loop() {
  MSG m;
  // GetMessageW gives 0 for a quit and -1 for an error, and the loop ends on both.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    // window_ is tested for each message, because the one before may have destroyed the window.
    // The station's keys come first, then the dialog keys of its three windows.
    if (handle_key(m) || (window_ != nullptr && IsDialogMessageW(window_, &m)) ||
        dialog_message(help_window_, m) || dialog_message(journal_window_, m))
      continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return static_cast<int>(m.wParam);
}

// Ties the window to its object: the last argument of CreateWindowExW arrives with WM_NCCREATE and
// is stored with the window. Messages before that find null and go to the default. window_ is set
// here too, as on_message() needs it while CreateWindowExW is still at work.
LRESULT CALLBACK StationWindow::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<StationWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<StationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->on_message(message, w, l);
}

LRESULT StationWindow::on_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(w);
      // Enter in the field or on Start comes as the default button's command.
      if ((id == start_id && HIWORD(w) == BN_CLICKED) || id == IDOK) start();
      // Menu choices and the series' cancel button come by the same message and are told apart by
      // id.
      if (id == copy_command) core_.copy_response();
      if (id == save_chart_command) core_.save_chart();
      if (id == save_points_command) core_.save_points();
      if (id == about_command) show_about();
      if (id == help_command) show_help();
      if (id == journal_command) show_journal();
      if (id == series_command) start_series();
      if (id == series_cancel_id) core_.cancel_series();
      if (id == comparison_command) core_.set_comparison(!core_.comparison());
      return 0;
    }
    case WM_NOTIFY: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(l);
      // The handle is compared because idFrom holds the window a hint belongs to, and the chart is
      // the one registered to ask for its text.
      if (info->hdr.hwndFrom == tooltip_ && info->hdr.code == TTN_GETDISPINFOW &&
          reinterpret_cast<HWND>(info->hdr.idFrom) == control(chart_id)) {
        POINT at{};
        // The notification carries no position, so the cursor's is fetched and turned into the
        // chart's own pixels.
        GetCursorPos(&at);
        ScreenToClient(control(chart_id), &at);
        // Kept in a member, as the tooltip reads the text after this handler has returned.
        tip_text_ = to_wide(chart_point_text(at));
        info->lpszText = tip_text_.data();
      }
      return 0;
    }
    // IsDialogMessageW sends this to learn which button Enter presses; the window is no system
    // dialog and has to answer itself.
    case DM_GETDEFID:
      return MAKELRESULT(start_id, DC_HASDEFID);
    case WM_CTLCOLORSTATIC: {
      const HDC dc = reinterpret_cast<HDC>(w);
      // The label's text leaves its background alone, and the brush returned fills it with the
      // window's grey.
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(background_brush());
    }
    case WM_CONTEXTMENU: {
      const HWND from = reinterpret_cast<HWND>(w);
      if (from == control(list_id) || from == control(chart_id))
        open_menu(from, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return 0;
    }
    case WM_SIZE:
      // The message comes as early as the window's creation, before there is a chart. Minimized,
      // the client area says nothing about the chart's size, which then stays.
      if (control(chart_id) != nullptr && w != SIZE_MINIMIZED) {
        RECT client{};
        GetClientRect(window_, &client);
        const int extra_w = std::max(0, static_cast<int>(client.right - designed_client_.cx));
        const int extra_h = std::max(0, static_cast<int>(client.bottom - designed_client_.cy));
        SetWindowPos(control(chart_id), nullptr, 0, 0, scaled(721) + extra_w, scaled(377) + extra_h,
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        chart_changed();
        core_.chart_resized();  // as many columns as the chart has now
      }
      return 0;
    // The order matters: the new DPI, fonts made for it, the frame Windows suggests, then
    // lay_out(), which measures with the new fonts in the new client area. The WM_SIZE sent on the
    // way still counts with the old designed_client_, and lay_out() sets both right.
    case WM_DPICHANGED: {
      dpi_ = HIWORD(w);
      make_fonts();
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      lay_out();
      core_.chart_resized();
      return 0;
    }
    case WM_TIMER:
      if (w == status_timer) {
        // A Windows timer repeats until it is stopped, and the status is to be hidden just once.
        KillTimer(window_, status_timer);
        ShowWindow(control(status_id), SW_HIDE);
      }
      return 0;
    case WM_CLOSE:
      // The run owns the window until it ends; a close asked for meanwhile is carried out then.
      if (core_.may_close()) DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // The destructor, close(), start() and the message loops take a null window_ as the sign
      // that the window is gone.
      window_ = nullptr;
      if (quits_) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, w, l);
  }
}

LRESULT CALLBACK StationWindow::chart_procedure(HWND chart, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<StationWindow*>(GetWindowLongPtrW(chart, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(chart, message, w, l);
  return self->on_chart_message(message, w, l);
}

LRESULT StationWindow::on_chart_message(UINT message, WPARAM w, LPARAM l) {
  const HWND chart = control(chart_id);
  switch (message) {
    case WM_PAINT:
      paint_chart_control();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the panel covers every pixel
    case WM_SIZE:
      // The layout is just marked stale here; the next painting or hint makes it for the new size.
      laid_out_ = false;
      return 0;
    case WM_MOUSEMOVE: {
      // Another point under the mouse: the hint asks for its text again.
      const std::string text = chart_point_text(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      // The tooltip is updated when the text changes, not at each movement within reach of the
      // same point.
      if (text != shown_point_) {
        shown_point_ = text;
        SendMessageW(tooltip_, TTM_UPDATE, 0, 0);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A plain window class does not take the focus on a click by itself; with it the chart also
      // receives the keyboard's menu key.
      SetFocus(chart);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(chart, nullptr, FALSE);  // its focus frame
      return 0;
    case chart_point_count_message:
      return static_cast<LRESULT>(core_.chart_points().points().size());
    case chart_curve_count_message:
      return static_cast<LRESULT>(chart_.curves.size());
    default:
      return DefWindowProcW(chart, message, w, l);
  }
}

std::string StationWindow::chart_point_text(POINT at) {
  // The run's curve is the first in the list, and there has to be one; curves of a comparison come
  // after it and get no hint.
  const std::vector<ChartPoint>& curve = chart_.curves.front().points;
  const std::optional<std::size_t> i =
      nearest_point(curve, chart_drawing().mapping, PixelPoint{at.x + 0.5, at.y + 0.5});
  return i ? point_label(chart_, curve[*i]) : std::string();
}

// Returns the kept layout and makes it anew when laid_out_ has been cleared. The painting, the
// hint and the printed page all take it from here, so they agree on where each point lies.
const ChartDrawing& StationWindow::chart_drawing() {
  if (!laid_out_) {
    RECT r{};
    GetClientRect(control(chart_id), &r);
    // The layout's scale is 1 at the design's 120 dpi and 0.8 at 96.
    drawing_ = lay_out_chart(chart_, r.right, r.bottom, dpi_ / design_dpi,
                             [](const ChartFont& font, std::string_view text) {
                               return measure_chart_text(font, text);
                             });
    laid_out_ = true;
  }
  return drawing_;
}

// To be called after each change of chart_, or the old picture stays. The layout itself waits for
// the next painting, so several changes in a row cost one.
void StationWindow::chart_changed() {
  laid_out_ = false;
  // The test matters: InvalidateRect with a null window repaints all windows on the screen.
  if (HWND chart = control(chart_id)) InvalidateRect(chart, nullptr, FALSE);
}

// Drawn off the screen and copied at once, so that a repaint during a run does not flicker.
void StationWindow::paint_chart_control() {
  const HWND chart = control(chart_id);
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(chart, &ps);
  RECT r{};
  GetClientRect(chart, &r);
  const HDC memory = CreateCompatibleDC(dc);
  // Made to match the window's DC: a fresh memory DC holds a monochrome bitmap, and one made to
  // match it would be monochrome too. The size is at least one pixel each way.
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1L, r.right), std::max(1L, r.bottom));
  const HGDIOBJ old = SelectObject(memory, bitmap);
  {
    // The Graphics ends with the block, so that GDI+ is done with the DC before plain GDI draws
    // the focus frame on it.
    Gdiplus::Graphics g(memory);
    motorlab::paint_chart(g, chart_drawing(), false);
  }
  if (GetFocus() == chart) {
    RECT inside = r;
    InflateRect(&inside, -3, -3);
    DrawFocusRect(memory, &inside);
  }
  BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(chart, &ps);
}

void StationWindow::start() {
  // Enter and a click both lead here, and either is ignored during a run or while Start is
  // disabled.
  if (core_.running() || !IsWindowEnabled(control(start_id))) return;
  const bool start_had_focus = GetFocus() == control(start_id);
  core_.start(to_utf8(window_text(control(field_id))));
  // Disabled for the run, Start gave its focus away; Enter on it runs again.
  if (start_had_focus && window_ != nullptr) SetFocus(control(start_id));
}

// A menu's own loop would hold a run up while it is open: during a run there is none.
void StationWindow::open_menu(HWND from, POINT at) {
  if (core_.running()) return;
  if (at.x == -1 && at.y == -1) {  // from the keyboard: at the control's corner
    RECT r{};
    GetWindowRect(from, &r);
    at = POINT{r.left + 4, r.top + 4};
  }
  const HMENU menu = CreatePopupMenu();
  const auto item = [&](int id, std::string_view text, bool enabled) {
    // A grey item stays visible but cannot be chosen.
    AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(id),
                to_wide(text).c_str());
  };
  if (from == control(list_id)) {
    item(copy_command, action_text::copy, core_.has_response());
  } else {
    item(save_chart_command, action_text::save_chart, true);
    item(save_points_command, action_text::save_points, core_.has_last_run());
  }
  // The tab sets the key's name at the menu's right edge; the key itself is handled by
  // handle_key().
  item(journal_command, std::string(action_text::journal) + "\tCtrl+J", true);
  item(series_command, std::string(series_text::action) + "\tCtrl+R", true);
  if (from == control(chart_id)) {
    AppendMenuW(menu, MF_STRING | (core_.comparison() ? MF_CHECKED : 0),
                static_cast<UINT_PTR>(comparison_command),
                to_wide(comparison_text::action).c_str());
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  item(help_command, std::string(action_text::help) + "\tF1", true);
  item(about_command, action_text::about, true);
  // The call returns when the menu has closed, and the choice comes to on_message() as a
  // WM_COMMAND. The menu can therefore be destroyed right away.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
  DestroyMenu(menu);
}

void StationWindow::show_about() {
  std::wstring text = to_wide(variant_.caption) + L"\nmotorlab";
  if (!version.empty()) text += L", версия " + to_wide(version);
  text += L"\n\n" + to_wide(variant_.factor_caption) + L"\n" + to_wide(variant_.response_caption);
  MessageBoxW(window_, text.c_str(), to_wide(action_text::about).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

void StationWindow::set_start_enabled(bool enabled) {
  EnableWindow(control(start_id), enabled);
}

// The axes keep their ranges until the new run's points arrive: fitting them to nothing would
// show an empty picture on other scales for a moment.
void StationWindow::clear_results() {
  chart_.curves.front().points.clear();
  SendMessageW(control(list_id), LB_RESETCONTENT, 0, 0);
  chart_changed();
  // Painted at once instead of with the next waiting WM_PAINT, so that the old curve is gone
  // before the run goes on.
  RedrawWindow(control(chart_id), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void StationWindow::show_response(const std::string& text) {
  // The converted text lives until SendMessageW returns, and by then the list has its own copy.
  SendMessageW(control(list_id), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(to_wide(text).c_str()));
}

// The chart's width, not the plot area's (which depends on the axis labels), gives the same
// points for the same run whatever ran before.
int StationWindow::chart_columns() const {
  RECT r{};
  GetClientRect(GetDlgItem(window_, chart_id), &r);
  // At least 1, even when the chart has no width.
  return std::max(1, static_cast<int>(r.right));
}

void StationWindow::show_chart(std::span<const ChartPoint> drawn, const ChartAxes& axes) {
  // The points are copied, so the span need not outlive the call.
  chart_.curves.front().points.assign(drawn.begin(), drawn.end());
  if (!drawn.empty()) {
    // An axis without a finite scale keeps the one it has.
    if (axes.x) chart_.axes.x = axes.x;
    if (axes.y) chart_.axes.y = axes.y;
  }
  chart_changed();
}

// Every waiting message, the window's keys included; a quit waiting among them stays for the
// loop that ends the program.
void StationWindow::process_pending_messages() {
  MSG m;
  // The same steps as in run_message_loop(); a change to one belongs in the other, or keys would
  // act differently during a run.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // PeekMessageW has taken the quit out of the queue, so it is posted again. The return must
      // follow at once, or the loop would find it over and over.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    if (handle_key(m) || (window_ != nullptr && IsDialogMessageW(window_, &m)) ||
        dialog_message(help_window_, m) || dialog_message(journal_window_, m))
      continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void StationWindow::show_error(const ErrorReport& error) {
  report_error(error);
}

std::string StationWindow::choose_file_to_save(const SaveDialog& dialog) {
  return ask_file_name(dialog);
}

// In 96-per-inch pixels, as the core sizes a saved picture by.
PixelSize StationWindow::chart_size() const {
  RECT r{};
  GetClientRect(GetDlgItem(window_, chart_id), &r);
  // A chart 721 pixels wide at 120 dpi counts as MulDiv(721, 96, 120) = 577.
  return PixelSize{MulDiv(r.right, 96, static_cast<int>(dpi_)),
                   MulDiv(r.bottom, 96, static_cast<int>(dpi_))};
}

TextMetrics StationWindow::measure_text(const ChartFont& font, std::string_view text) const {
  return measure_chart_text(font, text);
}

std::string StationWindow::chart_picture(PictureFormat format, const ChartDrawing& drawing) {
  // Both formats are made from the same drawing list; chart_png() throws when it cannot encode.
  return format == PictureFormat::svg ? chart_svg(drawing) : chart_png(drawing);
}

void StationWindow::show_status(const std::string& text) {
  const HWND status = control(status_id);
  SetWindowTextW(status, to_wide(text).c_str());
  ShowWindow(status, SW_SHOWNOACTIVATE);
  // Setting a timer that already runs starts it again, so a new text gets its full 20 seconds even
  // when it replaces another.
  SetTimer(window_, status_timer, status_shown_ms, nullptr);
}

void StationWindow::journal_changed() {
  // A closed journal needs nothing, as show_journal() fills the table when it makes the window.
  if (journal_window_ != nullptr) fill_journal();
}

void StationWindow::put_on_clipboard(const std::string& text) {
  const std::wstring wide = to_wide(text);
  // While another program holds the clipboard nothing is copied, and its contents stay.
  if (!OpenClipboard(window_)) return;
  EmptyClipboard();
  // CF_UNICODETEXT needs the ending zero, so it is counted in: 5 characters take 6 * 2 = 12 bytes.
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* p = GlobalLock(memory)) {
      std::memcpy(p, wide.c_str(), bytes);
      GlobalUnlock(memory);
      // Once set, the memory belongs to the system and must not be freed here; after a failure it
      // is still ours.
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

std::size_t StationWindow::ask(const Question& question) {
  return ask_question(question);
}

void StationWindow::print(const PrintedReport& report) {
  const HDC dc = choose_printer();
  // No printer chosen: the printing ends without an error.
  if (dc == nullptr) return;
  // Deletes the DC on each way out, the throws included.
  const std::unique_ptr<std::remove_pointer_t<HDC>, decltype(&DeleteDC)> owned(dc, &DeleteDC);
  const std::wstring name = to_wide(variant_.caption);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = name.c_str();
  if (StartDocW(dc, &doc) <= 0) throw std::runtime_error("the printer did not start");
  // From here on a document is open. A failure aborts it, so that it is not left half done, and
  // then goes on to the caller.
  try {
    draw_report(dc, SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)},
                GetDeviceCaps(dc, LOGPIXELSY), report, [dc](bool first) {
                  // The first page has none before it to end, and the last is ended after
                  // draw_report() has returned, so each page started is ended once.
                  if (!first && EndPage(dc) <= 0) throw std::runtime_error("a page did not print");
                  if (StartPage(dc) <= 0) throw std::runtime_error("a page did not start");
                });
    if (EndPage(dc) <= 0) throw std::runtime_error("a page did not print");
  } catch (...) {
    AbortDoc(dc);
    throw;
  }
  if (EndDoc(dc) <= 0) throw std::runtime_error("the printer did not finish");
}

// Draws on the DC and page size it is given and asks for pages through new_page, so it needs to
// know nothing of the print job. y is the top of the next item and grows downwards.
void StationWindow::draw_report(HDC dc, SIZE page, int dpi, const PrintedReport& report,
                                const std::function<void(bool first)>& new_page) {
  new_page(true);
  // 10 points in the device's pixels, negative for the height of the characters: at 600 dpi 10 *
  // 600 / 72 gives 83.
  const int points10 = -MulDiv(10, dpi, 72);
  const HFONT font = CreateFontW(points10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_SWISS, window_face);
  const HFONT bold = CreateFontW(points10, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_SWISS, window_face);
  const HGDIOBJ old = SelectObject(dc, bold);
  SetBkMode(dc, TRANSPARENT);
  // 1.3 times the character height: at 600 dpi 83 * 13 / 10 = 107 pixels.
  const int line = MulDiv(dpi, 10, 72) * 13 / 10;
  int y = 0;
  const auto text = [&](const std::string& t, RECT r, UINT format) {
    // The text is cut with dots where it is wider than its cell, and an ampersand prints as itself
    // because of DT_NOPREFIX.
    const std::wstring wide = to_wide(t);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
              format | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  };
  text(report.heading, RECT{0, y, page.cx, y + line}, DT_LEFT);
  y += line * 3 / 2;

  // The chart as the window lays it out, scaled to the page's width.
  RECT chart{};
  GetClientRect(control(chart_id), &chart);
  // A chart 721 pixels wide on a page of 4800 is enlarged about 6.66 times. The 1 keeps a chart
  // without width from a division by zero.
  const double to_page = static_cast<double>(page.cx) / std::max(1L, chart.right);
  const int chart_h = static_cast<int>(chart.bottom * to_page);
  {
    Gdiplus::Graphics g(dc);
    // On a printer the default unit is not the device's pixel, in which y and to_page are counted.
    g.SetPageUnit(Gdiplus::UnitPixel);
    // The move is set before the scale, so that y counts in page pixels; the other way round it
    // would be enlarged as well.
    g.TranslateTransform(0, static_cast<Gdiplus::REAL>(y));
    g.ScaleTransform(static_cast<Gdiplus::REAL>(to_page), static_cast<Gdiplus::REAL>(to_page));
    motorlab::paint_chart(g, chart_drawing(), true);
  }
  y += chart_h + line;

  // Time, X, Y and the message across the page.
  const double shares[] = {0.12, 0.2, 0.22, 0.46};
  const auto row = [&](const std::array<std::string, 4>& cells, HFONT face) {
    // A row that would cross the lower edge starts a new page at the top. The background mode is
    // set again for that page, and the font is selected for each row anyway.
    if (y + line > page.cy) {
      new_page(false);
      SetBkMode(dc, TRANSPARENT);
      y = 0;
    }
    SelectObject(dc, face);
    int x = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int width = static_cast<int>(page.cx * shares[i]);
      // A third of a line stays free on the right, so that neighbouring columns do not touch. X
      // and Y are set to the right, as numbers.
      text(cells[i], RECT{x, y, x + width - line / 3, y + line},
           i == 1 || i == 2 ? DT_RIGHT : DT_LEFT);
      x += width;
    }
    y += line;
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, page.cx, y);
  };
  row(report.titles, bold);
  for (const std::array<std::string, 4>& cells : report.rows)
    row(cells, font);
  // The fonts can be deleted once neither is selected any longer.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(bold);
}

std::optional<SeriesTexts> StationWindow::ask_series(const SeriesDialog& dialog) {
  return ask_series_texts(dialog);
}

void StationWindow::start_series() {
  // The menu and Ctrl+R both lead here, and a second series is refused while anything runs. As in
  // start(), the focus goes back to Start if it was there.
  if (core_.running()) return;
  const bool start_had_focus = GetFocus() == control(start_id);
  core_.start_series();
  if (start_had_focus && window_ != nullptr) SetFocus(control(start_id));
}

// The factor's caption, then From, To and the count, each a label and its field; Start and
// Cancel below. Modal: the station waits, disabled, until it is answered.
std::optional<SeriesTexts> StationWindow::series_dialog(const SeriesDialog& d) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const int w = scaled(360), row = scaled(32), pad = scaled(12);
  // The client area: the caption and three fields at 32 each, 40 for the buttons and 12 above and
  // below, 12 + 128 + 40 + 12 = 192 design pixels. The next call grows it by the frame.
  RECT frame{0, 0, w, pad + 4 * row + scaled(40) + pad};
  AdjustWindowRectExForDpi(&frame, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME, dpi_);
  RECT station{};
  GetWindowRect(window_, &station);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // The dialog holds the address of this local, so it has to be destroyed before the method
  // returns.
  SeriesAnswer answer;
  const HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, series_class, to_wide(d.caption).c_str(),
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                      (station.left + station.right - width) / 2,
                                      (station.top + station.bottom - height) / 2, width, height,
                                      window_, nullptr, instance, &answer);
  if (dialog == nullptr) return std::nullopt;
  const auto make = [&](const wchar_t* cls, std::string_view text, DWORD style, DWORD ex, int id,
                        int x, int y, int cx, int cy) {
    const HWND c = CreateWindowExW(
        ex, cls, to_wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(window_font_), FALSE);
    return c;
  };
  make(L"STATIC", d.factor_caption, SS_LEFT | SS_NOPREFIX, 0, -1, pad, pad, w - 2 * pad, row);
  const std::string_view labels[] = {series_text::from, series_text::to, series_text::count};
  // labels, texts and series_field_ids go together: index i means the same field in all three.
  const std::string* texts[] = {&d.texts.from, &d.texts.to, &d.texts.count};
  for (int i = 0; i < 3; ++i) {
    // Row 0 holds the factor's caption, so the fields start in row 1.
    const int y = pad + (i + 1) * row;
    make(L"STATIC", labels[i], SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, -1, pad, y, scaled(140),
         scaled(24));
    make(L"EDIT", *texts[i], WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, series_field_ids[i],
         pad + scaled(150), y, w - 2 * pad - scaled(150), scaled(24));
  }
  const int buttons_y = pad + 4 * row + scaled(6);
  make(L"BUTTON", series_text::run, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK,
       w - pad - 2 * scaled(90) - scaled(8), buttons_y, scaled(90), scaled(28));
  make(L"BUTTON", series_text::cancel, WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL,
       w - pad - scaled(90), buttons_y, scaled(90), scaled(28));
  EnableWindow(window_, FALSE);
  ShowWindow(dialog, SW_SHOW);
  const HWND first = GetDlgItem(dialog, series_field_ids[0]);
  SetFocus(first);
  // Selects the whole first text, so that typing replaces it.
  SendMessageW(first, EM_SETSEL, 0, -1);
  MSG m;
  // The loop ends with an answer, a quit or an error; the last two leave accepted false, so the
  // caller gets no texts.
  while (!answer.done) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));  // for the program's loop
      break;
    }
    // Handles Tab between the fields and turns Enter and Escape into the commands IDOK and
    // IDCANCEL, which series_procedure() takes as the answer.
    if (IsDialogMessageW(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // Read now, as the fields go with the dialog.
  SeriesTexts result{to_utf8(window_text(GetDlgItem(dialog, series_field_ids[0]))),
                     to_utf8(window_text(GetDlgItem(dialog, series_field_ids[1]))),
                     to_utf8(window_text(GetDlgItem(dialog, series_field_ids[2])))};
  // The station is enabled before the dialog goes: with its owner still disabled, Windows would
  // bring another program's window to the front.
  EnableWindow(window_, TRUE);
  DestroyWindow(dialog);
  SetActiveWindow(window_);
  if (!answer.accepted) return std::nullopt;
  return result;
}

// Beside Start, in the status line's room, while a series runs.
void StationWindow::show_series_progress(std::optional<SeriesProgress> progress) {
  const HWND bar = control(series_progress_id), cancel = control(series_cancel_id);
  // No progress means that the series is over.
  if (!progress) {
    ShowWindow(bar, SW_HIDE);
    ShowWindow(cancel, SW_HIDE);
    return;
  }
  // The status line lies in the same place and would show through beside the bar.
  ShowWindow(control(status_id), SW_HIDE);
  // The 32-bit form of the message, as the older one limits the range to 16 bits.
  SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(progress->count));
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(progress->done), 0);
  ShowWindow(bar, SW_SHOWNOACTIVATE);
  ShowWindow(cancel, SW_SHOWNOACTIVATE);
}

// Under the run's curve, which keeps its points and axes.
void StationWindow::show_comparison(const ChartComparison& comparison) {
  // Drops the curves of an earlier comparison, so that repeated calls do not pile up. The label
  // and the legend are reset as well, which gives add_comparison() the same start each time.
  chart_.curves.resize(1);
  chart_.curves.front().label = std::string(variant_.chart_title);
  chart_.legend = false;
  add_comparison(chart_, comparison);
  chart_changed();
}

// ---- The help and the journal: windows of their own beside the station ----------------------

// Owned by the station, so that they stay above it and go with it; beside it where the screen
// has room.
HWND StationWindow::make_tool_window(const std::string& caption, SIZE wanted, SIZE least) {
  // Made without WS_VISIBLE, so that it can be placed before the caller shows it. wanted and least
  // are outer sizes in screen pixels.
  const HWND tool = CreateWindowExW(0, tool_class, to_wide(caption).c_str(),
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, wanted.cx,
                                    wanted.cy, window_, nullptr, GetModuleHandleW(nullptr), this);
  if (tool == nullptr) throw std::runtime_error("a window could not be made");
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    const RECT& a = monitor.rcWork;
    const Beside b = place_beside(frame_of(window_), ScreenSize{wanted.cx, wanted.cy},
                                  ScreenSize{least.cx, least.cy},
                                  ScreenRect{a.left, a.top, a.right - a.left, a.bottom - a.top});
    // Making room can mean moving the station; it is left untouched when it already stands where
    // the placement wants it.
    if (b.station != frame_of(window_))
      SetWindowPos(window_, nullptr, b.station.x, b.station.y, 0, 0,
                   SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(tool, nullptr, b.second.x, b.second.y, b.second.width, b.second.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return tool;
}

void StationWindow::show_help() {
  // Made at the first call and kept until the user closes it, which clears the handle; after that
  // a new one is made.
  if (help_window_ == nullptr) {
    help_window_ = make_tool_window(help_title(variant_), SIZE{scaled(620), scaled(560)},
                                    SIZE{scaled(300), scaled(300)});
    const std::wstring text = with_crlf(to_wide(help_text(variant_, core_.number_format())));
    // Without ES_AUTOHSCROLL long lines wrap at the field's width.
    const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP |
                                          ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                      0, 0, 1, 1, help_window_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(help_text_id)),
                                      GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(label_font_), FALSE);
    // A size message sent during the window's making came before help_window_ was set, so the
    // field gets its first size here and later ones from on_tool_message().
    RECT client{};
    GetClientRect(help_window_, &client);
    SetWindowPos(edit, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
  }
  ShowWindow(help_window_, SW_SHOW);
  SetForegroundWindow(help_window_);
}

void StationWindow::show_journal() {
  if (journal_window_ == nullptr) {
    // As large as the station's window, as the table and its chart need the room.
    const ScreenRect station = frame_of(window_);
    journal_window_ =
        make_tool_window("Журнал опытов — " + std::string(variant_.caption),
                         SIZE{station.width, station.height}, SIZE{scaled(420), scaled(320)});
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](const wchar_t* cls, std::string_view text, DWORD style, DWORD ex,
                          int id) {
      const HWND c = CreateWindowExW(
          ex, cls, to_wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 1, 1,
          journal_window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
      SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(window_font_), FALSE);
      return c;
    };
    // LVS_SHOWSELALWAYS keeps the selection visible when the focus moves to a button, as Copy and
    // Delete act on the selected rows.
    const HWND list = make(WC_LISTVIEWW, "", WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                           WS_EX_CLIENTEDGE, journal_list_id);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const std::array<std::string, 3> titles = journal_titles(variant_);
    const std::string columns[] = {std::string(journal_time_title), titles[0], titles[1],
                                   titles[2]};
    const int widths[] = {64, 110, 130, 160};  // design pixels
    for (int i = 0; i < 4; ++i) {
      std::wstring title = to_wide(columns[i]);
      LVCOLUMNW c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      // Columns 1 and 2 hold X and Y, set to the right as numbers; the time and the message start
      // at the left.
      c.fmt = i == 1 || i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      c.cx = scaled(widths[i]);
      c.pszText = title.data();
      c.iSubItem = i;
      SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
    const HWND chart = make(journal_chart_class, "", 0, WS_EX_CLIENTEDGE, journal_chart_id);
    SetWindowLongPtrW(chart, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    make(L"BUTTON", action_text::copy, WS_TABSTOP | BS_PUSHBUTTON, 0, journal_copy_id);
    make(L"BUTTON", action_text::save_journal, WS_TABSTOP | BS_PUSHBUTTON, 0, journal_save_id);
    make(L"BUTTON", action_text::delete_rows, WS_TABSTOP | BS_PUSHBUTTON, 0, journal_delete_id);
    // Has to be made last: on_tool_message() takes this button's presence as the sign that all the
    // controls are there to be laid out.
    make(L"BUTTON", action_text::clear_journal, WS_TABSTOP | BS_PUSHBUTTON, 0, journal_clear_id);
    fill_journal();
    lay_out_journal();
  }
  ShowWindow(journal_window_, SW_SHOW);
  SetForegroundWindow(journal_window_);
}

// The table on the left, its Y(X) chart on the right, the buttons in a row below both.
void StationWindow::lay_out_journal() {
  RECT client{};
  GetClientRect(journal_window_, &client);
  const int gap = scaled(8), button_h = scaled(28), button_w = scaled(120);
  // Three gaps: above the table, between it and the buttons, and below them.
  const int top_h = std::max(1, static_cast<int>(client.bottom) - 3 * gap - button_h);
  // The chart takes the larger share: its title and ticks need the room more than the table's
  // few columns, which scroll.
  const int list_w = std::max(1, (static_cast<int>(client.right) - 3 * gap) * 2 / 5);
  const auto place = [&](int id, int x, int y, int w, int h) {
    SetWindowPos(GetDlgItem(journal_window_, id), nullptr, x, y, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(journal_list_id, gap, gap, list_w, top_h);
  // At 120 dpi and a client width of 844 the list gets (844 - 24) * 2 / 5 = 328 pixels and the
  // chart the remaining 492.
  place(journal_chart_id, 2 * gap + list_w, gap,
        std::max(1, static_cast<int>(client.right) - 3 * gap - list_w), top_h);
  int x = gap;
  for (int id : {journal_copy_id, journal_save_id, journal_delete_id, journal_clear_id}) {
    place(id, x, gap + top_h + gap, button_w, button_h);
    x += button_w + gap;
  }
  journal_laid_out_ = false;
  InvalidateRect(GetDlgItem(journal_window_, journal_chart_id), nullptr, FALSE);
}

// The rows as the core holds them, in its order, and the chart of them.
void StationWindow::fill_journal() {
  const HWND list = GetDlgItem(journal_window_, journal_list_id);
  // Drawing is held back while the rows are replaced, so that the table does not flicker; below it
  // is allowed again and the whole list repainted.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  const std::vector<JournalRow>& rows = core_.journal();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::wstring time = to_wide(rows[i].time);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = time.data();
    // The list answers with the place it gave the row, and the other cells are set there.
    const int at =
        static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    const std::array<std::string, 3> cells = journal_cells(rows[i]);
    // Column 0 is the time, so cell c goes into column c + 1.
    for (int c = 0; c < 3; ++c) {
      std::wstring text = to_wide(cells[static_cast<std::size_t>(c)]);
      LVITEMW sub{};
      sub.iSubItem = c + 1;
      sub.pszText = text.data();
      SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
  }
  // Scrolls to the last row; the test keeps an empty table from asking for row -1.
  if (!rows.empty()) ListView_EnsureVisible(list, static_cast<int>(rows.size()) - 1, FALSE);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  // Rebuilt together with the table, so that both show the same rows.
  journal_chart_ = journal_chart(variant_, rows, core_.number_format());
  journal_laid_out_ = false;
  InvalidateRect(GetDlgItem(journal_window_, journal_chart_id), nullptr, FALSE);
}

std::vector<std::size_t> StationWindow::selected_journal_rows() const {
  std::vector<std::size_t> selected;
  const HWND list = GetDlgItem(journal_window_, journal_list_id);
  // The search starts before the first row, at -1, and goes on from each hit, which gives
  // ascending indices. They serve as indices into core_.journal() too, because fill_journal()
  // keeps its order. Nothing selected gives an empty list.
  for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0;
       i = ListView_GetNextItem(list, i, LVNI_SELECTED))
    selected.push_back(static_cast<std::size_t>(i));
  return selected;
}

void StationWindow::paint_journal_chart() {
  const HWND chart = GetDlgItem(journal_window_, journal_chart_id);
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(chart, &ps);
  RECT r{};
  GetClientRect(chart, &r);
  // The journal's chart has a layout of its own, made on the first painting after its rows or size
  // have changed; otherwise the painting goes as in paint_chart_control(), without a focus frame.
  if (!journal_laid_out_) {
    journal_drawing_ = lay_out_chart(journal_chart_, r.right, r.bottom, dpi_ / design_dpi,
                                     [](const ChartFont& font, std::string_view text) {
                                       return measure_chart_text(font, text);
                                     });
    journal_laid_out_ = true;
  }
  const HDC memory = CreateCompatibleDC(dc);
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1L, r.right), std::max(1L, r.bottom));
  const HGDIOBJ old = SelectObject(memory, bitmap);
  {
    Gdiplus::Graphics g(memory);
    motorlab::paint_chart(g, journal_drawing_, false);
  }
  BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(chart, &ps);
}

// Serves both the help and the journal, tied to the station in the same way as window_procedure().
// The window's handle is passed along, as on_tool_message() tells the two apart by it.
LRESULT CALLBACK StationWindow::tool_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<StationWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<StationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->on_tool_message(window, message, w, l);
}

LRESULT CALLBACK StationWindow::journal_chart_procedure(HWND chart, UINT message, WPARAM w,
                                                        LPARAM l) {
  // show_journal() stores the pointer after it has made the chart, so the control's first messages
  // find null and go to the default.
  auto* self = reinterpret_cast<StationWindow*>(GetWindowLongPtrW(chart, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(chart, message, w, l);
  switch (message) {
    case WM_PAINT:
      self->paint_journal_chart();
      return 0;
    // Reports the background as done, since the painting fills the whole area.
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      self->journal_laid_out_ = false;
      return 0;
    case chart_point_count_message:
      return self->journal_chart_.curves.empty()
                 ? 0
                 : static_cast<LRESULT>(self->journal_chart_.curves.front().points.size());
    default:
      return DefWindowProcW(chart, message, w, l);
  }
}

LRESULT StationWindow::on_tool_message(HWND tool, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE:
      if (tool == help_window_) {
        SetWindowPos(GetDlgItem(tool, help_text_id), nullptr, 0, 0, LOWORD(l), HIWORD(l),
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
      } else if (tool == journal_window_ && GetDlgItem(tool, journal_clear_id) != nullptr) {
        // Reached once the last button exists; sizes reported while the window is being made are
        // passed over.
        lay_out_journal();
      }
      return 0;
    case WM_CONTEXTMENU:
      if (tool == journal_window_ &&
          reinterpret_cast<HWND>(w) == GetDlgItem(tool, journal_chart_id) && !core_.running()) {
        POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // From the keyboard there is no position, so the menu opens at the chart's corner.
        if (at.x == -1 && at.y == -1) {
          RECT r{};
          GetWindowRect(reinterpret_cast<HWND>(w), &r);
          at = POINT{r.left + 4, r.top + 4};
        }
        const HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, journal_save_chart_command,
                    to_wide(action_text::save_chart).c_str());
        AppendMenuW(menu, MF_STRING, journal_copy_points_command,
                    to_wide(journal_chart_text::copy_points).c_str());
        // The journal's window is the menu's owner here, so the choice comes back to this method
        // and not to on_message().
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, tool, nullptr);
        DestroyMenu(menu);
      }
      return 0;
    case WM_COMMAND:
      // A menu choice has a high word of 0, which equals BN_CLICKED, so it passes the buttons'
      // test below as well; the ids keep the two apart.
      if (tool == journal_window_ && !core_.running()) {
        if (LOWORD(w) == journal_save_chart_command) core_.save_journal_chart();
        if (LOWORD(w) == journal_copy_points_command) core_.copy_journal_points();
      }
      if (tool == journal_window_ && HIWORD(w) == BN_CLICKED && !core_.running()) {
        switch (LOWORD(w)) {
          case journal_copy_id:
            core_.copy_journal_rows(selected_journal_rows());
            break;
          case journal_save_id:
            core_.save_journal();
            break;
          case journal_delete_id:
            core_.delete_journal_rows(selected_journal_rows());
            break;
          case journal_clear_id:
            core_.clear_journal();
            break;
          default:
            break;
        }
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(l);
      // A click on the X column's title orders the rows by X, again the other way round.
      if (tool == journal_window_ && header->idFrom == journal_list_id &&
          header->code == LVN_COLUMNCLICK &&
          reinterpret_cast<const NMLISTVIEW*>(l)->iSubItem == 1 && !core_.running())
        core_.sort_journal_by_factor();
      return 0;
    }
    case WM_CLOSE:
      // Destroyed, not hidden: the next call of show_help() or show_journal() makes the window
      // with fresh contents.
      DestroyWindow(tool);
      return 0;
    case WM_DESTROY:
      // The cleared handle tells the show methods to make a new window, and journal_changed() that
      // there is no table to fill.
      if (tool == help_window_) help_window_ = nullptr;
      if (tool == journal_window_) journal_window_ = nullptr;
      return 0;
    default:
      return DefWindowProcW(tool, message, w, l);
  }
}

// Asked for when a held close may go ahead: as the user's own close, after the run's handler.
void StationWindow::close() {
  // Posted, not sent, so the window is not destroyed beneath the code that calls this.
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
}

}  // namespace motorlab
