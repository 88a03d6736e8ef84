// The tazmero program.
#include "program.h"

int main(int argc, char** argv) {
    return shell::ui::runProgram(argc, argv);
}
