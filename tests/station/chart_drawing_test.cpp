// The chart as a drawing list: where the layout puts the plot, its labels and titles, the curve
// mapped onto the plot, the point under the mouse, a curve's pixel column spans and the SVG.
#include "station/chart_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "station/chart_svg.h"
#include "station/texts.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

// Every character, Latin or Cyrillic, 0.6 of the face's size wide, as a sans serif roughly is.
TextMetrics measure(const ChartFont& font, std::string_view text) {
  double characters = 0;
  for (char c : text)
    characters += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return TextMetrics{0.6 * font.pixel_size * characters, 0.9 * font.pixel_size,
                     0.2 * font.pixel_size};
}

template <class T>
std::vector<T> items_of(const ChartDrawing& d) {
  std::vector<T> found;
  for (const DrawItem& item : d.items) {
    if (const T* t = std::get_if<T>(&item)) found.push_back(*t);
  }
  return found;
}

const Text* text_of(const std::vector<Text>& texts, std::string_view text) {
  for (const Text& t : texts) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

bool inside(PixelPoint p, const PixelRect& r) {
  return p.x >= r.x && p.x <= r.right() && p.y >= r.y && p.y <= r.bottom();
}

// A station's chart of a made-up run: time 0.001 to 0.28 s, the quantity 0 to 0.52.
ChartDescription sample_chart() {
  ChartDescription c = station_chart(testing::station("motorlab-8"), NumberFormat{','});
  std::vector<ChartPoint>& points = c.curves.front().points;
  for (int i = 1; i <= 280; ++i)
    points.push_back({i * 0.001, 0.26 + 0.26 * std::sin(i * 0.05)});
  ChartBounds b{0.001, 0.28, 0, 0};
  b.min_y = b.max_y = points.front().y;
  for (const ChartPoint& p : points) {
    b.min_y = std::min(b.min_y, p.y);
    b.max_y = std::max(b.max_y, p.y);
  }
  c.axes = readable_chart_axes(b);
  return c;
}

TEST(ChartLayout, PlotLabelsAndTitlesEachInTheirPlace) {
  const ChartDescription c = sample_chart();
  const ChartDrawing d = lay_out_chart(c, 577, 302, 0.8, measure);
  const PixelRect& plot = d.mapping.plot;
  EXPECT_EQ(d.width, 577);
  EXPECT_EQ(d.height, 302);
  // The panel first, under everything, in the stations' cream.
  const FilledRect* panel = std::get_if<FilledRect>(&d.items.front());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->rect, (PixelRect{0, 0, 577, 302}));
  EXPECT_EQ(panel->colour, (Rgb{255, 251, 240}));
  // The plot's frame lies in the middle of whole pixels, well inside the panel.
  EXPECT_EQ(plot.x - std::floor(plot.x), 0.5);
  EXPECT_EQ(plot.y - std::floor(plot.y), 0.5);
  EXPECT_GT(plot.x, 40);
  EXPECT_LT(plot.right(), 577 - 20);
  EXPECT_GT(plot.width, 400);
  EXPECT_GT(plot.height, 180);

  const std::vector<Text> texts = items_of<Text>(d);
  const Text* title = text_of(texts, c.title.front());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->h, HAlign::centre);
  EXPECT_DOUBLE_EQ(title->at.x, 577 / 2.0);
  EXPECT_LT(title->at.y, plot.y);
  EXPECT_DOUBLE_EQ(title->font.pixel_size, 17 * 0.8);
  EXPECT_EQ(title->colour, (Rgb{0, 0, 255}));
  const Text* x_title = text_of(texts, "Время, с");
  ASSERT_NE(x_title, nullptr);
  EXPECT_GT(x_title->at.y, plot.bottom());
  EXPECT_LT(x_title->at.y, 302);
  const Text* y_title = text_of(texts, "m_цил, г");
  ASSERT_NE(y_title, nullptr);
  EXPECT_EQ(y_title->rotation, 90);
  EXPECT_LT(y_title->at.x, plot.x);

  // 0 labelled on both axes, with the comma; x labels below the plot, y labels left of it,
  // each at its tick.
  const Text* x_zero = text_of(texts, "0,00");
  const Text* y_zero = text_of(texts, "0,0");
  ASSERT_NE(x_zero, nullptr);
  ASSERT_NE(y_zero, nullptr);
  EXPECT_NEAR(x_zero->at.x, plot.x, 1);
  EXPECT_GT(x_zero->at.y, plot.bottom());
  EXPECT_EQ(y_zero->h, HAlign::right);
  EXPECT_LT(y_zero->at.x, plot.x);
  ASSERT_NE(text_of(texts, "0,25"), nullptr);
  ASSERT_NE(text_of(texts, "0,5"), nullptr);

  // The curve on the plot, its highest point below the frame's top.
  const std::vector<Polyline> lines = items_of<Polyline>(d);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].colour, (Rgb{255, 0, 0}));
  EXPECT_EQ(lines[0].width, 2);  // 2 design pixels at 0.8, whole pixels
  ASSERT_EQ(lines[0].points.size(), c.curves.front().points.size());
  double highest = plot.bottom();
  for (const PixelPoint& p : lines[0].points) {
    EXPECT_TRUE(inside(p, plot)) << p.x << " " << p.y;
    highest = std::min(highest, p.y);
  }
  EXPECT_GT(highest - plot.y, 0.03 * plot.height);
}

