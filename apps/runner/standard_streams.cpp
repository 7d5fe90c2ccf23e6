/*
 * Puts a memory buffer in front of a C stream and keeps the errno of the first write that fails. A
 * full buffer, a flush and the destructor all end in hand_on(), the one place that calls fwrite
 * and fflush. At the end of the program standard output is finished before standard error, because
 * the message about a failed output goes to standard error itself.
 */
#include "apps/runner/standard_streams.h"

#include <cerrno>
#include <cstring>

#include "apps/runner/runner_cli.h"

namespace motorlab {

namespace {
// Bytes kept before they are handed on: a large CSV goes out in few calls.
constexpr std::size_t buffer_size = 64 * 1024;
}  // namespace

CheckedStreamBuffer::CheckedStreamBuffer(std::FILE* file) : file_(file), buffer_(buffer_size) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CheckedStreamBuffer::~CheckedStreamBuffer() {
  hand_on();
}

bool CheckedStreamBuffer::hand_on() {
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  // Emptied before the error check: once a write has failed, later bytes are dropped and the
  // buffer never stays full.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (error_ != 0) return false;
  // errno is read only after a call that failed, which sets it; EIO where a library does not.
  errno = 0;
  if (size > 0 && std::fwrite(buffer_.data(), 1, size, file_) != size) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  errno = 0;
  if (std::fflush(file_) != 0) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

CheckedStreamBuffer::int_type CheckedStreamBuffer::overflow(int_type c) {
  if (!hand_on()) return traits_type::eof();
  // hand_on() has just made room, so the character that did not fit becomes the first of the next
  // batch.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int CheckedStreamBuffer::sync() {
  return hand_on() ? 0 : -1;
}

CheckedStream::CheckedStream(std::FILE* file, bool unit_buffered)
    : buffer_(file), stream_(&buffer_) {
  if (unit_buffered) stream_.setf(std::ios::unitbuf);
}

int CheckedStream::finish() {
  stream_.flush();
  return buffer_.error();
}

int finish_standard_streams(int status, CheckedStream& out, CheckedStream& err) {
  if (const int error = out.finish(); error != 0) {
    err.stream() << "motorlab: standard output could not be written: " << std::strerror(error)
                 << "\n";
    if (status == exit_ok) status = exit_run_failed;
  }
  if (err.finish() != 0 && status == exit_ok) status = exit_run_failed;
  return status;
}

}  // namespace motorlab
