// The pictures of a build without Qt: there are none, and asking for one says why.
#include "apps/runner/runner_pictures.h"

namespace motorlab {

bool pictures_available() {
  return false;
}

std::optional<std::string> picture_module_problem() {
  return "this motorlab was built without Qt and draws no pictures";
}

void write_chart_picture(std::string_view, const ChartPicture&) {
  throw ChartPictureError(*picture_module_problem());
}

void write_svg_as_png(std::string_view, std::string_view) {
  throw ChartPictureError(*picture_module_problem());
}

void write_handout_pdf(std::string_view, const Handout&) {
  throw ChartPictureError(*picture_module_problem());
}

}  // namespace motorlab
