// The Basic helpers the scripts of channel-file tests share (Fill, Check),
// as the quiet-run scripts read them from tests/scripts/channel_helpers.bas.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace scripting_test {

inline std::string channelHelpers() {
    std::ifstream in(SCRIPTING_SCRIPTS "/channel_helpers.bas", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace scripting_test
