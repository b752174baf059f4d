// Threads kept for the life of the library, lent to a crew of tasks.
//
// Starting a thread for every task and letting it end afterwards costs the
// system a stack, its guard page and the thread's local storage each time,
// and returning the stack at the thread's end makes it flush the address
// translations of every core the process runs on: on work split into many
// short calls that was a tenth of all the time spent. Threads lent from here
// wait between crews instead. A task runs in the floating-point environment
// and with the signal mask of the thread that started its crew, as a thread
// started by that thread would. The threads are ended and joined when the library is unloaded; a
// child process made by fork starts with none.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace h2::platform {

class WorkerCrew {
public:
    // Runs `task` once on each of up to `size` lent threads (fewer when the
    // system gives no more threads). The task must outlive the crew.
    WorkerCrew(int size, const std::function<void()>& task);
    // Waits until every started task has returned.
    ~WorkerCrew();
    WorkerCrew(const WorkerCrew&) = delete;
    WorkerCrew& operator=(const WorkerCrew&) = delete;

    // How many threads took the task.
    int started() const { return started_; }
    // Waits until every started task has returned.
    void wait();

    // Called by a lent thread when its run of the task has returned; the
    // crew is not touched after it.
    void task_returned();

private:
    std::mutex lock_;
    std::condition_variable returned_;
    int running_ = 0;
    int started_ = 0;
};

// How many threads the pool holds now, lent or waiting (for tests).
int pooled_thread_count();

}  // namespace h2::platform
