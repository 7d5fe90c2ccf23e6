// The useful range of a station's factor as the user reads it: in the field's hint, in the help
// and in the message column of a journal row whose run lay outside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numeric/number_text.h"
#include "numeric/real.h"
#include "variants/variants.h"

namespace motorlab {

// The units of the experiment's factor and response as the window writes them: "м", "МПа", "г",
// "°C", "Н·м"; empty for a ratio.
std::string_view factor_unit(const Variant& v);
std::string_view response_unit(const Variant& v);

// "0,007…0,052 м", with the user's separator.
std::string useful_range_text(const Variant& v, NumberFormat format);

// The hint of the factor field: what it is for, then its useful range where one is known.
std::string factor_hint(const Variant& v, NumberFormat format);

// What a journal row says of a run beside its outcome: that the factor lies outside the useful
// range (and, for a valve, that the plates no longer fit in the bore), and that a negative fresh
// charge cannot be (where the response is the fresh charge). Nothing is outside a range nobody
// has measured. Empty for a factor inside the range with a possible response, and for a
// factor text that is no number (`factor` absent). `response` is absent when the run failed.
std::string range_note(const Variant& v, std::optional<real> factor, std::optional<real> response,
                       NumberFormat format);

// A journal row's message: the station's own message word for word, then the note.
std::string with_note(std::string_view message, std::string_view note);

}  // namespace motorlab
