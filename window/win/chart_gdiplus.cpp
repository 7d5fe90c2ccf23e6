/*
 * Paints a chart's drawing list with GDI+, measures its texts and encodes it as PNG. paint_chart()
 * goes through the items in their order, so later ones cover earlier ones, and hands texts to
 * paint_text(). Measuring and painting take face and format from the same face_of() and
 * text_format(), which keeps the layout's widths in agreement with what is drawn. A GdiplusSession
 * must be alive around the GDI+ work, while to_wide() and to_utf8() carry texts between UTF-8 and
 * Windows' UTF-16.
 */
#include "window/win/chart_gdiplus.h"

#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace motorlab {
namespace {

namespace gp = Gdiplus;

gp::Color colour_of(Rgb c) {
  return gp::Color(255, c.red, c.green, c.blue);
}

// The chart's faces are Arial's; where a system lacks it (Wine), a face of its metrics.
std::unique_ptr<gp::FontFamily> family_of(const std::string& name) {
  std::vector<std::wstring> names{to_wide(name)};
  if (name == "Arial") names.insert(names.end(), {L"Liberation Sans", L"DejaVu Sans"});
  // The first family installed wins; when none is, the system's generic sans serif serves, as a
  // copy the caller owns.
  for (const std::wstring& n : names) {
    auto family = std::make_unique<gp::FontFamily>(n.c_str());
    if (family->IsAvailable()) return family;
  }
  return std::unique_ptr<gp::FontFamily>(gp::FontFamily::GenericSansSerif()->Clone());
}

struct Face {
  std::unique_ptr<gp::FontFamily> family;
  std::unique_ptr<gp::Font> font;
  // In pixels, up and down from the baseline.
  double ascent = 0, descent = 0;
};

Face face_of(const ChartFont& f) {
  Face face;
  face.family = family_of(f.family);
  const INT style = f.bold ? gp::FontStyleBold : gp::FontStyleRegular;
  face.font = std::make_unique<gp::Font>(face.family.get(), static_cast<gp::REAL>(f.pixel_size),
                                         style, gp::UnitPixel);
  // The family states its metrics in design units, and the em height turns them into pixels: an
  // ascent of 1854 units in an em of 2048 is 20 * 1854 / 2048, about 18.1, at a size of 20 pixels.
  const double em = face.family->GetEmHeight(style);
  face.ascent = f.pixel_size * face.family->GetCellAscent(style) / em;
  face.descent = f.pixel_size * face.family->GetCellDescent(style) / em;
  return face;
}

// Typographic: no padding around the text, trailing blanks measured.
std::unique_ptr<gp::StringFormat> text_format() {
  // The generic format is shared by the whole process, so the flags are changed on a clone.
  std::unique_ptr<gp::StringFormat> format(gp::StringFormat::GenericTypographic()->Clone());
  format->SetFormatFlags(format->GetFormatFlags() | gp::StringFormatFlagsMeasureTrailingSpaces |
                         gp::StringFormatFlagsNoWrap);
  return format;
}

double text_width(gp::Graphics& g, const Face& face, const std::wstring& text,
                  const gp::StringFormat& format) {
  gp::RectF box;
  g.MeasureString(text.c_str(), static_cast<INT>(text.size()), face.font.get(), gp::PointF(0, 0),
                  &format, &box);
  return box.Width;
}

void paint_text(gp::Graphics& g, const Text& t) {
  if (t.text.empty()) return;
  const Face face = face_of(t.font);
  const auto format = text_format();
  const std::wstring text = to_wide(t.text);
  const double width = text_width(g, face, text, *format);
  // From the anchor to the text's left edge: a text 40 wide starts at -20 when centred and at -40
  // when it ends at the anchor.
  const double dx = t.h == HAlign::left ? 0 : t.h == HAlign::centre ? -width / 2 : -width;
  // From the anchor to the text's top, where GDI+ places it.
  const double dy = t.v == VAlign::top      ? 0
                    : t.v == VAlign::middle ? -(face.ascent + face.descent) / 2
                    : t.v == VAlign::bottom ? -(face.ascent + face.descent)
                                            : -face.ascent;
  // With the origin moved to the anchor first, the rotation turns the text about that point. Save
  // and Restore keep both changes away from the items painted next.
  const gp::GraphicsState saved = g.Save();
  g.TranslateTransform(static_cast<gp::REAL>(t.at.x), static_cast<gp::REAL>(t.at.y));
  // GDI+ turns clockwise for a positive angle, so the sign changes: a rotation of 90 makes the
  // text read upwards.
  if (t.rotation != 0) g.RotateTransform(static_cast<gp::REAL>(-t.rotation));  // clockwise
  gp::SolidBrush brush(colour_of(t.colour));
  g.DrawString(text.c_str(), static_cast<INT>(text.size()), face.font.get(),
               gp::PointF(static_cast<gp::REAL>(dx), static_cast<gp::REAL>(dy)), format.get(),
               &brush);
  g.Restore(saved);
}

gp::RectF rect_of(const PixelRect& r) {
  return gp::RectF(static_cast<gp::REAL>(r.x), static_cast<gp::REAL>(r.y),
                   static_cast<gp::REAL>(r.width), static_cast<gp::REAL>(r.height));
}

gp::PointF point_of(const PixelPoint& p) {
  return gp::PointF(static_cast<gp::REAL>(p.x), static_cast<gp::REAL>(p.y));
}

// {557CF406-1A04-11D3-9A73-0000F81EF32E}: GDI+'s PNG encoder.
constexpr CLSID png_encoder{
    0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

}  // namespace

GdiplusSession::GdiplusSession() {
  gp::GdiplusStartupInput input;
  // After a throw here the destructor does not run, so a session that never started is not shut
  // down.
  if (gp::GdiplusStartup(&token_, &input, nullptr) != gp::Ok)
    throw std::runtime_error("GDI+ could not be started");
}

GdiplusSession::~GdiplusSession() {
  gp::GdiplusShutdown(token_);
}

std::wstring to_wide(std::string_view utf8) {
  // The conversion reports a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  // The first call counts, the second fills. With the length given, no ending zero is counted or
  // written.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

TextMetrics measure_chart_text(const ChartFont& font, std::string_view text) {
  // One pixel is enough: the bitmap just provides a Graphics to measure with, without a window.
  gp::Bitmap device(1, 1, PixelFormat32bppARGB);
  gp::Graphics g(&device);
  const Face face = face_of(font);
  const auto format = text_format();
  return TextMetrics{text_width(g, face, to_wide(text), *format), face.ascent, face.descent};
}

void paint_chart(gp::Graphics& g, const ChartDrawing& d, bool smooth) {
  g.SetSmoothingMode(smooth ? gp::SmoothingModeAntiAlias : gp::SmoothingModeNone);
  // The layout's pixel i spans [i, i + 1] (its one-pixel lines lie at i + 0.5); GDI+ centres
  // pixel i on i.
  g.SetPixelOffsetMode(gp::PixelOffsetModeNone);
  // The shift is combined with the transform g already has, so a caller's own move and scale stay
  // in force. g keeps the shift and the modes afterwards.
  g.TranslateTransform(-0.5f, -0.5f);
  g.SetTextRenderingHint(gp::TextRenderingHintAntiAliasGridFit);
  const auto pen = [](Rgb c, double width) {
    auto p = std::make_unique<gp::Pen>(colour_of(c), static_cast<gp::REAL>(width));
    p->SetLineJoin(gp::LineJoinBevel);
    p->SetStartCap(gp::LineCapSquare);
    p->SetEndCap(gp::LineCapSquare);
    return p;
  };
  const auto paint = [&](const auto& item) {
    using T = std::decay_t<decltype(item)>;
    if constexpr (std::is_same_v<T, FilledRect>) {
      gp::SolidBrush brush(colour_of(item.colour));
      g.FillRectangle(&brush, rect_of(item.rect));
    } else if constexpr (std::is_same_v<T, RectOutline>) {
      g.DrawRectangle(pen(item.colour, item.width).get(), rect_of(item.rect));
    } else if constexpr (std::is_same_v<T, Line>) {
      g.DrawLine(pen(item.colour, item.width).get(), point_of(item.from), point_of(item.to));
    } else if constexpr (std::is_same_v<T, Polyline>) {
      // A line needs two points; with fewer nothing is drawn.
      if (item.points.size() < 2) return;
      std::vector<gp::PointF> points;
      points.reserve(item.points.size());
      for (const PixelPoint& q : item.points)
        points.push_back(point_of(q));
      g.DrawLines(pen(item.colour, item.width).get(), points.data(),
                  static_cast<INT>(points.size()));
    } else if constexpr (std::is_same_v<T, Segments>) {
      const auto p = pen(item.colour, item.width);
      for (const auto& [from, to] : item.lines)
        g.DrawLine(p.get(), point_of(from), point_of(to));
    } else {
      paint_text(g, item);
    }
  };
  for (const DrawItem& item : d.items)
    std::visit(paint, item);
}

std::string chart_png(const ChartDrawing& d) {
  // Rounded up, so that a fractional size loses no edge: 640.2 gives 641 pixels.
  const int width = static_cast<int>(std::ceil(d.width));
  const int height = static_cast<int>(std::ceil(d.height));
  gp::Bitmap image(width, height, PixelFormat32bppARGB);
  if (image.GetLastStatus() != gp::Ok) throw std::runtime_error("no memory for the picture");
  {
    // The Graphics ends with the block, before the image is encoded.
    gp::Graphics g(&image);
    g.Clear(gp::Color(255, 255, 255, 255));
    paint_chart(g, d, true);
  }
  IStream* stream = nullptr;
  // TRUE hands the memory to the stream, which frees it on its release; the bytes have to be
  // copied out before that.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
    throw std::runtime_error("no memory for the picture");
  std::string bytes;
  const bool saved = image.Save(stream, &png_encoder, nullptr) == gp::Ok;
  if (saved) {
    STATSTG stat{};
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
        SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
      // The length copied is the stream's own size, as the memory block behind it may be larger.
      const void* data = GlobalLock(memory);
      if (data != nullptr) {
        bytes.assign(static_cast<const char*>(data),
                     static_cast<std::size_t>(stat.cbSize.QuadPart));
        GlobalUnlock(memory);
      }
    }
  }
  stream->Release();
  // A step that failed above left bytes empty; the throw waits until the stream is released.
  if (bytes.empty()) throw std::runtime_error("the PNG could not be encoded");
  return bytes;
}

}  // namespace motorlab
