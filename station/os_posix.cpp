#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <system_error>

#include "station/os.h"
#include "station/temporary_names.h"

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

namespace {

std::string reason_of(int error) {
  return std::generic_category().message(error);
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The kernel's own rule for links in shared folders (protected_symlinks): a link in a sticky
// folder that others may write is followed only when it is ours or the folder owner's, so that
// no one can plant a link in /tmp that makes another user (root above all) write where the
// link points.
bool is_planted_link(const struct stat& link, const std::filesystem::path& folder) {
  struct stat f;
  if (::stat(folder.c_str(), &f) != 0) return false;
  const bool shared = (f.st_mode & S_ISVTX) != 0 && (f.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != ::geteuid() && link.st_uid != f.st_uid;
}

}  // namespace

std::string resolve_output(const std::filesystem::path& name, OutputTarget& target) {
  constexpr int most_links = 40;  // as the kernel follows
  std::filesystem::path path = name;
  for (int links = 0;; ++links) {
    struct stat s;
    if (::lstat(path.c_str(), &s) != 0) {
      if (errno != ENOENT) return reason_of(errno);
      target = {path, false, 0};
      return {};
    }
    if (S_ISLNK(s.st_mode)) {
      if (links == most_links) return reason_of(ELOOP);
      const std::filesystem::path folder = folder_of(path);
      if (is_planted_link(s, folder)) {
        return "it is a symbolic link that another user made in a shared folder";
      }
      // A link's size is its length, except where the system says 0 (/proc): grown until it fits.
      std::string to(static_cast<std::size_t>(s.st_size > 0 ? s.st_size : 255) + 1, '\0');
      for (;;) {
        const ssize_t length = ::readlink(path.c_str(), to.data(), to.size());
        if (length < 0) return reason_of(errno);
        if (static_cast<std::size_t>(length) < to.size()) {
          to.resize(static_cast<std::size_t>(length));
          break;
        }
        to.resize(2 * to.size());
      }
      const std::filesystem::path next(to);
      path = next.is_absolute() ? next : folder / next;
      continue;
    }
    if (S_ISDIR(s.st_mode)) return "it is a directory";
    if (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode)) return "it is a device, not a file";
    if (S_ISFIFO(s.st_mode)) return "it is a named pipe, not a file";
    if (!S_ISREG(s.st_mode)) return "it is not a regular file";
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return reason_of(errno);
    // The superuser passes access(): a file without its owner's write permission is still
    // one its owner made read-only, and a save does not replace it.
    if ((s.st_mode & S_IWUSR) == 0) return "it is read-only";
    target = {path, true, static_cast<unsigned>(s.st_mode & 0777), static_cast<long>(s.st_uid),
              static_cast<long>(s.st_gid)};
    return {};
  }
}

Creation create_new_file(const std::filesystem::path& path, const OutputTarget& like,
                         FileHandle& file, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return Creation::exists;
    reason = reason_of(errno);
    return Creation::failed;
  }
  if (like.exists) {
    // The superuser's save keeps a user's file the user's; anyone else may keep its group. A
    // change of owner clears no permission bit we set after it.
    if (::fchown(fd, static_cast<uid_t>(like.owner), static_cast<gid_t>(like.group)) != 0) {
      [[maybe_unused]] const int ignored =
          ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(like.group));
    }
    if (::fchmod(fd, static_cast<mode_t>(like.mode)) != 0) {
      reason = reason_of(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return Creation::failed;
    }
  }
  file = fd;
  return Creation::created;
}

bool write_file(FileHandle file, const char* bytes, std::size_t size, std::string& reason) {
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(file), bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = reason_of(errno);
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool sync_and_close(FileHandle file, std::string& reason) {
  const int fd = static_cast<int>(file);
  const bool synced = ::fsync(fd) == 0;
  if (!synced) reason = reason_of(errno);
  const bool closed = ::close(fd) == 0;
  if (synced && !closed) reason = reason_of(errno);
  return synced && closed;
}

void close_file(FileHandle file) {
  ::close(static_cast<int>(file));
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::string& reason) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    reason = reason_of(errno);
    return false;
  }
  // The new name lasts once the folder is on the disk; a file system that cannot sync a
  // folder has already made the rename as lasting as it can.
  const int folder = ::open(folder_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void remove_file(const std::filesystem::path& path) {
  ::unlink(path.c_str());
}

namespace {

// The names a signal removes.
TemporaryNames<char> temporaries;
constexpr int removing_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before_ours[std::size(removing_signals)];

extern "C" void remove_temporaries(int signal) {
  const int saved = errno;
  temporaries.for_each_held([](const char* name) { ::unlink(name); });
  // Then what the signal did before: the default (the end of the program) or another handler.
  for (std::size_t i = 0; i < std::size(removing_signals); ++i) {
    if (removing_signals[i] == signal) ::sigaction(signal, &before_ours[i], nullptr);
  }
  ::raise(signal);  // blocked until this handler returns
  errno = saved;
}

void install_signal_handlers() {
  for (std::size_t i = 0; i < std::size(removing_signals); ++i) {
    struct sigaction ours {};
    ours.sa_handler = remove_temporaries;
    sigemptyset(&ours.sa_mask);
    for (int s : removing_signals)
      sigaddset(&ours.sa_mask, s);
    ::sigaction(removing_signals[i], nullptr, &before_ours[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (before_ours[i].sa_handler == SIG_IGN) continue;
    ::sigaction(removing_signals[i], &ours, nullptr);
  }
}

}  // namespace

void remove_on_signal(const std::filesystem::path& path) {
  static std::once_flag installed;
  std::call_once(installed, install_signal_handlers);
  temporaries.add(path.native());
}

void keep_on_signal(const std::filesystem::path& path) {
  temporaries.remove(path.native());
}

bool is_abandoned(const std::filesystem::path& path, int pid) {
  struct stat s;
  if (::lstat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || s.st_uid != ::geteuid()) {
    return false;
  }
  if (pid <= 0 || pid == ::getpid()) return false;
  const bool gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  // A process id is reused in time: a day without a write is no writer's.
  constexpr long a_day = 24L * 60 * 60;
  return gone || ::time(nullptr) - s.st_mtime > a_day;
}

bool local_time(std::time_t t, std::tm& local) {
  return localtime_r(&t, &local) != nullptr;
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

std::string data_folder() {
  // A relative XDG_DATA_HOME is to be ignored, as the XDG base directory rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string folder = data != nullptr && data[0] == '/' ? data : "";
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  if (folder.empty()) {
    folder = home_folder();
    if (folder != "/") folder += '/';
    folder += ".local/share";
  }
  if (folder != "/") folder += '/';
  return folder + "motorlab";
}

}  // namespace motorlab::os
