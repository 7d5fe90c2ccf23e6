// Standard output and error as the runner writes them: every write checked, and the reason of
// the first that failed kept, since a std::ostream keeps only that something went wrong.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <vector>

namespace motorlab {

// A buffer in front of a C stream (stdout, stderr) that hands its bytes on with fwrite and
// fflush, so that a failure shows when it happens, with its errno; after one, every write fails.
class CheckedStreamBuffer final : public std::streambuf {
 public:
  explicit CheckedStreamBuffer(std::FILE* file);
  CheckedStreamBuffer(const CheckedStreamBuffer&) = delete;
  CheckedStreamBuffer& operator=(const CheckedStreamBuffer&) = delete;
  ~CheckedStreamBuffer() override;

  // The errno of the first write that failed, or 0 while every byte arrived.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool hand_on();  // the buffered bytes to the C stream, flushed

  std::FILE* file_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// A stream over a CheckedStreamBuffer; a unit-buffered one (for messages) hands on every
// output at once, as std::cerr does.
class CheckedStream {
 public:
  CheckedStream(std::FILE* file, bool unit_buffered);
  std::ostream& stream() { return stream_; }
  // Flushes; the errno of the first write that failed, or 0.
  int finish();

 private:
  CheckedStreamBuffer buffer_;
  std::ostream stream_;
};

// Flushes both streams and gives the exit status `status` becomes: standard output that could
// not be written is said on `err` with its reason and fails the program (status 1); standard
// error that could not be written fails it too, its message lost.
int finish_standard_streams(int status, CheckedStream& out, CheckedStream& err);

}  // namespace motorlab
