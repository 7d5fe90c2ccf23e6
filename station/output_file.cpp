/*
 * Writes a file under a temporary name and renames it over its target once its bytes are synced
 * and closed. What goes into stream() gathers in the Buffer, which hands full blocks to the file's
 * handle and leaves the reason of a failure in the shared error_. The calls go open(), writes,
 * commit(); a non-empty temp_ marks a file not yet committed, which discard() takes away on
 * failure and on destruction. The path functions at the end tell whether two names lead to one
 * file.
 */
#include "station/output_file.h"

#include <charconv>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace motorlab {
namespace {

constexpr std::size_t buffer_size = 64 * 1024;
constexpr std::string_view temporary_mark = ".part-";

std::filesystem::path folder_of(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The process id in a temporary name "NAME.part-PID-N" of `target`'s, or 0 for another name.
int maker_of(const std::string& name, const std::string& target) {
  const std::string prefix = target + std::string(temporary_mark);
  if (!name.starts_with(prefix)) return 0;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size();
  int pid = 0;
  auto [dash, error] = std::from_chars(first, last, pid);
  // "NAME.part-123-0" gives 123. "NAME.part-123" has no dash after the number and
  // "NAME.part-123-0x" leaves a tail, so both give 0 and the file is left alone.
  if (error != std::errc() || dash == first || dash == last || *dash != '-') return 0;
  unsigned attempt = 0;
  auto [end, error2] = std::from_chars(dash + 1, last, attempt);
  return error2 == std::errc() && end == last && end != dash + 1 ? pid : 0;
}

// What a killed writer of `target` left beside it: the names are ours by their pattern, and the
// file only when the process that made it is gone.
void remove_abandoned(const std::filesystem::path& target) {
  const std::string name = os::utf8_of(target.filename());
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_of(target), ec), end; !ec && it != end;
       it.increment(ec)) {
    const int pid = maker_of(os::utf8_of(it->path().filename()), name);
    if (pid != 0 && os::is_abandoned(it->path(), pid)) os::remove_file(it->path());
  }
}

}  // namespace

OutputFile::Buffer::Buffer(OutputFile& file)
    : file_(file), bytes_(std::make_unique<char[]>(buffer_size)) {
  setp(bytes_.get(), bytes_.get() + buffer_size);
}

bool OutputFile::Buffer::flush_all() {
  // An error sticks: after one failed write nothing more is sent, so a later success cannot hide a
  // gap in the file.
  if (file_.handle_ == os::no_file || !file_.error_.empty()) return false;
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  if (!os::write_file(file_.handle_, pbase(), size, file_.error_)) return false;
  setp(bytes_.get(), bytes_.get() + buffer_size);
  return true;
}

// With the buffer full, the 65537th character sends the first 65536 and becomes the first of the
// emptied buffer. An eof only flushes, and not_eof() turns it into a value that means success.
OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
  if (!flush_all()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int OutputFile::Buffer::sync() {
  // The -1 makes stream_.flush() set the stream's bad bit, which commit() checks.
  return flush_all() ? 0 : -1;
}

OutputFile::OutputFile() : buffer_(*this), stream_(&buffer_) {}

OutputFile::~OutputFile() {
  discard();
}

// The name is withdrawn from the signal list only after the removal, so a signal in between still
// cleans up.
void OutputFile::discard() {
  if (handle_ != os::no_file) os::close_file(handle_);
  handle_ = os::no_file;
  if (temp_.empty()) return;
  os::remove_file(temp_);
  os::keep_on_signal(temp_);
  temp_.clear();
}

bool OutputFile::open(std::string_view name) {
  discard();
  error_.clear();
  os::OutputTarget target;
  error_ = os::resolve_output(os::path_from_utf8(name), target);
  if (!error_.empty()) return false;
  target_ = target.path;
  remove_abandoned(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path temp = target_;
    temp += os::path_from_utf8(std::string(temporary_mark) + std::to_string(os::process_id()) +
                               "-" + std::to_string(attempt));
    // Known to the signal handler before it exists, so that no signal leaves it behind.
    os::remove_on_signal(temp);
    const os::Creation made = os::create_new_file(temp, target, handle_, error_);
    // The name is not ours then, and a signal would delete another writer's file.
    if (made != os::Creation::created) os::keep_on_signal(temp);
    if (made == os::Creation::exists) continue;
    if (made == os::Creation::failed) return false;
    temp_ = std::move(temp);
    stream_.clear();
    return true;
  }
  error_ = "no free name for a temporary file beside it";
  return false;
}

bool OutputFile::commit() {
  if (temp_.empty()) {
    // The reason of a failed open() is kept, so that a caller who goes on to commit() still sees
    // it.
    if (error_.empty()) error_ = "the file is not open";
    return false;
  }
  stream_.flush();
  if (!stream_ || !error_.empty()) {
    if (error_.empty()) error_ = "the file could not be written";
    discard();
    return false;
  }
  // handle_ is emptied first because sync_and_close() ends the handle; discard() would otherwise
  // close it again. The rename waits for the sync, so the target's name does not lead to bytes
  // still on their way to the disk.
  const os::FileHandle handle = std::exchange(handle_, os::no_file);
  if (!os::sync_and_close(handle, error_) || !os::replace_file(temp_, target_, error_)) {
    discard();
    return false;
  }
  os::keep_on_signal(temp_);
  temp_.clear();
  return true;
}

void write_whole_file(std::string_view name, std::string_view bytes) {
  OutputFile file;
  if (!file.open(name)) throw std::runtime_error(file.error());
  file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.commit()) throw std::runtime_error(file.error());
}

std::filesystem::path output_identity(std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Not normalized by hand: "link/.." is the folder above the link's target.
  fs::path path = fs::absolute(os::path_from_utf8(name), ec);
  constexpr int most_links = 40;
  // The bound ends a ring of links, which would otherwise be followed for ever.
  for (int links = 0; links <= most_links; ++links) {
    // The folders as the system resolves them; the last name followed by hand, since a link
    // to a file not yet made leads where the file will be.
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    path = folder / path.filename();
    // A name that does not exist yet is no link either, so it stands as the answer.
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) break;
    path = (to.is_absolute() ? to : folder / to).lexically_normal();
  }
  return path;
}

bool same_output(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::filesystem::path pa = output_identity(a), pb = output_identity(b);
  std::error_code ec;
  return pa == pb || (std::filesystem::equivalent(pa, pb, ec) && !ec);
}

}  // namespace motorlab
