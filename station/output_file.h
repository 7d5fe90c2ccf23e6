// Files that appear whole or not at all: what a station saves and what the runner writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "station/os.h"

namespace motorlab {

// A file written under a temporary name beside the file it replaces and renamed over it once
// whole and on the disk, so that a failed write, a full disk, Ctrl+C or a crash leaves the old
// file as it was and a hard link to it keeps the old content. The new file keeps the mode of
// the one it replaces; a read-only file is refused. A symbolic link is followed once and its
// target replaced, so that the link stays a link; one planted by another user in a shared
// sticky folder (such as /tmp) is refused. A device, a pipe or a directory is refused too. A
// file never committed is removed with the object, and by SIGINT or SIGTERM; one left by a
// killed program is removed by the next write of the same name.
class OutputFile {
 public:
  OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opened before the work that fills it, so that a place we cannot write costs no work.
  // `name` in UTF-8.
  bool open(std::string_view name);
  std::ostream& stream() { return stream_; }
  // Puts the whole file under its name.
  bool commit();
  // Why open() or commit() failed, as the system says it ("No space left on device").
  const std::string& error() const { return error_; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(OutputFile& file);
    bool flush_all();

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    OutputFile& file_;
    std::unique_ptr<char[]> bytes_;
  };

  void discard();

  std::filesystem::path target_, temp_;
  os::FileHandle handle_ = os::no_file;
  std::string error_;
  Buffer buffer_;
  std::ostream stream_;
};

// `bytes` into the file `name` (UTF-8) through an OutputFile: whole or not at all. Throws
// std::runtime_error with the system's reason.
void write_whole_file(std::string_view name, std::string_view bytes);

// The file `name` (UTF-8) will be written to, as one absolute path for each file whatever the
// name says: relative or not, through symbolic links (also one to a file not yet made) and
// "..". Two outputs with the same identity would overwrite each other.
std::filesystem::path output_identity(std::string_view name);

// Whether two output names lead to one file (a hard link to it too).
bool same_output(std::string_view a, std::string_view b);

}  // namespace motorlab
