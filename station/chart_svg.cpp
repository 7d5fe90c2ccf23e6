/*
 * Turns a chart's drawing list into one SVG string. chart_svg writes the header, hands each item
 * to the write overload for its type and closes the root element. The overloads append to that
 * same string, so the order of the items is the order of painting and a later item covers an
 * earlier one. Coordinates and sizes go through number, colours through colour, and texts and font
 * names through append_escaped, which keeps their characters from being read as markup.
 */
#include "station/chart_svg.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

namespace motorlab {
namespace {

// A coordinate with at most two decimals, '.' whatever the locale.
std::string number(double v) {
  // NaN and infinity have no spelling as an SVG number, so they become 0.
  if (!std::isfinite(v)) return "0";
  const double rounded = std::round(v * 100) / 100;
  char buffer[32];
  // The comparison drops the sign of a negative zero: -0.004 rounds to -0, which to_chars would
  // print as "-0". to_chars gives the shortest text that reads back as the same double, so 12.346
  // becomes 12.35 and 3.0 becomes 3, and 32 bytes are enough for it.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded).ptr;
  return std::string(buffer, end);
}

std::string colour(Rgb c) {
  return "rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
         std::to_string(c.blue) + ")";
}

// Going byte by byte is enough for UTF-8, as the bytes of a multi-byte character are all 0x80 or
// above and match no case. The double quote is replaced because font names end up inside a
// double-quoted attribute.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// The faces a reader's system may have of a family: Arial's metrics first.
std::string families(const std::string& family) {
  std::string out;
  append_escaped(out, family);
  // Single quotes, because write puts the list between double quotes.
  if (family == "Arial") out += ", 'Liberation Sans', Helvetica";
  return out + ", sans-serif";
}

void write(std::string& out, const FilledRect& r) {
  out += "<rect x=\"" + number(r.rect.x) + "\" y=\"" + number(r.rect.y) + "\" width=\"" +
         number(r.rect.width) + "\" height=\"" + number(r.rect.height) + "\" fill=\"" +
         colour(r.colour) + "\"/>\n";
}

void write(std::string& out, const RectOutline& r) {
  out += "<rect x=\"" + number(r.rect.x) + "\" y=\"" + number(r.rect.y) + "\" width=\"" +
         number(r.rect.width) + "\" height=\"" + number(r.rect.height) +
         "\" fill=\"none\" stroke=\"" + colour(r.colour) + "\" stroke-width=\"" + number(r.width) +
         "\" shape-rendering=\"crispEdges\"/>\n";
}

void write(std::string& out, const Line& l) {
  out += "<line x1=\"" + number(l.from.x) + "\" y1=\"" + number(l.from.y) + "\" x2=\"" +
         number(l.to.x) + "\" y2=\"" + number(l.to.y) + "\" stroke=\"" + colour(l.colour) +
         "\" stroke-width=\"" + number(l.width) + "\" shape-rendering=\"crispEdges\"/>\n";
}

void write(std::string& out, const Polyline& p) {
  if (p.points.empty()) return;
  out += "<polyline fill=\"none\" stroke=\"" + colour(p.colour) + "\" stroke-width=\"" +
         number(p.width) + "\" stroke-linejoin=\"round\" points=\"";
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    if (i > 0) out += ' ';
    out += number(p.points[i].x) + "," + number(p.points[i].y);
  }
  out += "\"/>\n";
}

void write(std::string& out, const Segments& s) {
  if (s.lines.empty()) return;
  out += "<path fill=\"none\" stroke=\"" + colour(s.colour) + "\" stroke-width=\"" +
         number(s.width) + "\" stroke-linecap=\"round\" d=\"";
  // Each segment is a subpath of its own, so one element holds them all without joining them:
  // (0,0)-(10,0) and (0,5)-(10,5) give "M0 0L10 0M0 5L10 5".
  for (const auto& [from, to] : s.lines) {
    out += "M" + number(from.x) + " " + number(from.y) + "L" + number(to.x) + " " + number(to.y);
  }
  out += "\"/>\n";
}

void write(std::string& out, const Text& t) {
  if (t.text.empty()) return;
  const char* anchor = t.h == HAlign::left ? "start" : t.h == HAlign::centre ? "middle" : "end";
  const char* baseline = t.v == VAlign::top      ? "text-before-edge"
                         : t.v == VAlign::middle ? "central"
                         : t.v == VAlign::bottom ? "text-after-edge"
                                                 : "alphabetic";
  out += "<text x=\"" + number(t.at.x) + "\" y=\"" + number(t.at.y) + "\" font-family=\"" +
         families(t.font.family) + "\" font-size=\"" + number(t.font.pixel_size) + "\"";
  if (t.font.bold) out += " font-weight=\"bold\"";
  out += " fill=\"" + colour(t.colour) + "\" text-anchor=\"" + anchor + "\"";
  // Horizontal SVG text sits on the alphabetic baseline by default, so that case needs no
  // attribute.
  if (t.v != VAlign::baseline) out += std::string(" dominant-baseline=\"") + baseline + "\"";
  // SVG turns clockwise; the drawing's rotation is counter-clockwise.
  if (t.rotation != 0)
    out += " transform=\"rotate(" + number(-t.rotation) + " " + number(t.at.x) + " " +
           number(t.at.y) + ")\"";
  out += ">";
  append_escaped(out, t.text);
  out += "</text>\n";
}

}  // namespace

std::string chart_svg(const ChartDrawing& drawing) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         number(drawing.width) + "\" height=\"" + number(drawing.height) + "\" viewBox=\"0 0 " +
         number(drawing.width) + " " + number(drawing.height) + "\">\n";
  // A new alternative of DrawItem needs a write overload that accepts it, or this visit does not
  // compile.
  for (const DrawItem& item : drawing.items)
    std::visit([&out](const auto& i) { write(out, i); }, item);
  out += "</svg>\n";
  return out;
}

}  // namespace motorlab
