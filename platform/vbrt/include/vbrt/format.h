// Format(value, format text): the named formats ("Fixed", "Standard",
// "Percent", "Scientific", "General Number", "Yes/No", "True/False",
// "On/Off", the date and time names), number formats with 0 # . , % E+ and
// up to three sections (positive;negative;zero), and date formats with
// yyyy yy mm m dd d hh h nn n ss s AM/PM. Texts in quotes and after \ are
// copied. The C locale: "." and ",".
#pragma once

#include <string>
#include <string_view>

#include "vbrt/variant.h"

namespace vb {

// How a text format's < and > change a text's case; without one, only the
// ASCII letters change.
using CaseMapping = std::string (*)(std::string_view text, bool upper);

std::string Format(const Variant& value, std::string_view format,
                   CaseMapping caseMapping = nullptr);

} // namespace vb
