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

#include "common/call_interrupted.h"
#include "common/tile_team.h"

// How a call may spread its work: over at most `threads` threads of its
// own (1: none is started, everything runs on the calling thread), and how
// it learns that the host wants it stopped. interrupt_pending is polled by
// the calling thread only, never by a worker, so a host's function may sit
// behind it; null: nothing stops the call. team: the threads the call
// keeps for all its passes (team_scope), or null: each pass starts and
// joins its own.
struct call_work {
    int32_t threads = 1;
    bool (*interrupt_pending)(void* context) = nullptr;
    void* context = nullptr;
    tile_team* team = nullptr;
};

// Fewer pixels than this per thread do not pay for starting one.
constexpr int64_t kPixelsPerThread = int64_t{1} << 16;

// The threads a call of `tiles` tiles and `pixels` pixels starts: never more
// than it has tiles, none for a small call.
inline int32_t threads_for(const call_work& work, int32_t tiles, int64_t pixels)
{
    int64_t threads = work.threads < 1 ? 1 : work.threads;
    threads = threads < tiles ? threads : tiles;
    const int64_t affordable = pixels / kPixelsPerThread;
    threads = threads < affordable ? threads : affordable;
    return threads < 1 ? 1 : static_cast<int32_t>(threads);
}

inline bool interrupt_pending(const call_work& work)
{
    return work.interrupt_pending != nullptr && work.interrupt_pending(work.context);
}

// Runs tile(k, worker) for every k in 0 .. tiles - 1, each exactly once,
// worker (0 .. workers - 1, workers = threads_for(work, tiles, pixels)) the
// thread that runs it, for per-thread scratch. A tile's result must depend
// on k alone, so that the call's bits are the same for every thread count.
// With one worker everything runs on the calling thread; with more, the
// calling thread starts them, waits, and polls the host's interrupt while
// they work. Either way the interrupt is checked between tiles. The first
// exception of any tile stops the others from taking new tiles, and is
// rethrown here once every thread has been joined; a pending interrupt
// throws call_interrupted. Nothing is left running when this returns.
template <typename Tile>
void run_tiles(const call_work& work, int32_t tiles, int32_t workers, const Tile& tile)
{
    if (interrupt_pending(work)) {
        throw call_interrupted();
    }
    if (workers <= 1) {
        for (int32_t k = 0; k < tiles; ++k) {
            if (k > 0 && interrupt_pending(work)) {
                throw call_interrupted();
            }
            tile(k, 0);
        }
        return;
    }
    if (work.team != nullptr) {
        const auto run = [](const void* context, int32_t k, int32_t worker) {
            (*static_cast<const Tile*>(context))(k, worker);
        };
        if (!work.team->run(tiles, workers, run, &tile, [&work] { return interrupt_pending(work); })) {
            throw call_interrupted();
        }
        return;
    }
    std::atomic<int32_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable finished;
    int32_t running = 0;
    std::exception_ptr failure;
    const auto worker = [&](int32_t index) {
        try {
            while (!stop.load(std::memory_order_relaxed)) {
                const int32_t k = next.fetch_add(1, std::memory_order_relaxed);
                if (k >= tiles) {
                    break;
                }
                tile(k, index);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> guard(lock);
            if (!failure) {
                failure = std::current_exception();
            }
            stop.store(true, std::memory_order_relaxed);
        }
        const std::lock_guard<std::mutex> guard(lock);
        --running;
        finished.notify_one();
    };
    std::vector<std::thread> pool;
    bool interrupted = false;
    try {
        pool.reserve(static_cast<std::size_t>(workers));
        for (int32_t index = 0; index < workers; ++index) {
            {
                const std::lock_guard<std::mutex> guard(lock);
                ++running;
            }
            try {
                pool.emplace_back(worker, index);
            } catch (...) {
                const std::lock_guard<std::mutex> guard(lock);
                --running;
                throw;
            }
        }
    } catch (...) {
        // A thread that could not be started ends the call as its tiles
        // would have: the started ones stop and are joined first.
        stop.store(true, std::memory_order_relaxed);
        for (std::thread& thread : pool) {
            thread.join();
        }
        throw;
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        while (!finished.wait_for(guard, std::chrono::milliseconds(10), [&] { return running == 0; })) {
            guard.unlock();
            if (!interrupted && interrupt_pending(work)) {
                interrupted = true;
                stop.store(true, std::memory_order_relaxed);
            }
            guard.lock();
        }
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (interrupted) {
        throw call_interrupted();
    }
}

// The team of a call that may run threads: its own, ended (its threads
// joined) with the scope, unless the work it was given has one already.
// work: what the call's passes take.
class team_scope {
public:
    explicit team_scope(const call_work& given)
        : work(given)
    {
        if (given.threads > 1 && given.team == nullptr) {
            work.team = &own;
        }
    }
    team_scope(const team_scope&) = delete;
    team_scope& operator=(const team_scope&) = delete;

    call_work work;

private:
    tile_team own;
};
