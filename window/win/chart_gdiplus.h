// The chart's drawing list painted with GDI+: on the window's chart and into PNG files, the same
// picture the Qt view paints and chart_svg writes.
#pragma once

// GDI+ needs what windows.h declares.
// clang-format off
#include <windows.h>
#include <gdiplus.h>
// clang-format on

#include <string>
#include <string_view>

#include "station/chart_drawing.h"

namespace motorlab {

// GDI+ for as long as it lives; a program makes one before its first window.
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// A text in `font` as paint_chart draws it, in pixels.
TextMetrics measure_chart_text(const ChartFont& font, std::string_view text);

// `smooth`: shapes antialiased (pictures); the screen draws them crisp, as the Qt view does.
void paint_chart(Gdiplus::Graphics& g, const ChartDrawing& drawing, bool smooth);

// The bytes of a PNG file of `drawing`; throws std::runtime_error with the reason.
std::string chart_png(const ChartDrawing& drawing);

}  // namespace motorlab