// A picture twice the size is the same chart: every text and pen twice as large.
TEST(ChartLayout, ScalesItsTextsAndPensWithTheScale) {
  const ChartDescription c = sample_chart();
  const ChartDrawing small = lay_out_chart(c, 577, 302, 0.8, measure);
  const ChartDrawing large = lay_out_chart(c, 1154, 604, 1.6, measure);
  const std::vector<Text> a = items_of<Text>(small), b = items_of<Text>(large);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_DOUBLE_EQ(b[i].font.pixel_size, 2 * a[i].font.pixel_size);
  }
  EXPECT_EQ(items_of<Polyline>(large).front().width, 3);  // 2 x 1.6, rounded
  EXPECT_NEAR(large.mapping.plot.width, 2 * small.mapping.plot.width, 4);
}

TEST(ChartLayout, TitleLinesMarksAndLegend) {
  ChartDescription c = sample_chart();
  c.title.push_back("ДВС 8: диаметр 0,0368 м → масса 0,5 г");
  c.curves.push_back(ChartCurve{{{0.1, 0.2}, {0.2, 0.3}}, {0, 0, 255}, 2, "0,03"});
  c.curves.front().label = "0,0368";
  c.marks.push_back(ChartMark{{0.28, 0.52}, "0,52", {0, 0, 0}, ""});
  c.legend = true;
  const ChartDrawing d = lay_out_chart(c, 577, 302, 0.8, measure);
  const std::vector<Text> texts = items_of<Text>(d);
  const Text* first = text_of(texts, c.title[0]);
  const Text* second = text_of(texts, c.title[1]);
  ASSERT_TRUE(first && second);
  EXPECT_GT(second->at.y, first->at.y);
  EXPECT_DOUBLE_EQ(second->font.pixel_size, 15 * 0.8);
  EXPECT_LT(second->at.y, d.mapping.plot.y);
  // The mark at the right edge: its text turns to the left of it, inside the plot.
  const Text* mark = text_of(texts, "0,52");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->h, HAlign::right);
  EXPECT_TRUE(inside(mark->at, d.mapping.plot));
  // The legend names both curves.
  EXPECT_NE(text_of(texts, "0,0368"), nullptr);
  EXPECT_NE(text_of(texts, "0,03"), nullptr);
  EXPECT_EQ(items_of<Polyline>(d).size(), 2u);
}

// Before a run the chart has its titles and frame but no curve; without scales, no ticks.
TEST(ChartLayout, WithoutScalesNoTicksAndNoCurve) {
  ChartDescription c = station_chart(testing::station("motorlab-3"), NumberFormat{'.'});
  c.curves.front().points = {{0, 1}, {1, 2}};
  const ChartDrawing d = lay_out_chart(c, 577, 302, 0.8, measure);
  EXPECT_TRUE(items_of<Polyline>(d).empty());
  EXPECT_EQ(items_of<Text>(d).size(), 3u);  // the title and the axis titles
  EXPECT_EQ(c.curves.front().colour, (Rgb{128, 0, 128}));
}

// Where a text lies, by its measured size and its anchor; a text read upwards stands on its
// baseline's left.
PixelRect box_of(const Text& t) {
  const TextMetrics m = measure(t.font, t.text);
  const double along = t.h == HAlign::left ? 0 : t.h == HAlign::centre ? m.width / 2 : m.width;
  if (t.rotation == 90)
    return PixelRect{t.at.x - m.ascent, t.at.y - m.width + along, m.ascent + m.descent, m.width};
  return PixelRect{t.at.x - along, t.at.y - m.ascent, m.width, m.ascent + m.descent};
}

bool holds(const PixelRect& outer, const PixelRect& inner) {
  const double slack = 1e-9;
  return inner.x >= outer.x - slack && inner.right() <= outer.right() + slack &&
         inner.y >= outer.y - slack && inner.bottom() <= outer.bottom() + slack;
}

