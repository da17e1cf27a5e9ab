/*
 * Runs queued jobs on a fixed set of named threads that wait on one condition variable and take
 * jobs from a shared deque under one mutex. The constructor starts the threads through the given
 * starter. Stop, called by the destructor or by a failed construction, sets stopping, drops the
 * waiting jobs when the pool was made to, then wakes and joins every thread. A thread leaves only
 * once stopping is set and either the queue is empty or waiting jobs are to be dropped, so with
 * FinishWaiting every queued job still runs before the join returns.
 */
#include "TaskPool.h"

#include "Failure.h"
#include "ThreadCheck.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {
constexpr int kBackgroundNiceness = 10;
}  // namespace

TaskPool::TaskPool(const char* name, int count, Priority priority, AtClose atClose, const ThreadStarter& start)
    : name(name), owner(QThread::currentThread()), priority(priority), atClose(atClose) {
    if (const QThread* window = WindowThread())
        CheckOnThread(window, "TaskPool");
    threads.reserve(size_t(count));
    try {
        for (int i = 0; i < count; ++i)
            threads.push_back(start([this] { Serve(); }));
    } catch (const std::system_error& e) {
        Stop();  // the threads already running, since no destructor will
        // The error number travels both in the text and as the failure's code.
        Failure{ThreadCreationError(e.code().value()), e.code().value()}.Raise();
    }
}

TaskPool::~TaskPool() {
    CheckOnThread(owner, "TaskPool");
    Stop();
}

QString TaskPool::ThreadCreationError(int error) {
    return QStringLiteral("Thread creation error: %1").arg(QString::fromLocal8Bit(strerror(error)));
}

std::thread TaskPool::StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

std::mutex& TaskPool::HandOff() {
    static std::mutex handOff;
    return handOff;
}

void TaskPool::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        if (atClose == AtClose::DropWaiting)
            jobs.clear();
    }
    wake.notify_all();
    // A job still running holds Stop, and so the destructor, until it returns.
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
}

int TaskPool::CoreCount() {
    // hardware_concurrency gives 0 when it cannot tell; at least one is reported.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void TaskPool::Run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

void TaskPool::Serve() {
    prctl(PR_SET_NAME, name);
    if (priority == Priority::Background) {
        // With a thread per core, the jobs would take the cores from the
        // window thread: they yield to it instead, and as batch work they
        // never cut in on it when they wake.
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        setpriority(PRIO_PROCESS, 0, kBackgroundNiceness);
    }
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            // Woken with nothing queued means stopping is set, so the thread ends.
            if (jobs.empty())
                return;
            // A job queued by Run after Stop cleared the queue is still not run by a DropWaiting
            // pool.
            if (stopping && atClose == AtClose::DropWaiting)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // The last line: RunThenReply's jobs catch their own.
        try {
            // The job runs outside the lock, so Run can queue and other threads can take jobs
            // meanwhile.
            job();
        } catch (...) {
            SayOnStderr("a job of the " + QByteArray(name) + " threads failed: " +
                        Failure::Of(std::current_exception()).text.toUtf8());
        }
    }
}
