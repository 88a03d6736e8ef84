#include "setup.h"

namespace ruxasim {

namespace {

const char* const kChannels[] = {"ch1", "ch2"};

} // namespace

std::string SetupText() {
    std::string text = "[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\nNumChanItems=2\r\n"
                       "NumDataItems=1\r\n"
                       "[NetNode_1]\r\nNodeName=127.0.0.1\r\nNodeType=1\r\n";
    int n = 0;
    for (const char* name : kChannels) {
        ++n;
        text += "[ChanItem_" + std::to_string(n) + "]\r\nNumIDs=1\r\nNodeName=127.0.0.1\r\n" +
                "Connector=LoLev_1.c0" + std::to_string(n) +
                "\r\nPrefix=XDMS_LOLEV\r\nID_1=" + name +
                "\r\nUnits_1=V\r\nFS_Min_1=-10\r\nFS_Max_1=10\r\nSampleRate=100\r\n" +
                "BreakFreq=25\r\n";
    }
    text += "[DataItem_1]\r\nNodeName=127.0.0.1\r\nPrefix=MS_TIMHIS\r\nID=TH\r\nInputChs=2\r\n";
    n = 0;
    for (const char* name : kChannels)
        text += "InputCh_" + std::to_string(++n) + "=" + name + "\r\n";
    return text;
}

std::string RecordedName(const std::string& channel) {
    for (const char* name : kChannels)
        if (channel == name)
            return "TH@" + channel;
    return channel;
}

} // namespace ruxasim
