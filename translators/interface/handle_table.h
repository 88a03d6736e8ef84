// A fixed-size table of open files, indexed by TranslatorHandle. Slots are
// handed out lowest-free-first so that a closed handle is the next one reused,
// and a lookup never follows a handle that names no live object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace datamode {

template <typename T, int32_t Size> class HandleTable {
  public:
    static constexpr int32_t kSize = Size;

    // The handle of the slot that now owns object, or -1 when every slot is taken.
    int32_t allocate(std::unique_ptr<T> object) {
        for (int32_t i = 0; i < Size; ++i) {
            if (!slots_[i]) {
                slots_[i] = std::move(object);
                return i;
            }
        }
        return -1;
    }

    // The live object of handle, or null for a handle outside the table or a
    // free slot. The pointer stays owned by the table.
    T* find(int32_t handle) const {
        if (handle < 0 || handle >= Size)
            return nullptr;
        return slots_[handle].get();
    }

    // Takes the object out of its slot (the slot becomes free); null when none.
    std::unique_ptr<T> release(int32_t handle) {
        if (handle < 0 || handle >= Size)
            return nullptr;
        return std::move(slots_[handle]);
    }

  private:
    std::array<std::unique_ptr<T>, Size> slots_{};
};

} // namespace datamode
