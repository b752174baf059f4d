#include "platform/worker_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cfenv>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

namespace h2::platform {
namespace {

// A thread's floating-point environment and signal mask: what a thread it
// starts inherits.
struct ThreadState {
    std::fenv_t env{};
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t x87 = 0;
#endif
    sigset_t mask{};
    void save() {
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        std::fegetenv(&env);
#if defined(__x86_64__) || defined(__i386__)
        _FPU_GETCW(x87);
#endif
    }
    void load() const {
        std::fesetenv(&env);
#if defined(__x86_64__) || defined(__i386__)
        fpu_control_t cw = x87;
        _FPU_SETCW(cw);
#endif
        pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    }
};

// A thread of the pool with its own lock: a thread woken for a crew takes
// only that lock, so that waking one does not hold up the lending of the next
// (with one lock for the pool, each woken thread and the crew's starter
// queued for it in turn, and a crew of seven took a few hundred microseconds
// to get going, the time of several short design points).
//
// A crew's threads are woken as a tree: its starter wakes the first, and each
// thread woken wakes two more before it takes up the task. Each wake costs
// the waker a call into the system and, in a virtual machine, a signal to
// the other core; a starter that woke seven threads itself spent more time
// on it than the search it started spends preparing its points.
struct Worker {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    const std::function<void()>* task = nullptr;  // under lock
    WorkerCrew* crew = nullptr;                   // under lock
    ThreadState state;                            // the crew starter's, under lock
    Worker* wakes[2] = {nullptr, nullptr};        // threads of the crew this one wakes, under lock
    bool stop = false;                            // under lock
};

class Pool;
Pool* g_pool = nullptr;

class Pool {
public:
    Pool() {
        g_pool = this;
        pthread_atfork(&before_fork, &after_fork_parent, &after_fork_child);
    }
    // At unload every thread finishes its task and is joined.
    ~Pool() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            for (const auto& w : workers_) {
                const std::lock_guard<std::mutex> own(w->lock);
                w->stop = true;
                w->wake.notify_one();
            }
        }
        for (const auto& w : workers_)
            if (w->thread.joinable()) {
                if (w->thread.get_id() == std::this_thread::get_id())
                    w->thread.detach();
                else
                    w->thread.join();
            }
        g_pool = nullptr;
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Hands the task to up to `size` threads, waiting ones first, then new
    // ones; the number that took it (fewer when the system gives no more).
    int lend(int size, const std::function<void()>& task, WorkerCrew& crew, const ThreadState& state) {
        std::vector<Worker*> taken;
        try {
            taken.reserve(static_cast<std::size_t>(std::max(size, 0)));
        } catch (...) {
            return 0;
        }
        {
            const std::lock_guard<std::mutex> hold(lock_);
            while (static_cast<int>(taken.size()) < size) {
                if (!idle_.empty()) {
                    taken.push_back(idle_.back());
                    idle_.pop_back();
                    continue;
                }
                Worker* w = nullptr;
                try {
                    idle_.reserve(workers_.size() + 1);
                    auto made = std::make_unique<Worker>();
                    w = made.get();
                    workers_.push_back(std::move(made));
                    w->thread = std::thread([this, w] { serve(*w); });
                } catch (...) {
                    if (!workers_.empty() && workers_.back().get() == w) workers_.pop_back();
                    break;
                }
                taken.push_back(w);
            }
        }
        const std::size_t n = taken.size();
        // The last first: a thread that finds its task (a new one, or one not
        // yet waiting, needs no wake) finds those of the threads it wakes too.
        for (std::size_t k = n; k-- > 0;) {
            Worker& w = *taken[k];
            const std::lock_guard<std::mutex> own(w.lock);
            w.task = &task;
            w.crew = &crew;
            w.state = state;
            w.wakes[0] = 2 * k + 1 < n ? taken[2 * k + 1] : nullptr;
            w.wakes[1] = 2 * k + 2 < n ? taken[2 * k + 2] : nullptr;
        }
        // Woken after its lock is let go, so that the thread does not wake into a held lock.
        if (n > 0) taken[0]->wake.notify_one();
        return static_cast<int>(n);
    }

    int count() {
        const std::lock_guard<std::mutex> hold(lock_);
        return static_cast<int>(workers_.size());
    }

private:
    void serve(Worker& w) {
        for (;;) {
            std::unique_lock<std::mutex> hold(w.lock);
            w.wake.wait(hold, [&w] { return w.task != nullptr || w.stop; });
            if (w.task == nullptr) return;
            const std::function<void()>* task = std::exchange(w.task, nullptr);
            WorkerCrew* crew = std::exchange(w.crew, nullptr);
            const ThreadState state = w.state;
            Worker* const wakes[2] = {std::exchange(w.wakes[0], nullptr), std::exchange(w.wakes[1], nullptr)};
            hold.unlock();
            // The crew's next threads have their task already (under their own locks).
            for (Worker* next : wakes)
                if (next != nullptr) next->wake.notify_one();
            {
                ThreadState own;
                own.save();
                state.load();
                try {
                    (*task)();
                } catch (...) {
                    // The crew still hears that the task returned.
                }
                own.load();
            }
            {
                // Waiting again before the crew hears of it, so that a crew
                // started right after this one finds the thread free; a task
                // lent to it before it waits is seen by the wait's test.
                const std::lock_guard<std::mutex> pool_hold(lock_);
                idle_.push_back(&w);
            }
            crew->task_returned();
        }
    }

    // The pool's lock is held across fork, so that the child's copy of the
    // pool is whole; the child has none of the threads, and forgets them
    // (their handles are left unreleased: a joinable handle cannot be freed).
    static void before_fork() {
        if (g_pool != nullptr) g_pool->lock_.lock();
    }
    static void after_fork_parent() {
        if (g_pool != nullptr) g_pool->lock_.unlock();
    }
    static void after_fork_child() {
        if (g_pool == nullptr) return;
        for (auto& w : g_pool->workers_) static_cast<void>(w.release());
        g_pool->workers_.clear();
        g_pool->idle_.clear();
        g_pool->lock_.unlock();
    }

    std::mutex lock_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

WorkerCrew::WorkerCrew(int size, const std::function<void()>& task) {
    if (size <= 0) return;
    ThreadState caller;
    caller.save();
    {
        // Counted before any thread can return.
        const std::lock_guard<std::mutex> hold(lock_);
        running_ = size;
    }
    started_ = pool().lend(size, task, *this, caller);
    if (started_ < size) {
        const std::lock_guard<std::mutex> hold(lock_);
        running_ -= size - started_;
    }
}

WorkerCrew::~WorkerCrew() { wait(); }

void WorkerCrew::wait() {
    std::unique_lock<std::mutex> hold(lock_);
    returned_.wait(hold, [this] { return running_ == 0; });
}

void WorkerCrew::task_returned() {
    const std::lock_guard<std::mutex> hold(lock_);
    --running_;
    returned_.notify_all();
}

int pooled_thread_count() { return pool().count(); }

}  // namespace h2::platform
