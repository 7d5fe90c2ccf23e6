// The runner's pictures, end to end: each kind as SVG and as PNG, an overlay of two runs, and
// the inputs `plot` refuses without leaving anything under the picture's name, and running out
// of memory while it reads.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QXmlStreamReader>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// While set, the first allocation past this many more bytes fails, and only that one: memory
// running out as it does for a large request, with room left for a message.
std::atomic<std::ptrdiff_t> allocation_budget{-1};

}  // namespace

void* operator new(std::size_t size) {
  std::ptrdiff_t budget = allocation_budget.load();
  while (budget >= 0) {
    const auto left = budget - static_cast<std::ptrdiff_t>(size);
    if (allocation_budget.compare_exchange_weak(budget, left < 0 ? -1 : left)) {
      if (left < 0) throw std::bad_alloc();
      break;
    }
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace motorlab {
namespace {

using namespace std::string_literals;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome motorlab(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  const int status = run_command_line(args, out, err, false);
  return {status, out.str(), err.str()};
}

void write_file(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Svg {
  bool valid = false;
  // Line segments drawn with each stroke colour ("#800080"), and every text shown.
  std::map<QString, int> segments;
  QStringList texts;
};

// Qt Charts draws a line series as one polyline per segment inside a group of its pen.
Svg read_svg(const std::string& path) {
  QFile file(QString::fromStdString(path));
  Svg svg;
  if (!file.open(QIODevice::ReadOnly)) return svg;
  QXmlStreamReader xml(&file);
  std::vector<QString> strokes{""};
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString stroke = xml.attributes().value("stroke").toString();
      strokes.push_back(stroke.isEmpty() ? strokes.back() : stroke);
      if (xml.name() == QStringLiteral("polyline")) ++svg.segments[strokes.back()];
      if (xml.name() == QStringLiteral("text")) svg.texts << xml.readElementText().trimmed();
      if (xml.isEndElement()) strokes.pop_back();  // readElementText ends on the end tag
    } else if (xml.isEndElement()) {
      strokes.pop_back();
    }
  }
  svg.valid = !xml.hasError();
  return svg;
}

void expect_png(const std::string& path) {
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG")) << path;
  EXPECT_EQ(image.size(), QSize(960, 600));
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 20) << "a picture of more than a few colours";
}

int points_of(const std::string& csv) {
  int n = 0;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);)
    n += !line.empty() && line[0] >= '0' && line[0] <= '9';
  return n;
}

// Each kind: the SVG parses and holds a line of the curve's colour with a segment between each
// two of its points; the PNG decodes at its size.
TEST(Pictures, EachKindAsSvgAndAsPng) {
  const testing::TempDir temp;
  const std::string trace = temp.path("trace.csv"), states = temp.path("states.csv"),
                    sweep = temp.path("sweep.csv"), cycles = temp.path("cycles.csv");
  ASSERT_EQ(
      motorlab({"run", "motorlab-3", "--trace", trace, "--states", states, "--cycles", cycles})
          .status,
      exit_ok);
  const Outcome swept = motorlab({"sweep", "motorlab-5", "0.001", "0.2", "5"});
  ASSERT_EQ(swept.status, exit_run_failed);  // the first factor stalls
  write_file(sweep, swept.out);
  const int trace_points = points_of(read_file(trace));

  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* stroke;
    int segments_at_least;
  } cases[] = {
      {"chart", {"run", "motorlab-3", "--plot"}, "#800080", trace_points - 1},
      // Qt Charts leaves out points less than a pixel from the last one drawn: of the last
      // cycle's 1400 states a few hundred remain.
      {"pv", {"run", "motorlab-3", "--pv"}, "#800080", 200},
      {"pv-log", {"run", "motorlab-3", "--log", "--pv"}, "#800080", 200},
      {"sweep", {"sweep", "motorlab-5", "0.001", "0.2", "5", "--plot"}, "#ff0000", 3},
      {"plot-states", {"plot", states, "--x", "volume_m3", "--output"}, "#800080", 1000},
      {"plot-sweep", {"plot", sweep, "--output"}, "#ff0000", 3},
      {"plot-cycles", {"plot", cycles, "--output"}, "#800080", 6},  // IMEP of the 7 cycles
  };
  for (const auto& c : cases) {
    for (const char* suffix : {".svg", ".PNG"}) {
      SCOPED_TRACE(std::string(c.name) + suffix);
      const std::string picture = temp.path(std::string(c.name) + suffix);
      std::vector<std::string_view> args(c.args.begin(), c.args.end());
      args.push_back(picture);
      const Outcome r = motorlab(args);
      EXPECT_EQ(r.status, c.args[0] == "sweep" ? exit_run_failed : exit_ok) << r.err;
      ASSERT_TRUE(std::filesystem::exists(picture));
      if (suffix == std::string_view(".svg")) {
        Svg svg = read_svg(picture);
        EXPECT_TRUE(svg.valid);
        EXPECT_GE(svg.segments[c.stroke], c.segments_at_least);
        EXPECT_FALSE(svg.texts.filter(QStringLiteral(", ")).isEmpty()) << "axis titles with units";
      } else {
        expect_png(picture);
      }
    }
  }
  // The failed factor is marked, with its legend entry.
  const std::string marked = temp.path("marked.svg");
  motorlab({"sweep", "motorlab-5", "0.001", "0.2", "5", "--plot", marked});
  EXPECT_TRUE(read_svg(marked).texts.contains(QStringLiteral("расчёт прерван")));
}

