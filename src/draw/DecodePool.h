#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads, one per core, that make photos ready for the box while
// the one before them is on display. Jobs run in the order submitted; a job
// catches its own failures. Destroying the pool drops the jobs not yet
// started and waits for the running ones.
class DecodePool {
public:
    // Raises "Thread creation error: %s".
    explicit DecodePool(int threads = DefaultThreads());
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    void Submit(std::function<void()> job);
    int Threads() const { return int(threads.size()); }

    static int DefaultThreads();

private:
    static constexpr int kNiceness = 10;

    void Run();
    void Stop();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};
