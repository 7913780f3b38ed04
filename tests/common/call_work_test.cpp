#include "common/call_work.h"
#include "common/thread_option.h"

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

call_work with_threads(int32_t threads)
{
    call_work work;
    work.threads = threads;
    return work;
}

// test(work) with each pass starting threads of its own, then twice on one
// team of threads (team_scope), which must serve pass after pass, also
// after a pass that failed or was stopped.
template <typename Test>
void on_own_threads_and_a_team(int32_t threads, const Test& test)
{
    test(with_threads(threads));
    const team_scope team(with_threads(threads));
    test(team.work);
    test(team.work);
}

}  // namespace

TEST(CallWork, NeverMoreThreadsThanTilesAndNoneForSmallCalls)
{
    const struct {
        int32_t asked, tiles;
        int64_t pixels;
        int32_t started;
    } cases[] = {
        {1, 100, int64_t{1} << 30, 1},
        {8, 100, int64_t{1} << 30, 8},
        {8, 3, int64_t{1} << 30, 3},
        {8, 100, kPixelsPerThread * 2, 2},
        {8, 100, kPixelsPerThread - 1, 1},
        {INT32_MAX, 5, int64_t{1} << 30, 5},
        {0, 5, int64_t{1} << 30, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(threads_for(with_threads(c.asked), c.tiles, c.pixels), c.started)
            << c.asked << " threads, " << c.tiles << " tiles, " << c.pixels << " pixels";
    }
}

// Also on one team through passes of fewer workers than it has threads
// (those past a pass's workers take none of its tiles) and of more (the
// threads it starts then take that pass, not the one before).
TEST(CallWork, EveryTileRunsOnceOnItsWorkers)
{
    const team_scope team(with_threads(8));
    for (const bool shared : {false, true}) {
        for (int32_t workers : {2, 8, 1, 3}) {
            const int32_t tiles = 37;
            std::vector<std::atomic<int>> runs(tiles);
            std::atomic<bool> worker_in_range{true};
            run_tiles(shared ? team.work : with_threads(8), tiles, workers, [&](int32_t k, int32_t worker) {
                runs[k].fetch_add(1);
                if (worker < 0 || worker >= workers) worker_in_range = false;
            });
            for (int32_t k = 0; k < tiles; ++k) {
                EXPECT_EQ(runs[k].load(), 1) << "tile " << k << ", " << workers << " workers, team " << shared;
            }
            EXPECT_TRUE(worker_in_range.load());
        }
    }
}

// A failure in any tile, on any worker, reaches the caller as itself, once
// every worker has stopped: no tile runs after the call has returned.
TEST(CallWork, FirstFailureOfAnyTileIsRethrownAfterEveryWorkerStops)
{
    for (int32_t workers : {1, 2, 8}) {
        on_own_threads_and_a_team(workers, [workers](const call_work& work) {
            std::atomic<int> running{0};
            std::atomic<int> after_return{0};
            std::atomic<bool> returned{false};
            const auto tile = [&](int32_t k, int32_t) {
                running.fetch_add(1);
                if (returned.load()) after_return.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                running.fetch_sub(1);
                if (k == 5) throw std::bad_alloc();
            };
            EXPECT_THROW(run_tiles(work, 1000, workers, tile), std::bad_alloc);
            returned = true;
            EXPECT_EQ(running.load(), 0) << workers << " workers";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(after_return.load(), 0);
            EXPECT_THROW(run_tiles(work, 20, workers, [](int32_t k, int32_t) {
                if (k == 19) throw std::runtime_error("last tile");
            }),
                std::runtime_error);
        });
    }
}

// The interrupt is polled by the calling thread only, before the first
// tile and while the tiles run; once it is pending, no new tile starts.
TEST(CallWork, PendingInterruptStopsTheTilesFromTheCallingThread)
{
    struct poll_state {
        std::thread::id caller;
        std::atomic<int> polls{0};
        std::atomic<bool> other_thread{false};
        int pending_after = 0;
    };
    const auto poll = [](void* context) {
        poll_state& state = *static_cast<poll_state*>(context);
        if (std::this_thread::get_id() != state.caller) state.other_thread = true;
        return state.polls.fetch_add(1) >= state.pending_after;
    };
    for (int32_t workers : {1, 4}) {
        on_own_threads_and_a_team(workers, [&poll, workers](call_work work) {
            for (int pending_after : {0, 3}) {
                poll_state state;
                state.caller = std::this_thread::get_id();
                state.pending_after = pending_after;
                work.interrupt_pending = poll;
                work.context = &state;
                std::atomic<int> tiles_run{0};
                EXPECT_THROW(run_tiles(work, 100000, workers, [&](int32_t, int32_t) {
                    tiles_run.fetch_add(1);
                    // Milliseconds, not less: Windows sleeps in whole ticks, and a
                    // shorter sleep there returns at once, so every tile could
                    // end before the calling thread's first poll.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }),
                    call_interrupted);
                EXPECT_FALSE(state.other_thread.load());
                EXPECT_LT(tiles_run.load(), 100000);
                if (pending_after == 0) {
                    EXPECT_EQ(tiles_run.load(), 0);
                }
            }
        });
    }
}

TEST(ThreadOption, PositiveWholeNumbersOrAuto)
{
    const int32_t cores = process_cores();
    EXPECT_GE(cores, 1);
    const struct {
        option_argument value;
        bool ok;
        int32_t threads;
    } cases[] = {
        {{nullptr, true, 1.0}, true, 1},
        {{nullptr, true, 8.0}, true, 8},
        {{nullptr, true, 1e12}, true, INT32_MAX},
        {{"auto", false, 0.0}, true, cores},
        {{"AU", false, 0.0}, true, cores},
        {{nullptr, true, 0.0}, false, 0},
        {{nullptr, true, -2.0}, false, 0},
        {{nullptr, true, 2.5}, false, 0},
        {{nullptr, true, HUGE_VAL}, false, 0},
        {{nullptr, true, NAN}, false, 0},
        {{nullptr, false, 0.0}, false, 0},
        {{"all", false, 0.0}, false, 0},
        {{"", false, 0.0}, false, 0},
    };
    for (const auto& c : cases) {
        int32_t threads = -1;
        EXPECT_EQ(read_thread_count(c.value, &threads), c.ok) << (c.value.text ? c.value.text : "") << c.value.number;
        if (c.ok) {
            EXPECT_EQ(threads, c.threads);
        }
    }
}
