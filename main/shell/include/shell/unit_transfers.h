// What the program asks of a file a unit sends before it takes the place of
// an older file of that name: that it reads, through the translators, as the
// data file it should be. Once in place, the lists and plots that showed the
// older file read it anew.
#pragma once

#include <string>

namespace shell {

class Application;

// Why `written` (sent by a unit to replace `fileName`) is not a data file of
// `type` ("QUF" or "QUV") the program reads; empty when it is.
std::string CheckTransferredFile(Application& app, const std::string& written,
                                 const std::string& fileName, const std::string& type);

// Gives the unit drivers the question and the word of a file put in place;
// UninstallUnitTransferChecks takes them back before the application goes.
void InstallUnitTransferChecks(Application& app);
void UninstallUnitTransferChecks();

} // namespace shell
