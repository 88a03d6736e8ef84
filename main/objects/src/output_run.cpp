/*
 * Brackets a stretch of output as a run of the kernel's root object, so the files written in it
 * can be closed or discarded together. The functions in runs read the root from context() on every
 * call and still return when there is none. OutputRun holds the outer run and its own: the
 * constructor begins one, finish() closes or discards its files, and the destructor ends it and
 * makes the outer run current again.
 */
#include "objects/output_run.h"

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "vbrt/conversions.h"

namespace objects {

namespace api = modKELOapi;

namespace runs {

int32_t current() {
    const KeloHandle root = context().root;
    return root ? vb::CLng(api::GetPropLong(root, "CurrentRun", "", -1, 0)) : 0;
}

bool enter(int32_t run) {
    const KeloHandle root = context().root;
    return root && keloObjectSetLong(root, "CurrentRun", nullptr, -1, run) != 0;
}

int32_t begin() {
    const KeloHandle root = context().root;
    return root ? keloObjectCallSub(root, "BeginRun") : 0;
}

void keepWithChannels(int32_t run) {
    if (const KeloHandle root = context().root; root && run > 0)
        keloObjectSetLong(root, "ScriptRun", nullptr, -1, run);
}

void end() {
    if (const KeloHandle root = context().root)
        keloObjectCallSub(root, "EndRun");
}

bool leave() {
    const KeloHandle root = context().root;
    return !root || api::CallObjectSub(root, "LeaveRun") != 0;
}

// With a root, true means a whole run whose files were closed; a discarded run gives false, and
// the names of its files are appended to dropped unless that is null.
bool finish(bool whole, std::vector<std::string>* dropped) {
    const KeloHandle root = context().root;
    if (!root)
        return whole;
    if (whole)
        return api::CallObjectSub(root, "CloseOutputFiles") != 0;
    api::CallObjectSub(root, "DiscardOutputFiles");
    if (dropped) {
        const int32_t n = api::GetPropSize(root, "DiscardedOutputFiles", "", -1);
        for (int32_t i = 0; i < n; ++i)
            dropped->push_back(api::GetPropString(root, "DiscardedOutputFiles", "", i, ""));
    }
    return false;
}

void noteUnwritten(const std::string& path) {
    if (const KeloHandle root = context().root)
        api::SetPropString(root, "UnwrittenFile", "", -1, path);
}

void noteWritten(const std::string& path) {
    if (const KeloHandle root = context().root)
        api::SetPropString(root, "WrittenFile", "", -1, path);
}

} // namespace runs

// Members are initialised in declaration order, so previous_ must stay declared before run_ for
// the outer run to be read before a new one begins.
OutputRun::OutputRun() : previous_(runs::current()), run_(runs::begin()) {}

OutputRun::~OutputRun() {
    // Whatever ran meanwhile (a script's procedure for its form) went back
    // to its own run; this one is made current to be ended.
    if (run_ > 0 && runs::enter(run_))
        runs::end();
    runs::enter(previous_);
}

bool OutputRun::finish(bool whole) {
    dropped_.clear();
    if (run_ > 0)
        runs::enter(run_);
    return runs::finish(whole, &dropped_);
}

} // namespace objects
