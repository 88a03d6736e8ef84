// yol_sim: stands in for the YOL program. Started with two arguments,
// "-w <work folder>" and "-b <batch file>", it reads the batch file and, for
// "InitTest=<setup>", answers in <work folder>/batch1.log: "OK" when the
// setup file can be read, else a line saying why. A setup line
// "YOLReply=<text>" makes it answer that text instead (tests). Every start
// is appended to <work folder>/yol_starts.log.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Value(const std::string& arg, const char* flag) {
    std::string prefix = std::string(flag) + " ";
    return arg.rfind(prefix, 0) == 0 ? arg.substr(prefix.size()) : "";
}

std::string Line(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: yol_sim \"-w <work folder>\" \"-b <batch file>\"\n");
        return 2;
    }
    std::string work = Value(argv[1], "-w"), batch = Value(argv[2], "-b");
    if (work.empty() || batch.empty()) {
        std::fprintf(stderr, "yol_sim: expected \"-w <folder>\" and \"-b <file>\"\n");
        return 2;
    }
    std::ofstream(work + "/yol_starts.log", std::ios::app) << argv[1] << "|" << argv[2] << "\n";

    std::ifstream in(batch, std::ios::binary);
    std::string exitMode = Line(in), action = Line(in);
    if (action.rfind("InitTest=", 0) != 0)
        return 0; // OpenSetup: a user would now edit it; nothing to answer
    std::string setup = action.substr(9);
    std::ifstream file(setup, std::ios::binary);
    std::string reply = "Setup file cannot be read: " + setup;
    if (file) {
        reply = "OK";
        std::string line;
        while (std::getline(file, line))
            if (line.rfind("YOLReply=", 0) == 0) {
                reply = line.substr(9);
                if (!reply.empty() && reply.back() == '\r')
                    reply.pop_back();
            }
    }
    // Written whole under another name first, so a reader never sees half a line.
    std::string log = work + "/batch1.log";
    {
        std::ofstream out(log + ".part", std::ios::binary);
        out << reply << "\r\n";
    }
    std::rename((log + ".part").c_str(), log.c_str());
    return 0;
}