bool overlap(const PixelRect& a, const PixelRect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The journal's chart of one run: long titles, labels of three decimals, the highest point
// with its value in 15 digits; with a second curve and a legend.
ChartDescription crowded_chart() {
  ChartDescription c;
  c.title = {"Масса свежего заряда (Y) в зависимости от фактора Х"};
  c.x_title = "Диаметр тарелки вп. клапана, м";
  c.y_title = "Масса свежего заряда, г";
  c.number_format = NumberFormat{','};
  c.axes = ChartAxes{axis_scale(0.0331, 0.0405, x_axis_intervals),
                     axis_scale(0.455, 0.545, y_axis_intervals)};
  c.curves.push_back(ChartCurve{{{0.0368, 0.5045}}, {255, 0, 0}, 2, "Масса свежего заряда, г"});
  c.curves.push_back(ChartCurve{{{0.034, 0.47}, {0.04, 0.54}}, {0, 0, 255}, 2, "Х = 0,03"});
  c.marks.push_back(ChartMark{
      {0.0368, 0.5045}, "наибольшее: 0,504521639001234 г", {0, 0, 0}, "наибольшее: 0,504522 г"});
  c.legend = true;
  return c;
}

// At sizes from a station's chart down to a journal's least, at 100 % and 150 %: every text
// inside the chart, tick labels apart, the y title no longer than the plot, the mark's text
// and its point inside the plot, the legend inside the chart.
TEST(ChartLayout, NothingOverlapsOrLeavesTheChartAtAnySize) {
  const struct {
    double width, height, scale;
  } sizes[] = {{721, 377, 1}, {565, 292, 1},   {352, 431, 1},  {300, 200, 1},
               {200, 150, 1}, {565, 292, 1.5}, {352, 431, 1.5}};
  const ChartDescription c = crowded_chart();
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
                 std::to_string(size.scale));
    const ChartDrawing d = lay_out_chart(c, size.width, size.height, size.scale, measure);
    const PixelRect chart{0, 0, size.width, size.height};
    const PixelRect& plot = d.mapping.plot;
    ASSERT_GT(plot.width, 0);
    std::vector<PixelRect> x_labels, y_labels;
    bool marked = false;
    for (const Text& t : items_of<Text>(d)) {
      SCOPED_TRACE(t.text);
      const PixelRect box = box_of(t);
      EXPECT_TRUE(holds(chart, box));
      if (t.rotation == 90) EXPECT_LE(box.height, plot.height);
      if (t.text.starts_with("наибольшее")) {
        marked = true;
        EXPECT_TRUE(holds(plot, box));
      } else if (t.text.starts_with("0,0") && t.at.y > plot.bottom()) {
        x_labels.push_back(box);
      } else if (t.text.starts_with("0,") && t.h == HAlign::right && box.right() < plot.x) {
        y_labels.push_back(box);
      }
    }
    EXPECT_TRUE(marked);
    EXPECT_GE(x_labels.size(), 2u);
    EXPECT_GE(y_labels.size(), 1u);  // a larger step may leave one inside a narrow range
    for (const std::vector<PixelRect>* labels : {&x_labels, &y_labels}) {
      for (std::size_t i = 1; i < labels->size(); ++i)
        EXPECT_FALSE(overlap((*labels)[i - 1], (*labels)[i]));
    }
    for (const RectOutline& r : items_of<RectOutline>(d))
      EXPECT_TRUE(holds(chart, r.rect));
  }
}

// At the station's size the journal's chart keeps its full title and mark; narrower, the title
// wraps, then ends in "…", and the mark gives its value in fewer digits.
TEST(ChartLayout, LongTextsWrapShortenOrEndInAnEllipsis) {
  const ChartDescription c = crowded_chart();
  const std::vector<Text> wide = items_of<Text>(lay_out_chart(c, 721, 377, 1, measure));
  EXPECT_NE(text_of(wide, c.title[0]), nullptr);
  EXPECT_NE(text_of(wide, c.marks[0].text), nullptr);
  EXPECT_NE(text_of(wide, c.x_title), nullptr);

  const std::vector<Text> narrow = items_of<Text>(lay_out_chart(c, 352, 431, 1, measure));
  EXPECT_NE(text_of(narrow, "Масса свежего заряда (Y) в"), nullptr);
  EXPECT_NE(text_of(narrow, "зависимости от фактора Х"), nullptr);
  EXPECT_NE(text_of(narrow, "наибольшее: 0,504522 г"), nullptr);

  const std::vector<Text> small = items_of<Text>(lay_out_chart(c, 200, 150, 1, measure));
  EXPECT_NE(text_of(small, "Масса свежего"), nullptr);
  EXPECT_NE(text_of(small, "заряда (Y) в зав…"), nullptr);

  // Lower still, the title in one line, then none: the axis titles name the same quantities.
  const std::vector<Text> low = items_of<Text>(lay_out_chart(c, 300, 110, 1, measure));
  EXPECT_NE(text_of(low, "Масса свежего заряда (Y) в…"), nullptr);
  const std::vector<Text> lower = items_of<Text>(lay_out_chart(c, 300, 100, 1, measure));
  for (const Text& t : lower)
    EXPECT_FALSE(t.text.starts_with("Масса свежего заряда (Y)")) << t.text;
  EXPECT_NE(text_of(lower, c.x_title), nullptr);
}

