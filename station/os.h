// What the runner and the stations need of the operating system, the same on Linux and on
// Windows: arguments and file names in UTF-8, standard streams that carry the bytes written to
// them, files made whole before they take their name, and the user's home folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace motorlab::os {

// The arguments after the program name, in UTF-8. Windows hands `main` its arguments in the ANSI
// code page, where a Cyrillic file name is lost: there they are read from the wide command line.
std::vector<std::string> arguments(int argc, char** argv);

// Standard output and error as byte streams (no CR added before LF, so that a CSV is the same
// file on every system) and, on a Windows console, UTF-8 for the Russian messages.
void prepare_standard_streams();

bool standard_error_is_terminal();

// A UTF-8 file name as a path of the system's own encoding, and back.
std::filesystem::path path_from_utf8(std::string_view name);
std::string utf8_of(const std::filesystem::path& path);

// ---- Output files: what station/output_file builds on -----------------------------------------

// The file an output name stands for: the name itself, or the file a symbolic link leads to.
struct OutputTarget {
  std::filesystem::path path;  // the file to replace; its folder takes the temporary file
  bool exists = false;
  unsigned mode = 0;            // the permission bits of the file that exists (none on Windows)
  long owner = -1, group = -1;  // its owner and group where the system has them
};

// Resolves `name` to the file it names, following symbolic links (also one to a file not yet
// made) except one that a stranger planted in a shared sticky folder. Returns the reason an
// output cannot go there (a device, a pipe, a folder, a read-only file), empty when it can.
std::string resolve_output(const std::filesystem::path& name, OutputTarget& target);

// An open file of the system's: a descriptor on Linux, a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle no_file = -1;

enum class Creation { created, exists, failed };
// Makes an empty file that no one else has, open for writing, with the user's default
// permissions, or those of `like` where it exists (its owner and group too, as far as the user
// may give them): `exists` if the name is taken.
Creation create_new_file(const std::filesystem::path& path, const OutputTarget& like,
                         FileHandle& file, std::string& reason);
bool write_file(FileHandle file, const char* bytes, std::size_t size, std::string& reason);
// Puts what was written on the disk and closes the file.
bool sync_and_close(FileHandle file, std::string& reason);
void close_file(FileHandle file);

// Puts `from` under the name `to`, replacing a file that has it, and makes the change of names
// last (the folder synced where the system can).
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::string& reason);
void remove_file(const std::filesystem::path& path);

// Temporary files that SIGINT or SIGTERM (Ctrl+C on Windows) remove before the program ends.
// A handler that only unlinks the names in a fixed table; a name that does not fit is not kept.
void remove_on_signal(const std::filesystem::path& path);
void keep_on_signal(const std::filesystem::path& path);

// Whether a temporary file beside an output, made by the process `pid`, was left behind by a
// program that was killed: that process is gone (or the file is a day old), and it is ours.
bool is_abandoned(const std::filesystem::path& path, int pid);

int process_id();

// The local time of `t` as a calendar date and time of day; false where the system cannot tell
// it. Unlike std::localtime it shares no buffer between threads, and on Linux it reads the time
// zone once, not again at every call.
bool local_time(std::time_t t, std::tm& local);

// The user's home folder in UTF-8, with '/' between its folders and none at its end (the root
// where the system names none): where a station first offers to save.
std::string home_folder();

// Where the programs keep what the user would lose otherwise (a journal not yet saved), in UTF-8
// with '/' between its folders: $XDG_DATA_HOME/motorlab, else ~/.local/share/motorlab, on Linux;
// %LOCALAPPDATA%/motorlab on Windows. Not made here.
std::string data_folder();

}  // namespace motorlab::os
