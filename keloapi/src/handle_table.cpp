/*
 * Gives out handle ids and maps them back to Perl scalars. entries_ holds the scalar behind each
 * id, and borrowedBySlot_ leads from a slot's address back to its id, so a borrowed entry has to
 * be added to and removed from both maps together. Looking up a stale handle removes nothing: its
 * entry stays until the same address is borrowed again, a sweep finds it or the table is cleared.
 */
#include "handle_table.h"

#include <algorithm>

namespace keloapi {

HandleTable& handles() {
    static HandleTable table;
    return table;
}

KeloHandle HandleTable::addOwned(pTHX_ SV* sv) {
    KeloHandle id = next_++;
    if (id == 0)
        id = next_++; // 0 means "no object", even after a wrap
    entries_.emplace(id, Entry{sv, true});
    ++owned_;
    return id;
}

KeloHandle HandleTable::addBorrowed(pTHX_ SV* slot) {
    auto known = borrowedBySlot_.find(slot);
    if (known != borrowedBySlot_.end()) {
        if (resolve(aTHX_ known->second) == slot)
            return known->second;
        // The slot this id named died and its address was reused.
        auto stale = entries_.find(known->second);
        if (stale != entries_.end()) {
            SvREFCNT_dec(stale->second.sv);
            entries_.erase(stale);
        }
        borrowedBySlot_.erase(known);
    }
    // Sweeping only at a threshold that doubles with the survivors keeps the cost per borrow low:
    // 900 left after a sweep put the next one at 1800, 300 left at 1024.
    if (borrowedBySlot_.size() >= borrowedSweepAt_) {
        sweepStaleBorrowed(aTHX);
        borrowedSweepAt_ = std::max<std::size_t>(1024, borrowedBySlot_.size() * 2);
    }
    // The count taken by newRV_inc is given back by sv_rvweaken, so the slot's own count ends up
    // unchanged.
    SV* weak = newRV_inc(slot);
    sv_rvweaken(weak);
    KeloHandle id = next_++;
    if (id == 0)
        id = next_++;
    entries_.emplace(id, Entry{weak, false});
    borrowedBySlot_.emplace(slot, id);
    return id;
}

SV* HandleTable::resolve(pTHX_ KeloHandle handle) const {
    if (handle == 0)
        return nullptr;
    auto it = entries_.find(handle);
    if (it == entries_.end())
        return nullptr;
    const Entry& entry = it->second;
    if (entry.owned)
        return entry.sv;
    // Perl undefines a weak reference when its target is freed, so a dead slot fails SvROK.
    return SvROK(entry.sv) ? SvRV(entry.sv) : nullptr;
}

bool HandleTable::isOwned(KeloHandle handle) const {
    auto it = entries_.find(handle);
    return it != entries_.end() && it->second.owned;
}

bool HandleTable::release(pTHX_ KeloHandle handle) {
    auto it = entries_.find(handle);
    if (it == entries_.end() || !it->second.owned)
        return false;
    SV* sv = it->second.sv;
    // Erase first: dropping the count may run DESTROY, which may call back in.
    entries_.erase(it);
    --owned_;
    SvREFCNT_dec(sv);
    return true;
}

void HandleTable::sweepStaleBorrowed(pTHX) {
    for (auto it = borrowedBySlot_.begin(); it != borrowedBySlot_.end();) {
        auto entry = entries_.find(it->second);
        if (entry == entries_.end() || !SvROK(entry->second.sv)) {
            if (entry != entries_.end()) {
                SvREFCNT_dec(entry->second.sv);
                entries_.erase(entry);
            }
            it = borrowedBySlot_.erase(it);
        } else {
            ++it;
        }
    }
}

void HandleTable::clear(pTHX) {
    // Weak references first: dropping owned objects may free the slots they watch.
    std::unordered_map<KeloHandle, Entry> all;
    // With the entries moved to a local map, a DESTROY that calls back in finds an empty table and
    // cannot disturb the loops below.
    all.swap(entries_);
    borrowedBySlot_.clear();
    owned_ = 0;
    for (auto& [id, entry] : all)
        if (!entry.owned)
            SvREFCNT_dec(entry.sv);
    for (auto& [id, entry] : all)
        if (entry.owned)
            SvREFCNT_dec(entry.sv);
}

} // namespace keloapi
