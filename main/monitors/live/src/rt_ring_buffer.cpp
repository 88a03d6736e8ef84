#include "monitors/live/rt_ring_buffer.h"

namespace monitors {

namespace {

int32_t nextSlot(int32_t slot) {
    return slot + 1 >= RTRingBuffer::kSlots ? 0 : slot + 1;
}

} // namespace

RTRingBuffer::RTRingBuffer() : times_(std::size_t(kSlots)), values_(std::size_t(kSlots)) {}

double RTRingBuffer::StartTime() const {
    return read_ < 0 ? -1.0 : times_[std::size_t(read_)];
}

double RTRingBuffer::EndTime() const {
    return times_[std::size_t(write_ == 0 ? kSlots - 1 : write_ - 1)];
}

bool RTRingBuffer::AddData(const double* time, const double* x, int32_t size) {
    for (int32_t i = 0; i < size; ++i) {
        const int32_t next = nextSlot(write_);
        if (next == read_)
            return false; // full: the rest waits for reads to make room
        times_[std::size_t(write_)] = time[i];
        values_[std::size_t(write_)] = x[i];
        write_ = next;
        if (read_ < 0)
            read_ = 0;
    }
    return true;
}

std::optional<int32_t> RTRingBuffer::Find(double time) const {
    if (Empty())
        return std::nullopt;
    int32_t slot = read_;
    while (slot != write_ && times_[std::size_t(slot)] < time)
        slot = nextSlot(slot);
    if (slot == write_)
        return std::nullopt; // every unread pair is older: nothing to give yet
    return slot;
}

void RTRingBuffer::consumeThrough(int32_t slot) {
    read_ = nextSlot(slot);
}

bool RTRingBuffer::GetData(double& time, double& x) {
    std::optional<int32_t> slot = Find(time);
    if (!slot)
        return false;
    time = times_[std::size_t(*slot)];
    x = values_[std::size_t(*slot)];
    consumeThrough(*slot);
    return true;
}

bool RTRingBufferCollection::AddData(const double* time, const double* x, int32_t buff_num,
                                     int32_t size) {
    if (buff_num < 0 || buff_num >= kBuffers || size <= 0)
        return false;
    auto& buffer = buffers_[std::size_t(buff_num)];
    if (!buffer) {
        buffer = std::make_shared<RTRingBuffer>();
        ++count_;
    }
    return buffer->AddData(time, x, size);
}

std::shared_ptr<RTRingBuffer> RTRingBufferCollection::Buffer(int32_t buff_num) const {
    return buff_num < 0 || buff_num >= kBuffers ? nullptr : buffers_[std::size_t(buff_num)];
}

bool RTRingBufferCollection::GetData(double& time, double* x, int32_t num_buffers_expected) {
    if (count_ < num_buffers_expected || count_ == 0)
        return false;
    for (int32_t i = 0; i < count_; ++i)
        if (!buffers_[std::size_t(i)])
            return false; // made out of order: no common time yet
    double start = buffers_[0]->StartTime(), end = buffers_[0]->EndTime();
    for (int32_t i = 1; i < count_; ++i) {
        const RTRingBuffer& b = *buffers_[std::size_t(i)];
        if (b.StartTime() > start)
            start = b.StartTime();
        if (b.EndTime() < end)
            end = b.EndTime();
    }
    if (!(start < end)) {
        time = 0;
        return false;
    }
    // Each buffer gives the pair at or after the time found in the one
    // before it. All are found first: a buffer that has none leaves every
    // buffer as it was, so no channel loses a pair to a failed read.
    std::array<int32_t, kBuffers> slots{};
    double running = start;
    for (int32_t i = 0; i < count_; ++i) {
        std::optional<int32_t> slot = buffers_[std::size_t(i)]->Find(running);
        if (!slot)
            return false;
        slots[std::size_t(i)] = *slot;
        running = buffers_[std::size_t(i)]->TimeAt(*slot);
    }
    for (int32_t i = 0; i < count_; ++i) {
        double t = buffers_[std::size_t(i)]->TimeAt(slots[std::size_t(i)]);
        buffers_[std::size_t(i)]->GetData(t, x[i]);
    }
    time = running;
    return true;
}

} // namespace monitors
