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
            const std::lock_guard<std::mutex> guard(lock);
            quit = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads) {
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
            const std::lock_guard<std::mutex> guard(lock);
            pass_tile = tile;
            pass_context = context;
            pass_tiles = tiles;
            pass_workers = workers;
            next_tile.store(0, std::memory_order_relaxed);
            stop.store(false, std::memory_order_relaxed);
            failure = nullptr;
            running = static_cast<int32_t>(threads.size());
            ++pass;
        }
        wake.notify_all();
        bool stopped = false;
        {
            std::unique_lock<std::mutex> guard(lock);
            while (!finished.wait_for(guard, std::chrono::milliseconds(10), [&] { return running == 0; })) {
                guard.unlock();
                if (!stopped && stop_wanted()) {
                    stopped = true;
                    stop.store(true, std::memory_order_relaxed);
                }
                guard.lock();
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return !stopped;
    }

private:
    void start_threads(int32_t count)
    {
        threads.reserve(static_cast<std::size_t>(count));
        // A thread started now waits for the next pass, not the last one
        // (pass is written by the calling thread alone, which this is).
        const uint64_t done = pass;
        while (static_cast<int32_t>(threads.size()) < count) {
            const int32_t index = static_cast<int32_t>(threads.size());
            threads.emplace_back([this, index, done] { serve(index, done); });
        }
    }

    // A thread's life: one pass after another until the team ends. A thread
    // whose index is past a pass's workers takes no tile of it.
    void serve(int32_t index, uint64_t seen)
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [&] { return quit || pass != seen; });
                if (quit) {
                    return;
                }
                seen = pass;
            }
            if (index < pass_workers) {
                take_tiles(index);
            }
            const std::lock_guard<std::mutex> guard(lock);
            if (--running == 0) {
                finished.notify_one();
            }
        }
    }

    void take_tiles(int32_t index)
    {
        try {
            while (!stop.load(std::memory_order_relaxed)) {
                const int32_t k = next_tile.fetch_add(1, std::memory_order_relaxed);
                if (k >= pass_tiles) {
                    break;
                }
                pass_tile(pass_context, k, index);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> guard(lock);
            if (!failure) {
                failure = std::current_exception();
            }
            stop.store(true, std::memory_order_relaxed);
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    bool quit = false;
    uint64_t pass = 0;
    int32_t running = 0;
    // The pass: written under lock before pass moves on, read by the
    // threads after they see it move (the lock orders the two).
    tile_function pass_tile = nullptr;
    const void* pass_context = nullptr;
    int32_t pass_tiles = 0;
    int32_t pass_workers = 0;
    std::atomic<int32_t> next_tile{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
};
