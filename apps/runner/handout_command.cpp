// `motorlab handout STATION --output FILE.pdf`: the station's page for a teacher preparing a lab.
#include <string>

#include "apps/runner/commands.h"
#include "apps/runner/messages.h"
#include "apps/runner/runner_pictures.h"
#include "run/run_driver.h"
#include "run/trace_csv.h"
#include "station/field.h"
#include "station/help.h"
#include "station/useful_range.h"

namespace motorlab {
namespace {

// A caption of the window without its "(Х)" or "(Y)" and the period before the unit's end:
// "Масса свежего заряда, г. (Y)" -> "Масса свежего заряда, г".
std::string column_head(std::string_view caption) {
  std::string text(caption.substr(0, caption.rfind(" (")));
  if (text.ends_with('.')) text.pop_back();
  return text;
}

}  // namespace

int handout(const HandoutCommand& c, std::ostream& err) {
  const Variant& v = *c.station;
  if (!pictures_ready(err)) return exit_run_failed;

  // The default run, as the station's first press of Start gives it.
  PointsWindow window;
  Model m;
  std::string outcome;
  const std::string factor = default_factor_text(v, catalogue_format);
  try {
    const real response = run_experiment(m, v, v.default_factor_text, catalogue_format, window);
    outcome =
        "Y = " + response_text(response, catalogue_format) + " " + std::string(response_unit(v));
  } catch (const std::exception& e) {
    outcome = e.what();
  }

  Handout h;
  h.heading = std::string(v.name) + " («" + std::string(v.caption) +
              "»): " + std::string(experiment_summary(v));
  h.sections = station_help(v, catalogue_format);
  h.table_title = "Результаты опытов";
  h.x_column = column_head(v.factor_caption);
  h.y_column = column_head(v.response_caption);
  h.chart_caption = "Опыт при X = " + factor + " " + std::string(factor_unit(v)) +
                    " (значение в поле при запуске): " + outcome;
  ChartPicture& chart = h.chart;
  chart.look = &v;
  chart.title = std::string(v.chart_title);
  chart.x_title = std::string(trace_columns[0].title(v));
  chart.y_title = std::string(trace_columns[1].title(v));
  chart.curves.push_back({"", std::move(window.points)});
  chart.labels = catalogue_format;

  try {
    write_handout_pdf(c.output, h);
  } catch (const std::bad_alloc&) {
    err << "motorlab: the handout " << in_quotes(c.output)
        << " could not be drawn: too large for the memory available\n";
    return exit_run_failed;
  } catch (const std::exception& e) {
    err << "motorlab: the handout " << in_quotes(c.output) << " could not be written: " << e.what()
        << "\n";
    return exit_run_failed;
  }
  return exit_ok;
}

}  // namespace motorlab
