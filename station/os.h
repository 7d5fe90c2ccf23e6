// What the runner and the stations need of the operating system, the same on Linux and on
// Windows: arguments and file names in UTF-8, standard streams that carry the bytes written to
// them, files made whole before they take their name, and the user's home folder.
#pragma once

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

enum class Creation { created, exists, failed };
// Makes an empty file that no one else has: fails with `exists` if the name is taken.
Creation create_new_file(const std::filesystem::path& path);

// Puts `from` under the name `to`, replacing a file that has it.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

int process_id();

// The user's home folder in UTF-8, with '/' between its folders and none at its end (the root
// where the system names none): where a station first offers to save.
std::string home_folder();

}  // namespace motorlab::os
