// The execution history as the history window reads it: the history
// object's "History" list, one entry object per execution, each with its
// type, start time, execution time and result table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keloapi.h"

namespace shell {

struct HistoryEntry {
    KeloHandle handle = 0; // borrowed from the history object
    std::string type, date, startTime, elapsed;
};

// Reads the entries once; later recordings show on the next read.
class HistoryModel {
  public:
    explicit HistoryModel(KeloHandle historyObject);

    int32_t count() const { return int32_t(entries_.size()); }
    // 1-based.
    const HistoryEntry& entry(int32_t position) const { return entries_.at(position - 1); }
    // The list's rows: type, date, start time, execution time; CR LF after each.
    std::string ListText() const;
    // The result table of an entry, or "No Results for <type>" and CR LF.
    std::string ResultText(int32_t position) const;

    // The start time split at its first "T"; without one it is all date.
    static void SplitStartTime(const std::string& start, std::string& date, std::string& time);

  private:
    std::vector<HistoryEntry> entries_;
};

} // namespace shell
