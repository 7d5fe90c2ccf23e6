// windows.h before shellapi.h, which builds on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "station/os.h"
#include "station/temporary_names.h"

namespace motorlab::os {
namespace {

// The first call, given no buffer, asks for the size in bytes, the second fills it. The length is
// explicit, so no terminator is counted; an empty or failed conversion has size 0 and gives an
// empty string.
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
  // The array and its strings are one block that LocalFree releases, so each argument is copied
  // into args before this pointer goes.
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
      CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  // Entry 0 is the program's name.
  for (int i = 1; i < count; ++i) {
    const wchar_t* arg = wide.get()[i];
    args.push_back(utf8_of_wide(arg, static_cast<int>(std::wcslen(arg))));
  }
  return args;
}

void prepare_standard_streams() {
  // Text already buffered leaves under the mode it was written in, before the switch to binary.
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows the bytes as UTF-8 while the program runs, and its own code page again
  // after; a pipe or a file takes the bytes as they are.
  static const UINT console_code_page = GetConsoleOutputCP();
  // The code page is 0 where there is no console, and then nothing is changed or restored.
  if (console_code_page != 0 && SetConsoleOutputCP(CP_UTF8)) {
    // atexit takes a plain function, so the lambda cannot capture; it reads the saved page because
    // that variable is static.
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

namespace {

// The system's reason in the words the Linux build uses for the same fault, so that both say
// alike what users meet most; any other in Windows' own words.
std::string reason_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    default:
      break;
  }
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // hence the cast and the LocalFree. Inserts are ignored because there are no arguments for a
  // message's %1.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 ? utf8_of_wide(text, static_cast<int>(length)) : "";
  if (text != nullptr) LocalFree(text);
  // System messages end with a full stop and a line break, which would spoil a sentence built
  // around the reason.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason.empty() ? "Windows error " + std::to_string(error) : reason;
}

// Closes the handle on every way out of resolve_output. CreateFileW reports failure as
// INVALID_HANDLE_VALUE, not null, so that is the value to skip.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// "\\?\C:\folder\name" as "C:\folder\name" (and "\\?\UNC\server\share" as "\\server\share").
std::filesystem::path without_long_prefix(std::wstring path) {
  // The UNC form is tested first, since it also begins with the shorter prefix. Its 8 characters
  // give way to the two backslashes of a share; the plain prefix is 4 characters and is just
  // dropped.
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

}  // namespace

// No sticky folders here (and making a link wants a privilege), so every link is followed.
std::string resolve_output(const std::filesystem::path& name, OutputTarget& target) {
  // These are the attributes of the link itself, while the CreateFileW below follows it. Comparing
  // the two tells a link that leads nowhere from a name not yet taken.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  const bool link =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // Opened for no access at all, only to see what the name is: a device, a pipe, a folder.
  const Handle file{CreateFileW(name.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only a missing last name means a file still to be made. A missing folder is
    // ERROR_PATH_NOT_FOUND and is returned as a reason.
    if (error != ERROR_FILE_NOT_FOUND) return reason_of(error);
    if (link) return "it is a symbolic link to a file that does not exist";
    target = {name, false, 0, -1, -1};
    return {};
  }
  switch (GetFileType(file.h)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      return "it is a device, not a file";
    case FILE_TYPE_PIPE:
      return "it is a named pipe, not a file";
    default:
      return "it is not a regular file";
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.h, &info)) return reason_of(GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a directory";
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return "it is read-only";
  std::filesystem::path path = name;
  // The target must be the file behind the link: a rename onto the link's own name would replace
  // the link and leave that file as it was.
  if (link) {
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetFinalPathNameByHandleW(
          file.h, final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
      if (length == 0) return reason_of(GetLastError());
      // On success the length excludes the terminator and is below the buffer's size; otherwise it
      // is the size needed, terminator included. A path of 300 characters against 260 returns 301,
      // the buffer grows to 302, and the next call returns 300.
      if (length < final_path.size()) {
        final_path.resize(length);
        break;
      }
      final_path.resize(length + 1);
    }
    path = without_long_prefix(final_path);
  }
  target = {path, true, 0, -1, -1};
  return {};
}

// Windows has no modes: the new file takes its folder's permissions, as a file the user saves.
Creation create_new_file(const std::filesystem::path& path, const OutputTarget&, FileHandle& file,
                         std::string& reason) {
  // Shared for deletion, so that Ctrl+C can remove it while it is open: it goes once closed.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_NEW checks the name and makes the file in one step, so two programs cannot both get it.
  // A taken name leaves reason and file untouched.
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Creation::exists;
    reason = reason_of(error);
    return Creation::failed;
  }
  // From here the caller owns the handle and ends it with sync_and_close or close_file.
  file = reinterpret_cast<FileHandle>(h);
  return Creation::created;
}

bool write_file(FileHandle file, const char* bytes, std::size_t size, std::string& reason) {
  const HANDLE h = reinterpret_cast<HANDLE>(file);
  while (size > 0) {
    // WriteFile counts in 32 bits, so a larger size goes in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes, chunk, &written, nullptr)) {
      reason = reason_of(GetLastError());
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

bool sync_and_close(FileHandle file, std::string& reason) {
  const HANDLE h = reinterpret_cast<HANDLE>(file);
  // The handle is closed even when the flush fails, and reason keeps the first error. That error
  // is read before CloseHandle can overwrite it.
  const bool flushed = FlushFileBuffers(h) != 0;
  if (!flushed) reason = reason_of(GetLastError());
  const bool closed = CloseHandle(h) != 0;
  if (flushed && !closed) reason = reason_of(GetLastError());
  return flushed && closed;
}

void close_file(FileHandle file) {
  CloseHandle(reinterpret_cast<HANDLE>(file));
}

// rename() on Windows refuses a name that exists. The rename is written through to the disk
// before it returns: Windows syncs no folder.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::string& reason) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so the temporary file has to be
  // on the output's own volume.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  reason = reason_of(GetLastError());
  return false;
}

void remove_file(const std::filesystem::path& path) {
  DeleteFileW(path.c_str());
}

namespace {

// The names Ctrl+C or SIGTERM removes.
TemporaryNames<wchar_t> temporaries;
constexpr int removing_signals[] = {SIGINT, SIGTERM, SIGBREAK};
using Handler = void (*)(int);
// Entry i is what removing_signals[i] did before install_signal_handlers.
Handler before_ours[std::size(removing_signals)];

extern "C" void remove_temporaries(int signal) {
  temporaries.for_each_held([](const wchar_t* name) { DeleteFileW(name); });
  for (std::size_t i = 0; i < std::size(removing_signals); ++i) {
    // The runtime has already reset this signal to its default; putting back the earlier handler
    // lets the raise below reach it instead of skipping it.
    if (removing_signals[i] == signal) std::signal(signal, before_ours[i]);
  }
  std::raise(signal);
}

void install_signal_handlers() {
  for (std::size_t i = 0; i < std::size(removing_signals); ++i) {
    before_ours[i] = std::signal(removing_signals[i], remove_temporaries);
    // A signal that was ignored goes back to being ignored, and one that could not be set goes to
    // its default. SIG_DFL is stored so that SIG_ERR is never restored as a handler.
    if (before_ours[i] == SIG_IGN || before_ours[i] == SIG_ERR) {
      std::signal(removing_signals[i], before_ours[i] == SIG_IGN ? SIG_IGN : SIG_DFL);
      before_ours[i] = SIG_DFL;
    }
  }
}

}  // namespace

void remove_on_signal(const std::filesystem::path& path) {
  static std::once_flag installed;
  // Once only: a second installation would record remove_temporaries as the earlier handler, and
  // its raise would then call itself without end.
  std::call_once(installed, install_signal_handlers);
  temporaries.add(path.native());
}

// For a file that has been renamed or removed: a name left in the table would be deleted by a
// later signal, whatever file bore it by then. The handlers stay installed.
void keep_on_signal(const std::filesystem::path& path) {
  temporaries.remove(path.native());
}

// Windows has no owner to check as Linux does: the name's pattern and the process say it.
bool is_abandoned(const std::filesystem::path& path, int pid) {
  std::error_code ec;
  // symlink_status does not follow a link, so a link is not a regular file here; a name that is
  // missing or cannot be examined also gives false.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return false;
  if (pid <= 0 || static_cast<DWORD>(pid) == GetCurrentProcessId()) return false;
  bool gone = false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // This error means that no process has the id. Any other, such as access denied, leaves the
    // process counted as running.
    gone = GetLastError() == ERROR_INVALID_PARAMETER;
  } else {
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so its exit code
    // decides.
    gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
  }
  const auto written = std::filesystem::last_write_time(path, ec);
  // Ids are reused, so age counts too: a file last written 25 hours ago is abandoned even if its
  // id is running. A time that cannot be read does not make it old.
  const bool old =
      !ec && std::filesystem::file_time_type::clock::now() - written > std::chrono::hours(24);
  return gone || old;
}

bool local_time(std::time_t t, std::tm& local) {
  // Microsoft's localtime_s takes the result first and returns 0 on success.
  return localtime_s(&local, &t) == 0;
}

int process_id() {
  return static_cast<int>(GetCurrentProcessId());
}

std::string home_folder() {
  // The wide variable keeps a Cyrillic user name that the ANSI code page could lose.
  const wchar_t* home = _wgetenv(L"USERPROFILE");
  std::string folder =
      home != nullptr ? utf8_of_wide(home, static_cast<int>(std::wcslen(home))) : "";
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  // Stops at 3 characters to keep the slash of a drive's root: "C:/Users/" becomes "C:/Users", but
  // "C:/" stays, since "C:" alone means the current folder of that drive.
  while (folder.size() > 3 && folder.back() == '/')
    folder.pop_back();
  return folder.empty() ? "C:/" : folder;
}

std::string data_folder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  std::string folder =
      local != nullptr ? utf8_of_wide(local, static_cast<int>(std::wcslen(local))) : "";
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  while (folder.size() > 3 && folder.back() == '/')
    folder.pop_back();
  if (folder.empty()) folder = home_folder() + "/AppData/Local";
  // The folder is not empty by now, so back() is valid. Only a drive's root still ends in a slash:
  // "D:/" gives "D:/motorlab", "D:/Data" gives "D:/Data/motorlab".
  if (folder.back() != '/') folder += '/';
  return folder + "motorlab";
}

}  // namespace motorlab::os
