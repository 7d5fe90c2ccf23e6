#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "station/os.h"

namespace motorlab::os {

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void prepare_standard_streams() {}

bool standard_error_is_terminal() {
  return isatty(STDERR_FILENO) == 1;
}

// A Linux file name is bytes: whatever the user typed is the name.
std::filesystem::path path_from_utf8(std::string_view name) {
  return std::filesystem::path(std::string(name));
}

std::string utf8_of(const std::filesystem::path& path) {
  return path.string();
}

Creation create_new_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? Creation::exists : Creation::failed;
  ::close(fd);
  return Creation::created;
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

int process_id() {
  return static_cast<int>(::getpid());
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr ? home : "";
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder.empty() ? "/" : folder;
}

}  // namespace motorlab::os
