// The hardware and calibration texts made from a channel's module-details
// record, and the trigger text of a data group.
#pragma once

#include "record.h"

#include <string>

namespace ovix {

struct ModuleTexts {
    std::string hardware;
    std::string calibration;
};

// Module types: 1 strain, 2 analog, 5 pulse, 8 differential signal,
// 10 demonstration, 11 encoder, 13 high-speed DSC; any other gives no texts.
ModuleTexts moduleTexts(int moduleType, const Record& details);
ModuleTexts multiplexerTexts(const Record& details);
// The expression of an arithmetic channel, control characters blanked and
// runs of blanks cut to one.
ModuleTexts arithmeticTexts(const Record& details);
// Expected length of the details record of a module type; 0 for none known.
size_t moduleDetailsLength(int moduleType);

std::string triggerText(uint8_t mode, const std::string& condition);

} // namespace ovix
