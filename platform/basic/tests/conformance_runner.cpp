// Runs a .bas program and compares what it prints with the expected output.
// A script that fails adds the line "Error <number> at line <line>: <text>",
// so error cases are checked the same way.
#include <fstream>
#include <iostream>
#include <sstream>

#include "basic/engine.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: basic_conformance script.bas expected.out\n";
        return 2;
    }
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& text) { output += text; });
    if (!engine.RunFile(argv[1])) {
        const auto& e = *engine.lastError();
        output += "Error " + std::to_string(e.number) + " at line " + std::to_string(e.line) +
                  ": " + e.description + "\n";
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    if (output == expected.str())
        return 0;
    std::cout << "--- expected\n" << expected.str() << "--- got\n" << output;
    return 1;
}
