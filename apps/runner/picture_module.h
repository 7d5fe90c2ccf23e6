// What the runner asks of its picture module: the one part of it that needs Qt, in a shared
// module that the runner opens only when a picture is asked for, so that every other run starts
// without loading Qt at all.
//
// The module exports one C function, picture_module_entry, that hands back a table of entries.
// The runner opens the module of its own build (beside its own executable, never by a search
// path) and refuses a table of another layout or another release, so the records the entries
// pass may be this build's C++ records. No exception crosses the table: an entry returns a
// PictureStatus and, on failure, the reason in `error`.
//
// A further runner operation that needs Qt (a station's handout as a PDF, say) is one more
// entry: append its function pointer at the end of PictureModule, raise picture_module_abi, set
// it in picture_module.cpp, and call it from runner_pictures_module.cpp as write_chart is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/runner/runner_pictures.h"

namespace motorlab {

// Raised whenever PictureModule or a record its entries take changes its layout.
inline constexpr std::uint32_t picture_module_abi = 1;

// The exported function's name: `const PictureModule* motorlab_picture_module()`.
inline constexpr char picture_module_entry[] = "motorlab_picture_module";

enum class PictureStatus : int {
  ok = 0,
  failed = 1,         // the reason is in `error`
  out_of_memory = 2,  // the picture was too large for the memory available
};

struct PictureModule {
  std::uint32_t abi;    // picture_module_abi of the module's build
  const char* version;  // the release the module belongs to, NUL-terminated
  // Draws `picture` into the file `path` (path_size bytes, UTF-8), SVG or PNG by its suffix,
  // whole or not at all (write_chart_picture).
  PictureStatus (*write_chart)(const char* path, std::size_t path_size, const ChartPicture& picture,
                               std::string& error);
};

}  // namespace motorlab

extern "C" {
using motorlab_picture_module_function = const motorlab::PictureModule* (*)();
}
