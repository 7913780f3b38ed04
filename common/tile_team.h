#pragma once
#include "common/exact_arithmetic.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The threads of one call, started by its first pass that runs tiles on
// more than one thread and kept for its later passes (the prefilter's
// first touch, rows and columns, then the scan's tiles), so that each pass
// does not start and join threads of its own: here that costs about a
// quarter of a millisecond for eight threads, against a few milliseconds
// of work in a pass of a large image. The threads sleep between passes and
// are joined when the team ends, before the call returns. Used by the
// calling thread alone (common/call_work.h's run_tiles): it hands out one
// pass at a time and waits for it.
class tile_team {
public:
    // A pass: tile(context, k, worker) for every k in 0 .. tiles - 1, on
    // workers 0 .. workers - 1.
    using tile_function = void (*)(const void* context, int32_t k, int32_t worker);

    tile_team() = default;
    tile_team(const tile_team&) = delete;
    tile_team& operator=(const tile_team&) = delete;

    ~tile_team()
    {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // Runs a pass and waits for it, calling stop_wanted every 10 ms while
    // it waits: when that returns true, no new tile is begun, and run
    // returns false once the tiles begun have ended. The first exception of
    // a tile stops the others from taking new tiles and is rethrown here
    // once the pass's threads are idle again. Throws what starting a thread
    // throws, the started ones left idle (the destructor joins them).
    template <typename StopWanted>
    bool run(int32_t tiles, int32_t workers, tile_function tile, const void* context, const StopWanted& stop_wanted)
    {
        start_threads(workers);
        {
            const std::lock_guard<std::mutex> guard(lock_);
            tile_ = tile;
            context_ = context;
            tiles_ = tiles;
            workers_ = workers;
            next_.store(0, std::memory_order_relaxed);
            stop_.store(false, std::memory_order_relaxed);
            failure_ = nullptr;
            running_ = static_cast<int32_t>(threads_.size());
            ++pass_;
        }
        wake_.notify_all();
        bool stopped = false;
        {
            std::unique_lock<std::mutex> guard(lock_);
            while (!finished_.wait_for(guard, std::chrono::milliseconds(10), [&] { return running_ == 0; })) {
                guard.unlock();
                if (!stopped && stop_wanted()) {
                    stopped = true;
                    stop_.store(true, std::memory_order_relaxed);
                }
                guard.lock();
            }
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return !stopped;
    }

private:
    void start_threads(int32_t count)
    {
        threads_.reserve(static_cast<std::size_t>(count));
        while (static_cast<int32_t>(threads_.size()) < count) {
            const int32_t index = static_cast<int32_t>(threads_.size());
            threads_.emplace_back([this, index] { serve(index); });
        }
    }

    // A thread's life: one pass after another until the team ends. A thread
    // whose index is past a pass's workers takes no tile of it.
    void serve(int32_t index)
    {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock_);
                wake_.wait(guard, [&] { return quit_ || pass_ != seen; });
                if (quit_) {
                    return;
                }
                seen = pass_;
            }
            if (index < workers_) {
                take_tiles(index);
            }
            const std::lock_guard<std::mutex> guard(lock_);
            if (--running_ == 0) {
                finished_.notify_one();
            }
        }
    }

    void take_tiles(int32_t index)
    {
        try {
            while (!stop_.load(std::memory_order_relaxed)) {
                const int32_t k = next_.fetch_add(1, std::memory_order_relaxed);
                if (k >= tiles_) {
                    break;
                }
                tile_(context_, k, index);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> guard(lock_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
            stop_.store(true, std::memory_order_relaxed);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<std::thread> threads_;
    bool quit_ = false;
    uint64_t pass_ = 0;
    int32_t running_ = 0;
    // The pass: written under lock_ before pass_ moves on, read by the
    // threads after they see it move (the lock orders the two).
    tile_function tile_ = nullptr;
    const void* context_ = nullptr;
    int32_t tiles_ = 0;
    int32_t workers_ = 0;
    std::atomic<int32_t> next_{0};
    std::atomic<bool> stop_{false};
    std::exception_ptr failure_;
};
