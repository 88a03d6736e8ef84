// The public members of Application, in the order of its interface, and the
// stand-ins of those whose part of the program is not built yet.
#pragma once

#include <string>
#include <vector>

#include "automation/type_library.h"

namespace shell {

struct ApplicationMemberName {
    std::string name;
    bool property;
};

const std::vector<ApplicationMemberName>& ApplicationMemberNames();
// Adds, for every name the class lacks, a member that raises an automation
// error naming it.
void addPendingApplicationMembers(automation::ClassInfo& info);

} // namespace shell
