#include "station/output_file.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "station/os.h"

namespace motorlab {

OutputFile::~OutputFile() {
  if (!temp_.empty()) {
    stream_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

bool OutputFile::open(std::string_view name) {
  path_ = os::path_from_utf8(name);
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path_, ec);
  const bool in_place =
      !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  if (in_place) {
    stream_.open(path_, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(stream_);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path temp = path_;
    temp += os::path_from_utf8(".part-" + std::to_string(os::process_id()) + "-" +
                               std::to_string(attempt));
    const os::Creation made = os::create_new_file(temp);
    if (made == os::Creation::exists) continue;
    if (made == os::Creation::failed) return false;
    stream_.open(temp, std::ios::binary | std::ios::trunc);
    temp_ = std::move(temp);
    return static_cast<bool>(stream_);
  }
  return false;
}

bool OutputFile::commit() {
  stream_.flush();
  if (!stream_) return false;
  stream_.close();
  if (stream_.fail()) return false;
  if (temp_.empty()) return true;
  if (!os::replace_file(temp_, path_)) return false;
  temp_.clear();
  return true;
}

namespace {

// The reason the system gave for the step that failed (errno cleared before it).
std::runtime_error system_failure() {
  const int error = errno;
  return std::runtime_error(error != 0 ? std::generic_category().message(error)
                                       : std::string("the file could not be written"));
}

}  // namespace

void write_whole_file(std::string_view name, std::string_view bytes) {
  OutputFile file;
  errno = 0;
  if (!file.open(name)) throw system_failure();
  errno = 0;  // a name tried and taken on the way is no failure
  file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.commit()) throw system_failure();
}

}  // namespace motorlab
