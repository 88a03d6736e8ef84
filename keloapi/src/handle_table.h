// The table that turns 32-bit handles into Perl scalars.
//
// An owned handle holds its own scalar with one count on the object; deleting the
// handle drops that count. A borrowed handle names a slot inside a parent object
// (the scalar the kernel stores the object reference in); the table keeps only a
// weak reference to that slot, so the parent stays the owner and a slot that goes
// away turns the handle stale instead of leaving it pointing at freed memory.
// Ids are never reused while the process lives.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "perl_state.h"

namespace keloapi {

class HandleTable {
  public:
    // Takes ownership of one count of sv (a scalar holding a reference).
    KeloHandle addOwned(pTHX_ SV* sv);
    // The same slot always gets the same handle while it lives.
    KeloHandle addBorrowed(pTHX_ SV* slot);

    // The handle's own scalar (for a borrowed handle, the parent's slot), or null
    // when the handle is 0, unknown, deleted or stale.
    SV* resolve(pTHX_ KeloHandle handle) const;
    bool isOwned(KeloHandle handle) const;

    // Drops an owned handle: false when it is unknown or borrowed.
    bool release(pTHX_ KeloHandle handle);

    // Drops every handle; used when the interpreter goes.
    void clear(pTHX);

    // Owned handles alive now; borrowed ones are weak and cost their objects nothing.
    std::size_t ownedCount() const { return owned_; }

  private:
    struct Entry {
        SV* sv; // owned: the handle's scalar; borrowed: a weak reference to the slot
        bool owned;
    };
    void sweepStaleBorrowed(pTHX);

    std::unordered_map<KeloHandle, Entry> entries_;
    std::unordered_map<SV*, KeloHandle> borrowedBySlot_;
    KeloHandle next_ = 1;
    std::size_t owned_ = 0;
    std::size_t borrowedSweepAt_ = 1024;
};

HandleTable& handles();

} // namespace keloapi
