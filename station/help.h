// A station's help, in Russian, written from its catalogue row (or an experiment file's) so that
// it says what the row says: the experiment, X and Y with their units, the useful range where one
// is known, what sets a station apart from its twin or the inputs an experiment of a file starts
// from, the journal, series, comparison and saving, and the keys. The window shows it
// (F1), the runner prints it (`motorlab help STATION`), and the build puts it into the manual
// and the desktop entries.
#pragma once

#include <string>
#include <vector>

#include "numeric/number_text.h"
#include "variants/variants.h"

namespace motorlab {

struct HelpSection {
  std::string title;
  std::vector<std::string> paragraphs;
};

std::vector<HelpSection> station_help(const Variant& v, NumberFormat format);

// The sections as plain text: each title and each paragraph a line, a blank line between sections.
std::string help_text(const Variant& v, NumberFormat format);

// The caption of the help window: "Справка — ДВС 3".
std::string help_title(const Variant& v);

// The station with the same family and factor, or nullptr (motorlab-8 has none, nor has an
// experiment of a file).
const Variant* twin_of(const Variant& v);

// What sets the station apart from its twin, in one line for a menu: "начальная частота
// вращения 380 рад/с, момент нагрузки 17,1 Н·м". An input that is the factor is left out; the
// inputs an experiment holds at other values follow.
std::string operating_point(const Variant& v, NumberFormat format);

}  // namespace motorlab
