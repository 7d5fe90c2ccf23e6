// The station's journal as a Y(X) chart: copied and saved through the core's save path.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "station/journal_curve.h"
#include "station/station.h"

namespace motorlab {

void StationCore::copy_journal_points() {
  view_.put_on_clipboard(journal_points_text(variant_, journal_, format_));
}

ChartDrawing StationCore::journal_picture_drawing() const {
  // The smallest size of a saved chart of a run, its texts and pens to scale.
  const PixelSize size{1600, 900};
  const double scale = std::min(static_cast<double>(size.width) / designed_chart_size.width,
                                static_cast<double>(size.height) / designed_chart_size.height);
  ChartDescription chart = journal_chart(variant_, journal_, format_);
  return lay_out_chart(chart, size.width, size.height, scale,
                       [this](const ChartFont& font, std::string_view text) {
                         return view_.measure_text(font, text);
                       });
}

void StationCore::save_journal_chart() {
  save(journal_chart_save_dialog(variant_), [this](const std::string& path) {
    const std::optional<PictureFormat> format = picture_format_of(path);
    if (!format) throw std::runtime_error(std::string(picture_name_error));
    return view_.chart_picture(*format, journal_picture_drawing());
  });
}

}  // namespace motorlab
