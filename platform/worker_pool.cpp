#include "platform/worker_pool.h"

#include <pthread.h>
#include <signal.h>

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
struct Worker {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    const std::function<void()>* task = nullptr;  // under lock
    WorkerCrew* crew = nullptr;                   // under lock
    ThreadState state;                            // the crew starter's, under lock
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

    // Hands the task to a waiting thread, or to a new one; false when the
    // system gives no thread.
    bool lend(const std::function<void()>& task, WorkerCrew& crew, const ThreadState& state) {
        Worker* w = nullptr;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!idle_.empty()) {
                w = idle_.back();
                idle_.pop_back();
            } else {
                try {
                    idle_.reserve(workers_.size() + 1);
                    auto made = std::make_unique<Worker>();
                    w = made.get();
                    workers_.push_back(std::move(made));
                    w->thread = std::thread([this, w] { serve(*w); });
                } catch (...) {
                    if (!workers_.empty() && workers_.back().get() == w) workers_.pop_back();
                    return false;
                }
            }
        }
        {
            const std::lock_guard<std::mutex> own(w->lock);
            w->task = &task;
            w->crew = &crew;
            w->state = state;
        }
        // Woken after the lock is let go, so that the thread does not wake into a held lock.
        w->wake.notify_one();
        return true;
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
            hold.unlock();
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
    ThreadState caller;
    caller.save();
    for (int k = 0; k < size; ++k) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ++running_;
        }
        if (!pool().lend(task, *this, caller)) {
            const std::lock_guard<std::mutex> hold(lock_);
            --running_;
            break;
        }
        ++started_;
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
