// Files that appear whole or not at all: what a station saves and what the runner writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string_view>

namespace motorlab {

// A file written beside its name and renamed over it once it is whole, so that a failed write
// leaves nothing half-written under the name. Opened before the work that fills it, so that a
// place we cannot write costs no work. A name that is no regular file (a device, a pipe) is
// written in place. A file never committed is removed with the object.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // `name` in UTF-8.
  bool open(std::string_view name);
  std::ostream& stream() { return stream_; }
  // Puts the whole file under its name.
  bool commit();

 private:
  std::filesystem::path path_, temp_;
  std::ofstream stream_;
};

// `bytes` into the file `name` (UTF-8) through an OutputFile: whole or not at all. Throws
// std::runtime_error with the system's reason.
void write_whole_file(std::string_view name, std::string_view bytes);

}  // namespace motorlab
