#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace {

using h2::platform::WorkerCrew;

// Runs a crew of `size` that records each thread, its rounding mode and
// whether it blocks SIGUSR1; every
// task waits until all have started, so that each takes a thread of its own.
struct CrewRecord {
    std::set<std::thread::id> threads;
    std::vector<int> rounding;
    int blocking = 0;  // runs that blocked SIGUSR1
    int runs = 0;
};
CrewRecord run_crew(int size) {
    CrewRecord record;
    std::mutex lock;
    std::atomic<int> arrived{0};
    const std::function<void()> task = [&] {
        arrived.fetch_add(1);
        while (arrived.load() < size) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::lock_guard<std::mutex> hold(lock);
        record.threads.insert(std::this_thread::get_id());
        record.rounding.push_back(std::fegetround());
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        record.blocking += sigismember(&mask, SIGUSR1);
        ++record.runs;
    };
    {
        WorkerCrew crew(size, task);
        EXPECT_EQ(crew.started(), size);
    }
    return record;  // every run has returned once the crew is gone
}

TEST(WorkerPool, ACrewRunsOnTheThreadsOfTheLastInTheCallersRoundingAndSignalMask) {
    const int before = h2::platform::pooled_thread_count();
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    std::fesetround(FE_UPWARD);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    const CrewRecord first = run_crew(4);
    std::fesetround(FE_DOWNWARD);
    pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    const CrewRecord second = run_crew(4);
    std::fesetround(FE_TONEAREST);

    EXPECT_EQ(first.runs, 4);
    EXPECT_EQ(second.runs, 4);
    EXPECT_EQ(first.threads.size(), 4u);
    EXPECT_EQ(second.threads, first.threads);  // kept, not started anew
    EXPECT_LE(h2::platform::pooled_thread_count(), std::max(before, 4));
    EXPECT_EQ(std::count(first.rounding.begin(), first.rounding.end(), FE_UPWARD), 4);
    EXPECT_EQ(std::count(second.rounding.begin(), second.rounding.end(), FE_DOWNWARD), 4);
    EXPECT_EQ(first.blocking, 4);
    EXPECT_EQ(second.blocking, 0);
}

// Crews started one right after another, as the points of short searches
// start them, find the threads the last crew gave back whether or not those
// have gone back to waiting yet: every task of every crew runs, none twice,
// and no crew needs a thread of its own.
TEST(WorkerPool, CrewsInQuickSuccessionRunEveryTaskOnce) {
    constexpr int kCrews = 300, kSize = 7;
    const int before = h2::platform::pooled_thread_count();
    std::atomic<int> runs{0};
    const std::function<void()> task = [&runs] { runs.fetch_add(1); };
    int started = 0;
    for (int k = 0; k < kCrews; ++k) {
        const WorkerCrew crew(kSize, task);
        started += crew.started();
    }
    EXPECT_EQ(started, kCrews * kSize);
    EXPECT_EQ(runs.load(), kCrews * kSize);
    EXPECT_LE(h2::platform::pooled_thread_count(), std::max(before, kSize));  // the threads are lent again
}

TEST(WorkerPool, AForkedChildStartsCrewsOfItsOwn) {
    run_crew(2);  // the parent's pool holds waiting threads
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);  // a child lending its parent's threads would wait for good
        std::atomic<int> runs{0};
        const std::function<void()> task = [&runs] { runs.fetch_add(1); };
        { const WorkerCrew crew(3, task); }
        _exit(runs.load() == 3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run_crew(2).runs, 2);  // the parent's pool still serves
}

}  // namespace
