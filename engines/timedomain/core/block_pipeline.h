// A chain of processing steps over a stream of blocks, each step on a thread
// of its own, while the caller fills the next block: reading (which must stay
// on the caller's thread, where the kernel runs) then overlaps the counting,
// and the counting steps overlap each other. Every step takes the blocks in
// the order they were pushed and keeps its own state, so the results are
// those of running the steps one after the other on the caller's thread.
//
// The caller fills slot(), hands it on with push() and ends with finish(),
// which waits for every step and rethrows what a step threw. Destroying the
// pipeline before finish() abandons the blocks not yet taken. Where no thread
// can be started the steps run inside push().
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace timedomain {

template <typename Block> class BlockPipeline {
  public:
    using Step = std::function<void(Block&)>;

    // depth: blocks in flight, the one being filled included.
    explicit BlockPipeline(std::vector<Step> steps, int32_t depth = 4)
        : steps_(std::move(steps)), blocks_(static_cast<size_t>(depth)), taken_(steps_.size(), 0),
          work_(steps_.size()) {
        try {
            for (size_t s = 0; s < steps_.size(); ++s)
                threads_.emplace_back([this, s] { run(s); });
        } catch (const std::system_error&) {
            // The threads that started end at once; push() runs the steps.
            stop();
            join();
            inline_ = true;
        }
    }
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;
    ~BlockPipeline() {
        stop();
        join();
    }

    // The block to fill next; valid until push().
    Block& slot() {
        if (inline_)
            return blocks_[0];
        std::unique_lock lock(mutex_);
        slotFree_.wait(lock, [this] { return pushed_ - taken_.back() < blocks_.size() || stop_; });
        // After a failure a step may still hold every block of the ring.
        return stop_ ? spare_ : blocks_[pushed_ % blocks_.size()];
    }

    // Hands the filled slot on. False once a step has failed: the caller
    // stops filling and calls finish(), which throws what the step threw.
    bool push() {
        if (inline_) {
            for (const Step& step : steps_)
                step(blocks_[0]);
            return true;
        }
        std::lock_guard lock(mutex_);
        if (stop_)
            return false;
        ++pushed_;
        work_[0].notify_one();
        return true;
    }

    // Waits until every step has taken every block pushed.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            work_[0].notify_one();
        }
        join();
        if (failure_)
            std::rethrow_exception(failure_);
    }

  private:
    // Blocks that step s may take: those the step before it is done with.
    size_t available(size_t s) const { return (s == 0 ? pushed_ : taken_[s - 1]) - taken_[s]; }
    bool upstreamEnded(size_t s) const { return s == 0 ? ended_ : finished_ > s - 1; }

    void run(size_t s) {
        std::unique_lock lock(mutex_);
        try {
            for (;;) {
                work_[s].wait(lock,
                              [this, s] { return stop_ || available(s) > 0 || upstreamEnded(s); });
                if (stop_ || available(s) == 0)
                    break;
                Block& block = blocks_[taken_[s] % blocks_.size()];
                lock.unlock();
                steps_[s](block);
                lock.lock();
                ++taken_[s];
                passOn(s);
            }
        } catch (...) {
            if (!lock.owns_lock())
                lock.lock();
            if (!failure_)
                failure_ = std::current_exception();
            stop_ = true;
            wakeAll();
        }
        // Without a failure steps end in order, each after the one before it.
        finished_ = std::max(finished_, s + 1);
        passOn(s);
    }

    // Wakes whoever waits for what step s has just done: the next step, or
    // the caller waiting for a free slot. One waiter each, so a block costs
    // one wake-up per step.
    void passOn(size_t s) {
        if (s + 1 < work_.size())
            work_[s + 1].notify_one();
        else
            slotFree_.notify_one();
    }

    void wakeAll() {
        for (std::condition_variable& work : work_)
            work.notify_one();
        slotFree_.notify_one();
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wakeAll();
    }

    void join() {
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

    std::vector<Step> steps_;
    std::vector<Block> blocks_;
    Block spare_;
    // Guarded by mutex_: blocks pushed, blocks each step is done with, and
    // the number of leading steps that have ended.
    size_t pushed_ = 0;
    std::vector<size_t> taken_;
    size_t finished_ = 0;
    bool ended_ = false, stop_ = false, inline_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::vector<std::condition_variable> work_; // step s waits on work_[s]
    std::condition_variable slotFree_;
    std::vector<std::thread> threads_;
};

} // namespace timedomain
