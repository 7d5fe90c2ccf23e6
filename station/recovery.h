// The recovery file of a station's journal: the rows not yet saved, written whole each time a
// row comes or goes, so that a window closed without saving or a station that was killed loses
// none of its runs; the next start of the station offers them back.
//
// Each process keeps a file of its own in the data folder, "<station>.<pid>.journal", so two
// windows of one station never write the same file. A file whose process is gone is taken over
// by renaming it to a name of the taker's before it is read: a rename succeeds for one process
// only, so two stations started at once never restore the same rows twice.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/number_text.h"
#include "station/journal.h"
#include "variants/variants.h"

namespace motorlab {

// The file's text: a line that names the format and its version, the station, the decimal
// separator of the numbers, a line per row (its cells between tabs, '\' escaping a tab, a line
// break and itself), and an end line with the count, so that a cut file shows as one.
std::string recovery_text(const Variant& v, std::span<const JournalRow> rows, NumberFormat user);

// What a recovery file gave: the rows read (the numbers in `user`'s separator) and, where the
// file was not read whole, why, in Russian ("записан другой версией программы").
struct RecoveryRead {
  std::vector<JournalRow> rows;
  std::string problem;
};
RecoveryRead read_recovery(std::string_view text, const Variant& v, NumberFormat user);

// The file this process keeps for station `v` in `folder`.
std::filesystem::path own_recovery_file(const std::filesystem::path& folder, const Variant& v);

// A recovery file another run of the station left behind, now under a name of this process.
struct LeftBehind {
  std::filesystem::path path;
  RecoveryRead read;
};

// The files in `folder` that runs of station `v` left behind (their process is gone), oldest
// first, each taken over and read. A file that cannot be taken over is another station's now.
std::vector<LeftBehind> take_over_left_behind(const std::filesystem::path& folder, const Variant& v,
                                              NumberFormat user);

}  // namespace motorlab
