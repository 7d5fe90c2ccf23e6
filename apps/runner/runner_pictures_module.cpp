// The pictures of a build with Qt: drawn by the picture module (picture_module.h), which is
// opened only now that a picture is asked for. The module is the one of this program's own
// installation, found from the executable's real location (MOTORLAB_PICTURE_MODULE is its path
// relative to the executable's folder, the same in the build tree and once installed); no
// search path, current folder or environment variable can put other code in its place.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "apps/runner/picture_module.h"
#include "apps/runner/runner_pictures.h"
#include "motorlab_version.h"

namespace motorlab {
namespace {

// The folder of the running program, with the links that lead to it resolved.
std::string executable_folder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) {
    const int e = n < 0 ? errno : ENAMETOOLONG;
    throw ChartPictureError("the picture module cannot be found: the program's own location is " +
                            std::string("unknown (") + std::strerror(e) + ")");
  }
  path.resize(static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

// The module's table, or ChartPictureError with the reason it cannot be used. The module stays
// loaded once opened (Qt cannot be unloaded safely); opening it again costs a look-up.
const PictureModule& open_module() {
  const std::string path = executable_folder() + MOTORLAB_PICTURE_MODULE;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* reason = dlerror();
    throw ChartPictureError("the picture module could not be loaded: " +
                            std::string(reason != nullptr ? reason : path));
  }
  const auto entry = reinterpret_cast<PictureModuleFunction>(dlsym(handle, picture_module_entry));
  const PictureModule* module = entry != nullptr ? entry() : nullptr;
  dlclose(handle);  // RTLD_NODELETE keeps it in memory
  const auto foreign = [&](const std::string& why) {
    return ChartPictureError("the picture module '" + path + "' " + why);
  };
  if (module == nullptr) throw foreign("is no picture module of motorlab");
  if (module->abi != picture_module_abi || module->version == nullptr) {
    throw foreign("belongs to another build of motorlab");
  }
  if (module->version != version) {
    throw foreign("belongs to motorlab " + std::string(module->version) + ", not " +
                  std::string(version));
  }
  return *module;
}

PictureText text_of(std::string_view s) {
  return {s.data(), s.size()};
}

// The points as the module reads them: each pair's x then its y, as std::pair lays them out.
static_assert(sizeof(std::pair<double, double>) == 2 * sizeof(double) &&
              std::is_standard_layout_v<std::pair<double, double>>);
const double* coordinates_of(const std::vector<std::pair<double, double>>& points) {
  return points.empty() ? nullptr : &points.front().first;
}

// The module's reason for a failure, into the runner's text; nothing escapes into the module.
void take_reason(void* context, const char* text, std::size_t size) noexcept {
  try {
    static_cast<std::string*>(context)->assign(text, size);
  } catch (...) {  // no memory for the reason: the caller says the picture failed all the same
  }
}

}  // namespace

bool pictures_available() {
  return true;
}

std::optional<std::string> picture_module_problem() {
  try {
    open_module();
    return std::nullopt;
  } catch (const ChartPictureError& e) {
    return e.what();
  }
}

namespace {

// The chart as the module reads it; `curves` holds its curves' records.
PictureChart chart_of(const ChartPicture& picture, std::vector<PictureCurve>& curves) {
  curves.reserve(picture.curves.size());
  for (const Curve& c : picture.curves)
    curves.push_back({text_of(c.name), coordinates_of(c.points), c.points.size()});
  return PictureChart{text_of(picture.look->name),
                      text_of(picture.title),
                      text_of(picture.x_title),
                      text_of(picture.y_title),
                      curves.data(),
                      curves.size(),
                      picture.failed_x.data(),
                      picture.failed_x.size(),
                      text_of(picture.failed_name),
                      picture.log_axes ? 1 : 0,
                      picture.points_visible ? 1 : 0,
                      picture.labels.decimal_separator};
}

// The outcome of an entry, as the runner's exceptions.
void check(PictureStatus status, const std::string& reason) {
  switch (status) {
    case picture_ok:
      return;
    case picture_out_of_memory:
      throw std::bad_alloc();
    case picture_failed:
      break;
  }
  throw ChartPictureError(reason.empty() ? "the picture could not be drawn" : reason);
}

}  // namespace

void write_chart_picture(std::string_view path, const ChartPicture& picture) {
  if (!is_picture_name(path))
    throw ChartPictureError("the picture's name must end in .svg or .png");
  if (picture.look == nullptr) throw ChartPictureError("a picture needs a station's look");
  const PictureModule& module = open_module();
  std::vector<PictureCurve> curves;
  const PictureChart chart = chart_of(picture, curves);
  std::string reason;
  check(module.write_chart(text_of(path), &chart, take_reason, &reason), reason);
}

void write_svg_as_png(std::string_view path, std::string_view svg) {
  const PictureModule& module = open_module();
  std::string reason;
  check(module.write_svg_as_png(text_of(path), text_of(svg), take_reason, &reason), reason);
}

void write_handout_pdf(std::string_view path, const Handout& handout) {
  if (!is_pdf_name(path)) throw ChartPictureError("the handout's name must end in .pdf");
  if (handout.chart.look == nullptr) throw ChartPictureError("a handout needs a station's look");
  const PictureModule& module = open_module();
  std::vector<std::vector<PictureText>> paragraphs;
  std::vector<PictureSection> sections;
  paragraphs.reserve(handout.sections.size());
  for (const HelpSection& s : handout.sections) {
    std::vector<PictureText>& texts = paragraphs.emplace_back();
    for (const std::string& p : s.paragraphs)
      texts.push_back(text_of(p));
    sections.push_back({text_of(s.title), texts.data(), texts.size()});
  }
  std::vector<PictureCurve> curves;
  const PictureHandout page{text_of(handout.heading),
                            sections.data(),
                            sections.size(),
                            text_of(handout.table_title),
                            text_of(handout.x_column),
                            text_of(handout.y_column),
                            handout.table_rows,
                            text_of(handout.chart_caption),
                            chart_of(handout.chart, curves)};
  std::string reason;
  check(module.write_handout(text_of(path), &page, take_reason, &reason), reason);
}

}  // namespace motorlab
