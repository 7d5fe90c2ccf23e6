// What the runner asks of its picture module: the one part of it that needs Qt, in a shared
// module that the runner opens only when a picture is asked for, so that every other run starts
// without loading Qt at all.
//
// The module exports one C function, picture_module_entry, that hands back a table of entries.
// Everything that crosses the table is plain C data (texts as pointer and size, numbers, arrays)
// and no exception crosses it: the runner carries its own copy of the C++ library while the
// module uses the system's, as Qt does, so no C++ object may be shared between the two. An entry
// returns a PictureStatus and hands the reason for a failure to the runner's `report`.
// The runner opens only the module of its own installation (beside its own executable, never by
// a search path) and refuses a table of another layout or another release.
//
// A further runner operation that needs Qt (a station's handout as a PDF, say) is one more
// entry: append its function pointer, with C records of its own, at the end of PictureModule,
// raise picture_module_abi, set the entry in picture_module.cpp, and call it from
// runner_pictures_module.cpp as write_chart is called there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace motorlab {

// Raised whenever PictureModule or a record its entries take changes its layout.
inline constexpr std::uint32_t picture_module_abi = 3;

// The exported function's name: `const PictureModule* motorlab_picture_module()`.
inline constexpr char picture_module_entry[] = "motorlab_picture_module";

extern "C" {

struct PictureText {  // UTF-8, not NUL-terminated
  const char* data;
  std::size_t size;
};

struct PictureCurve {
  PictureText name;      // the legend's text
  const double* points;  // count pairs of x then y
  std::size_t count;
};

// A chart in a station's look (ChartPicture in runner_pictures.h).
struct PictureChart {
  PictureText station;  // the catalogue's name of the station whose look it takes
  PictureText title, x_title, y_title;
  const PictureCurve* curves;
  std::size_t curve_count;
  const double* failed_x;  // factors a run failed at
  std::size_t failed_count;
  PictureText failed_name;
  int log_axes;        // 0 or 1
  int points_visible;  // 0 or 1
  char decimal_separator;
};

struct PictureSection {  // a part of a station's help
  PictureText title;
  const PictureText* paragraphs;
  std::size_t paragraph_count;
};

// A station's page for a teacher (Handout in runner_pictures.h).
struct PictureHandout {
  PictureText heading;
  const PictureSection* sections;
  std::size_t section_count;
  PictureText table_title, x_column, y_column;
  int table_rows;
  PictureText chart_caption;
  PictureChart chart;
};

enum PictureStatus : int {
  picture_ok = 0,
  picture_failed = 1,         // the reason went to `report`
  picture_out_of_memory = 2,  // too large for the memory available
};

// Takes the reason for a failure (UTF-8, size bytes) into the runner's `context`.
using PictureReport = void (*)(void* context, const char* text, std::size_t size);

struct PictureModule {
  std::uint32_t abi;    // picture_module_abi of the module's build
  const char* version;  // the release the module belongs to, NUL-terminated
  // Draws `chart` into the file `path`, SVG or PNG by its suffix, whole or not at all.
  PictureStatus (*write_chart)(PictureText path, const PictureChart* chart, PictureReport report,
                               void* context);
  // Writes `handout` as a one-page PDF into the file `path`, whole or not at all.
  PictureStatus (*write_handout)(PictureText path, const PictureHandout* handout,
                                 PictureReport report, void* context);
  // Draws the SVG document `svg` (UTF-8) as a PNG of its own size into the file `path`, whole
  // or not at all: the pictures the runner lays out itself.
  PictureStatus (*write_svg_as_png)(PictureText path, PictureText svg, PictureReport report,
                                    void* context);
};

using PictureModuleFunction = const PictureModule* (*)();

}  // extern "C"
}  // namespace motorlab
