// windows.h before shellapi.h, which builds on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "station/os.h"

namespace motorlab::os {
namespace {

std::string utf8_of_wide(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring wide_of_utf8(std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
      CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    const wchar_t* arg = wide.get()[i];
    args.push_back(utf8_of_wide(arg, static_cast<int>(std::wcslen(arg))));
  }
  return args;
}

void prepare_standard_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows the bytes as UTF-8 while the program runs, and its own code page again
  // after; a pipe or a file takes the bytes as they are.
  static const UINT console_code_page = GetConsoleOutputCP();
  if (console_code_page != 0 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit([] { SetConsoleOutputCP(console_code_page); });
  }
}

bool standard_error_is_terminal() {
  return _isatty(_fileno(stderr)) != 0;
}

std::filesystem::path path_from_utf8(std::string_view name) {
  return std::filesystem::path(wide_of_utf8(name));
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  return utf8_of_wide(wide.c_str(), static_cast<int>(wide.size()));
}

Creation create_new_file(const std::filesystem::path& path) {
  const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT | _O_BINARY,
                        _S_IREAD | _S_IWRITE);
  if (fd < 0) return errno == EEXIST ? Creation::exists : Creation::failed;
  _close(fd);
  return Creation::created;
}

// rename() on Windows refuses a name that exists.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

int process_id() {
  return static_cast<int>(GetCurrentProcessId());
}

std::string home_folder() {
  const wchar_t* home = _wgetenv(L"USERPROFILE");
  std::string folder =
      home != nullptr ? utf8_of_wide(home, static_cast<int>(std::wcslen(home))) : "";
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  while (folder.size() > 3 && folder.back() == '/')
    folder.pop_back();
  return folder.empty() ? "C:/" : folder;
}

}  // namespace motorlab::os
