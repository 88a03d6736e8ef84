#include "setup.h"

namespace ruxasim {

namespace {

const char* const kChannels[] = {"ch1", "ch2"};

} // namespace

std::string SetupText() {
    // [Main] counts the sections of each kind, the program's own too.
    std::string text = "[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\nNumChanItems=2\r\n"
                       "NumDataItems=1\r\nNumHardItems=1\r\nNumDisplayItems=2\r\n"
                       "NumPostRunTasks=1\r\n"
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
    // The frame rate of the real-time stream: the unit sends every scan.
    text += "[HardItem_1]\r\nNodeName=127.0.0.1\r\nPipeFrameRate=100\r\n";
    text += "[DataItem_1]\r\nNodeName=127.0.0.1\r\nPrefix=MS_TIMHIS\r\nID=TH\r\nInputChs=2\r\n";
    n = 0;
    for (const char* name : kChannels)
        text += "InputCh_" + std::to_string(++n) + "=" + name + "\r\n";
    // What the program keeps in a setup, so that a first test run has
    // something to watch and to do afterwards: a strip chart of both
    // channels, a gauge of the first, and an overlay plot of the recorded
    // time histories once a run stops.
    text += "[DisplayItem_1]\r\nType=StripChart\r\nChecked=True\r\nLeft=0\r\nTop=0\r\n"
            "Width=7200\r\nHeight=4200\r\nWidthInSeconds=10\r\nInputChs=2\r\n";
    n = 0;
    for (const char* name : kChannels) {
        std::string j = std::to_string(++n);
        text += "InputCh_" + j + "=" + name + "\r\nFSMin_" + j + "=-10\r\nFSMax_" + j + "=10\r\n";
    }
    text += "[DisplayItem_2]\r\nType=AngularGauge\r\nChecked=True\r\nLeft=7200\r\nTop=0\r\n"
            "Width=3600\r\nHeight=4200\r\nInputChs=1\r\nInputCh_1=" +
            std::string(kChannels[0]) + "\r\nFSMin_1=-10\r\nFSMax_1=10\r\n";
    text += "[PostRunTask_1]\r\nType=OverPlot\r\nChecked=True\r\nFilePath=\r\nInputChs=2\r\n";
    n = 0;
    for (const char* name : kChannels)
        text += "InputCh_" + std::to_string(++n) + "=" + RecordedName(name) + "\r\n";
    return text;
}

std::string RecordedName(const std::string& channel) {
    for (const char* name : kChannels)
        if (channel == name)
            return "TH@" + channel;
    return channel;
}

} // namespace ruxasim
