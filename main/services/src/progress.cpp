/*
 * Keeps the state of a progress bar and reports the progress of an operation: begin, any number of
 * updates, end. The three steps share flags_, and a run suppressed there opens, draws and closes
 * nothing. The result of an update tells the caller whether to go on; false means the operation is
 * cancelled.
 */
#include "services/progress.h"

#include <algorithm>

#include "vbrt/conversions.h"

namespace shell {

bool ProgressBarModel::draw(int maximumUnits, int valueUnits, const std::string& task) {
    if (valueUnits > maximumUnits)
        return false;
    maximum = maximumUnits;
    value = valueUnits;
    text = task;
    return true;
}

void ProgressBarModel::clear() {
    text.clear();
    value = 0;
}

void Progress::BeginProgress() {
    if (flags_.suppressProgress)
        return;
    display_.OpenProgress();
    flags_.cancelRequested = false;
    flags_.lastProgressPermille = -1;
}

bool Progress::UpdateProgress(const std::string& task, double done, double total, bool noAsk,
                              bool onMainWindow) {
    if (flags_.suppressProgress)
        return true;
    int percent = 0;
    int32_t permille = 0;
    if (total > 0) {
        // Callers report done not above total; the clamp keeps a wild value
        // from overflowing the conversions.
        double ratio = std::clamp(done / total, -1e6, 1e6);
        // One step of eight is 12.5 percent, rounded to the even 12, and 125 permille. At the
        // clamp the permille is 1e9, still within int32_t.
        percent = int(vb::roundHalfEven(ratio * 100));
        permille = int32_t(vb::roundHalfEven(ratio * 1000));
    }
    bool answer = true;
    if (flags_.cancelRequested) {
        if (noAsk)
            answer = false;
        else if (ui_.MessageBox("Cancel Process?", Buttons::YesNo, titleOperation) == Answer::Yes)
            answer = false;
        // Cleared whatever the answer, so after a No the work runs on until cancel is requested
        // again.
        flags_.cancelRequested = false;
    }
    if (onMainWindow) {
        display_.ShowProgress(task, percent);
    } else if (permille != flags_.lastProgressPermille) {
        percent = std::min(percent, 100);
        keloObjectSetString(progressHandle_, "ProgressText", nullptr, -1, task.c_str(),
                            int32_t(task.size()));
        keloProgress(progressHandle_, percent, 100.0);
        flags_.lastProgressPermille = permille;
    }
    return answer;
}

void Progress::EndProgress() {
    // Tested before the flag is reset: a suppressed run opened no display to close. Suppression
    // lasts for one run.
    if (!flags_.suppressProgress)
        display_.CloseProgress();
    flags_.suppressProgress = false;
    flags_.cancelRequested = false;
}

} // namespace shell
