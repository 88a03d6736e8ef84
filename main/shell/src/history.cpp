/*
 * Reads the history held under one kernel handle into a list of entries, once, at construction,
 * and builds text from it. The list text uses only the stored fields, while a result is fetched
 * through the entry's handle at each request, so that handle must still be valid then.
 */
#include "shell/history.h"

#include "objects/kelo_api.h"
#include "objects/kelo_object.h"

namespace shell {

using objects::modKELOapi::GetPropObject;
using objects::modKELOapi::GetPropSize;
using objects::modKELOapi::GetPropString;

void HistoryModel::SplitStartTime(const std::string& start, std::string& date, std::string& time) {
    const std::size_t t = start.find('T');
    // "2024-01-05T10:20:30" gives "2024-01-05" and "10:20:30"; without a 'T', substr(0, npos) puts
    // the whole text in the date.
    date = start.substr(0, t);
    time = t == std::string::npos ? std::string() : start.substr(t + 1);
}

HistoryModel::HistoryModel(KeloHandle history) {
    if (history == 0)
        return;
    const int32_t n = GetPropSize(history, "History", "", -1);
    for (int32_t i = 0; i < n; ++i) {
        HistoryEntry e;
        e.handle = GetPropObject(history, "History", "", i, 0);
        // A skipped element leaves no gap, so later entries' positions no longer match their
        // kernel indexes.
        if (e.handle == 0)
            continue;
        e.type = GetPropString(e.handle, "ObjectType", "", -1, "");
        SplitStartTime(GetPropString(e.handle, "HistoryStartTime", "", -1, ""), e.date,
                       e.startTime);
        e.elapsed = GetPropString(e.handle, "HistoryElapsedTime", "", -1, "");
        entries_.push_back(std::move(e));
    }
}

std::string HistoryModel::ListText() const {
    std::string text;
    for (const HistoryEntry& e : entries_)
        text += e.type + '\t' + e.date + '\t' + e.startTime + '\t' + e.elapsed + "\r\n";
    return text;
}

std::string HistoryModel::ResultText(int32_t position) const {
    // Positions run from 1 to count(), so 0 gives empty text.
    if (position < 1 || position > count())
        return "";
    const HistoryEntry& e = entry(position);
    std::string result = GetPropString(e.handle, "ResultString", "", -1, "");
    return result.empty() ? "No Results for " + e.type + "\r\n" : result;
}

} // namespace shell