// Two runs on one picture, each in its own colour and named in the legend.
TEST(Pictures, OverlayOfTwoRuns) {
  const testing::TempDir temp;
  const std::string a = temp.path("a.csv"), b = temp.path("b.csv"), both = temp.path("both.svg");
  ASSERT_EQ(motorlab({"run", "motorlab-8", "--trace", a}).status, exit_ok);
  ASSERT_EQ(motorlab({"run", "motorlab-8", "0.03", "--trace", b, "--decimal-comma"}).status,
            exit_ok);
  const Outcome r = motorlab({"plot", a, b, "--output", both});
  ASSERT_EQ(r.status, exit_ok) << r.err;
  Svg svg = read_svg(both);
  ASSERT_TRUE(svg.valid);
  const int points = points_of(read_file(a));
  EXPECT_GE(svg.segments["#ff0000"], points - 1);  // the station's own colour
  EXPECT_GE(svg.segments["#0000ff"], points - 1);  // the next one's
  const auto name = [](const std::string& p) {
    return QString::fromStdString(std::filesystem::path(p).filename().string());
  };
  EXPECT_TRUE(svg.texts.contains(name(a)));
  EXPECT_TRUE(svg.texts.contains(name(b)));
}

// The axis titles of `plot` are the columns' Russian titles, from the tables of the CSVs.
TEST(Pictures, PlotTitlesTheAxesByTheColumns) {
  const testing::TempDir temp;
  const std::string states = temp.path("states.csv"), cycles = temp.path("cycles.csv"),
                    sweep = temp.path("sweep.csv");
  ASSERT_EQ(motorlab({"run", "motorlab-8", "--states", states, "--cycles", cycles}).status,
            exit_ok);
  write_file(sweep, motorlab({"sweep", "motorlab-8", "0.03", "0.04", "3"}).out);
  const struct {
    std::vector<std::string> args;
    std::vector<QString> titles;
  } cases[] = {
      {{"plot", states, "--x", "volume_m3", "--y", "temperature_K"},
       {"Объём цилиндра, м³", "Температура газа, К"}},
      {{"plot", cycles}, {"Цикл", "Среднее индикаторное давление, МПа"}},
      {{"plot", cycles, "--y", "q_comb_J"}, {"Теплота, выделившаяся при сгорании, Дж"}},
      {{"plot", sweep}, {"Диаметр тарелки вп. клапана, м", "Масса свежего заряда, г"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const std::string picture = temp.path("titled.svg");
    std::vector<std::string_view> args(c.args.begin(), c.args.end());
    args.insert(args.end(), {"--output", picture});
    ASSERT_EQ(motorlab(args).status, exit_ok);
    const Svg svg = read_svg(picture);
    for (const QString& title : c.titles)
      EXPECT_TRUE(svg.texts.contains(title)) << title.toStdString();
  }
}

// What `plot` refuses: a clear message, status 1 (the inputs or the output) or 2 (the command
// line), and nothing under the picture's name. What the reader of the runner's CSVs refuses, and
// why: tests/apps/runner_csv_test.cpp.
TEST(Pictures, PlotRefusesWhatIsNoRunnerCsv) {
  const testing::TempDir temp;
  const std::string good = temp.path("good.csv");
  ASSERT_EQ(motorlab({"run", "motorlab-8", "--trace", good}).status, exit_ok);
  const std::string text = read_file(good);

  const struct {
    const char* name;
    std::string content;  // written to the input; no file for "missing"
    std::vector<std::string> options;
    int status;
    const char* message;
  } cases[] = {
      {"missing", "", {}, exit_run_failed, "missing.csv': no such file"},
      {"foreign",
       "a,b\n1,2\n",
       {},
       exit_run_failed,
       "foreign.csv': not a CSV of the motorlab runner"},
      {"directory", "", {}, exit_run_failed, "directory.csv': is a directory"},
#ifndef _WIN32
      {"fifo", "", {}, exit_run_failed, "fifo.csv': is not a regular file"},
#endif
      // A file's bytes cannot drive the terminal the message is shown on.
      {"escape",
       text.substr(0, text.find('\n', text.find("time_s")) + 1) + "0,\x1b[2J\0\n# response: 1\n"s,
       {},
       exit_run_failed,
       "line 5, column net_intake_mass_of_the_current_cycle_g: '\\x1b[2J\\x00' is not a number"},
      {"unknown-column", text, {"--y", "pressure_Pa"}, exit_usage, "has no column 'pressure_Pa'"},
      {"unwritable", text, {}, exit_run_failed, "could not be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = temp.path(std::string(c.name) + ".csv");
    const std::string_view name = c.name;
    if (name == "directory") {
      std::filesystem::create_directory(input);
#ifndef _WIN32
    } else if (name == "fifo") {
      ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
#endif
    } else if (name != "missing") {
      write_file(input, c.content);
    }
    const std::string picture = std::string_view(c.name) == "unwritable"
                                    ? temp.path("nonexistent-directory/p.png")
                                    : temp.path(std::string(c.name) + ".png");
    std::vector<std::string_view> args = {"plot", input, "--output", picture};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome r = motorlab(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.err.starts_with("motorlab: ")) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(picture));
  }
  // A directory is no file to plot, and a failed picture leaves no part file beside its name.
  const std::string dir = temp.path("dir");
  std::filesystem::create_directories(dir);
  EXPECT_EQ(motorlab({"plot", dir, "--output", dir + "/p.png"}).status, exit_run_failed);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// A file a spreadsheet saved again, with CR LF line ends and a byte-order mark, draws the
// picture its original does.
TEST(Pictures, PlotReadsCrLfLinesAndAByteOrderMark) {
  const testing::TempDir temp;
  const std::string original = temp.path("original.csv");
  ASSERT_EQ(motorlab({"run", "motorlab-8", "--trace", original}).status, exit_ok);
  const std::string text = read_file(original);
  std::string crlf;
  for (const char c : text)
    crlf += c == '\n' ? "\r\n" : std::string(1, c);
  ASSERT_EQ(motorlab({"plot", original, "--output", temp.path("original.svg")}).status, exit_ok);
  const std::string picture = read_file(temp.path("original.svg"));
  ASSERT_TRUE(read_svg(temp.path("original.svg")).valid);

  const std::string bom = "\xEF\xBB\xBF";
  const std::pair<const char*, std::string> cases[] = {
      {"crlf", crlf}, {"bom", bom + text}, {"bom-crlf", bom + crlf}};
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    const std::string input = temp.path(std::string(name) + ".csv"),
                      output = temp.path(std::string(name) + ".svg");
    write_file(input, content);
    const Outcome r = motorlab({"plot", input, "--output", output});
    EXPECT_EQ(r.status, exit_ok) << r.err;
    EXPECT_EQ(read_file(output), picture);
  }
}

// Memory that runs out while a file is read is said as such, with the file's name.
TEST(Pictures, PlotSaysWhenTheMemoryRunsOut) {
  const testing::TempDir temp;
  const std::string input = temp.path("long.csv"), output = temp.path("long.svg");
  std::string text = "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n";
  for (int i = 0; i < 100000; ++i)
    text += std::to_string(i) + ",1\n";
  write_file(input, text + "# response: 1\n");

  allocation_budget = 1 << 20;  // the numbers take 1.6 MB
  const Outcome r = motorlab({"plot", input, "--output", output});
  allocation_budget = -1;
  EXPECT_EQ(r.status, exit_run_failed);
  EXPECT_EQ(r.err, "motorlab: '" + input + "': too large to plot in the memory available\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

// A run that fails still draws its chart up to the failure; its indicator diagram needs one
// complete cycle.
TEST(Pictures, PicturesOfAFailedRun) {
  const testing::TempDir temp;
  const std::string chart = temp.path("chart.png"), pv = temp.path("pv.png");
  const Outcome stalled = motorlab({"run", "motorlab-5", "0.001", "--plot", chart, "--pv", pv});
  EXPECT_EQ(stalled.status, exit_run_failed);
  expect_png(chart);
  expect_png(pv);  // it stalls in cycle 6
  const Outcome early = motorlab({"run", "motorlab-1", "0", "--pv", pv + ".png"});
  EXPECT_EQ(early.status, exit_run_failed);
  EXPECT_NE(early.err.find("no complete cycle"), std::string::npos) << early.err;
  EXPECT_FALSE(std::filesystem::exists(pv + ".png"));
}

// A handout is one A4 page, written whole; one that cannot be written leaves nothing.
TEST(Handout, IsOnePdfPageOrNothing) {
  const testing::TempDir temp;
  for (const char* station : {"motorlab-8", "motorlab-3b", "motorlab-1"}) {
    SCOPED_TRACE(station);
    const std::string pdf = temp.path(std::string(station) + ".pdf");
    const Outcome r = motorlab({"handout", station, "--output", pdf});
    ASSERT_EQ(r.status, exit_ok) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string bytes = read_file(pdf);
    EXPECT_TRUE(bytes.starts_with("%PDF-"));
    EXPECT_NE(bytes.find("/Count 1\n"), std::string::npos) << "one page";
    EXPECT_NE(bytes.find("/MediaBox [0 0 595"), std::string::npos) << "A4";
    EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  }
  const std::string lost = temp.path("no-such-folder/h.pdf");
  const Outcome r = motorlab({"handout", "motorlab-8", "--output", lost});
  EXPECT_EQ(r.status, exit_run_failed);
  EXPECT_NE(r.err.find("the handout '" + lost + "' could not be written"), std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(lost));
}

}  // namespace
}  // namespace motorlab
