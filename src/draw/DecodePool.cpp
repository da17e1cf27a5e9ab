#include "DecodePool.h"

#include "widgets/Failure.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

DecodePool::DecodePool(int count) {
    threads.reserve(size_t(count));
    try {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] { Run(); });
    } catch (const std::system_error& e) {
        Stop();  // the threads already running, since no destructor will
        throw Failure(QStringLiteral("Thread creation error: %1").arg(QString::fromLocal8Bit(strerror(e.code().value()))));
    }
}

DecodePool::~DecodePool() {
    Stop();
}

void DecodePool::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
}

int DecodePool::DefaultThreads() {
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void DecodePool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

void DecodePool::Run() {
    prctl(PR_SET_NAME, "photo decode");
    // With a thread per core, the decodes would take the cores from the
    // window thread and the draw: they yield to both instead, and as batch
    // work they never cut in on them when they wake.
    const sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    setpriority(PRIO_PROCESS, 0, kNiceness);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}