// Too small for a plot: the panel, its frame and a note, nothing else.
TEST(ChartLayout, BelowItsLeastSizeTheFrameAndANote) {
  for (const PixelSize size : {PixelSize{120, 80}, PixelSize{400, 60}, PixelSize{60, 300}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const ChartDrawing d = lay_out_chart(crowded_chart(), size.width, size.height, 1.5, measure);
    EXPECT_EQ(items_of<FilledRect>(d).size(), 1u);
    EXPECT_EQ(items_of<RectOutline>(d).size(), 1u);
    EXPECT_TRUE(items_of<Line>(d).empty());
    EXPECT_TRUE(items_of<Polyline>(d).empty());
    const std::vector<Text> texts = items_of<Text>(d);
    ASSERT_LE(texts.size(), 1u);
    for (const Text& t : texts) {
      EXPECT_TRUE(holds(PixelRect{0, 0, double(size.width), double(size.height)}, box_of(t)));
      const std::string shown =
          t.text.ends_with("…") ? t.text.substr(0, t.text.size() - 3) : t.text;
      EXPECT_TRUE(std::string(chart_too_small).starts_with(shown)) << t.text;
    }
  }
}

TEST(ChartText, ElidedAndWrappedByWholeCharacters) {
  const ChartFont font{"Arial", 10, false};  // 6 pixels a character
  const struct {
    std::string text;
    double width;
    std::string elided;
  } cases[] = {{"Время, с", 48, "Время, с"},
               {"Время, с", 47, "Время,…"},  // the space before the cut goes too
               {"Время, с", 12, "В…"},
               {"Время, с", 6, "…"},
               {"Время, с", 5, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(elided_text(c.text, c.width, font, measure), c.elided) << c.width;

  const std::string title = "Масса свежего заряда в цилиндре";
  EXPECT_EQ(wrapped_text(title, 200, 2, font, measure), std::vector<std::string>{title});
  EXPECT_EQ(wrapped_text(title, 110, 2, font, measure),
            (std::vector<std::string>{"Масса свежего", "заряда в цилиндре"}));
  EXPECT_EQ(wrapped_text(title, 90, 2, font, measure),
            (std::vector<std::string>{"Масса свежего", "заряда в цилин…"}));
}

TEST(AxisTicks, MultiplesOfTheStepInsideTheRangeWithZeroExact) {
  const struct {
    AxisScale axis;
    char separator;
    std::vector<std::string> labels;
  } cases[] = {
      {{0, 0.28, 0.05, 2}, ',', {"0,00", "0,05", "0,10", "0,15", "0,20", "0,25"}},
      {{-0.3, 0.3, 0.1, 1}, '.', {"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}},
      {{290, 2450, 500, 0}, ',', {"500", "1000", "1500", "2000"}},
      {{0.1, 0.7, 0.1, 1}, ',', {"0,1", "0,2", "0,3", "0,4", "0,5", "0,6", "0,7"}},
      {{1, 1, 0.1, 1}, ',', {}},  // no range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis.low);
    std::vector<std::string> labels;
    for (const AxisTick& t : axis_ticks(c.axis, NumberFormat{c.separator}))
      labels.push_back(t.label);
    EXPECT_EQ(labels, c.labels);
  }
  // 0 is 0 itself, not a product a hair away from it.
  const std::vector<AxisTick> ticks = axis_ticks({-0.3, 0.3, 0.1, 1}, NumberFormat{'.'});
  EXPECT_EQ(ticks[3].value, 0.0);
  EXPECT_FALSE(std::signbit(ticks[3].value));
}

TEST(NearestPoint, ByPixelColumnThenByHeight) {
  PlotMapping map;
  map.plot = {100.5, 50.5, 400, 200};
  map.x_low = 0;
  map.x_high = 4;
  map.y_low = 0;
  map.y_high = 2;
  // Two points in one column (x 1 and 1.001 are 0.1 pixel apart), one low, one high.
  const std::vector<ChartPoint> curve{{0, 0}, {1, 0.1}, {1.001, 1.9}, {3, 1}};
  const auto at = [&](ChartPoint p) { return map.to_pixels(p); };
  EXPECT_EQ(nearest_point(curve, map, at({1, 1.8})), 2u);
  EXPECT_EQ(nearest_point(curve, map, at({1, 0.2})), 1u);
  EXPECT_EQ(nearest_point(curve, map, at({2.9, 0})), 3u);
  EXPECT_EQ(nearest_point(curve, map, at({0, 2})), 0u);
  EXPECT_EQ(nearest_point(curve, map, {50, 100}), std::nullopt);  // left of the plot
  EXPECT_EQ(nearest_point({}, map, at({1, 1})), std::nullopt);
}

TEST(PointLabel, TimeAndQuantityWithTheirUnits) {
  const ChartDescription c = station_chart(testing::station("motorlab-1"), NumberFormat{','});
  EXPECT_EQ(point_label(c, {0.0123456789, 1520.25}), "Время: 0,0123457 с\nТ_цил: 1520,25 С");
}

TEST(ColumnSpans, EachColumnFromTheHighestToTheLowestYTheLineReaches) {
  // Flat, then steeply up inside one column, then down across three columns.
  const std::vector<PixelPoint> line{{10.2, 50}, {11.5, 50}, {11.7, 20}, {14.7, 50}};
  const std::vector<ColumnSpan> spans = column_spans(line);
  const std::vector<ColumnSpan> expected{
      {10, 50, 50}, {11, 20, 50}, {12, 23, 33}, {13, 33, 43}, {14, 43, 50}};
  ASSERT_EQ(spans.size(), expected.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spans[i].column, expected[i].column);
    EXPECT_NEAR(spans[i].top, expected[i].top, 1e-9);
    EXPECT_NEAR(spans[i].bottom, expected[i].bottom, 1e-9);
  }
  EXPECT_EQ(column_spans({{5.5, 7}}), (std::vector<ColumnSpan>{{5, 7, 7}}));
  // A line that goes back, or that has no finite place, is not one of columns.
  EXPECT_TRUE(column_spans({{10, 1}, {9, 2}}).empty());
  EXPECT_TRUE(column_spans({{10, 1}, {NAN, 2}}).empty());
  EXPECT_TRUE(column_spans({}).empty());
}

TEST(ChartSvg, EveryItemWithItsColourFontAndTheTextEscaped) {
  ChartDrawing d;
  d.width = 100;
  d.height = 50;
  d.items = {FilledRect{{0, 0, 100, 50}, {255, 251, 240}},
             RectOutline{{10.5, 5.5, 80, 30}, {0, 0, 0}, 1},
             Line{{10.5, 20.5}, {90.5, 20.5}, {226, 226, 226}, 1},
             Polyline{{{10, 30}, {20.25, 10.125}}, {255, 0, 0}, 2},
             Text{{50, 45},
                  "a < b & «в»",
                  ChartFont{"Arial", 13.6, false},
                  {0, 0, 255},
                  HAlign::centre,
                  VAlign::baseline,
                  0},
             Text{{5, 25},
                  "m_цил, г",
                  ChartFont{"Arial", 12, true},
                  {0, 0, 255},
                  HAlign::centre,
                  VAlign::middle,
                  90}};
  const std::string svg = chart_svg(d);
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  for (const char* part : {
           "width=\"100\" height=\"50\" viewBox=\"0 0 100 50\"",
           "<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"rgb(255,251,240)\"/>",
           "<rect x=\"10.5\" y=\"5.5\" width=\"80\" height=\"30\" fill=\"none\" "
           "stroke=\"rgb(0,0,0)\"",
           "<line x1=\"10.5\" y1=\"20.5\" x2=\"90.5\" y2=\"20.5\" stroke=\"rgb(226,226,226)\"",
           "points=\"10,30 20.25,10.13\"",
           "stroke=\"rgb(255,0,0)\" stroke-width=\"2\"",
           ">a &lt; b &amp; «в»</text>",
           "font-family=\"Arial, 'Liberation Sans', Helvetica, sans-serif\" font-size=\"13.6\"",
           "text-anchor=\"middle\"",
           "font-weight=\"bold\"",
           "dominant-baseline=\"central\"",
           "transform=\"rotate(-90 5 25)\">m_цил, г</text>",
       }) {
    EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
  }
}

}  // namespace
}  // namespace motorlab
