#pragma once

#include "Failure.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

class QThread;

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// Long-lived worker threads that run jobs off the window thread, and the
// one way their results come back to it. Every thread hand-off of the
// program is in this class: jobs go in by Run or RunThenReply, results
// come out by Reply.
//
// Jobs run in the order submitted. Whatever a job of RunThenReply throws
// comes back in its reply as a Failure; a bare job of Run that throws is
// told on stderr. Either way the pool's thread goes on with the next job.
// The pool is made and destroyed on the window thread (checked). Destroying
// it drops the jobs not yet begun (or, when it was made to finish them,
// runs them first) and waits for the running ones.
class TaskPool {
public:
    enum class Priority {
        // Below the window thread: jobs yield to it and never cut in on it
        // when they wake.
        Background,
        // Like the window thread.
        Normal,
    };
    enum class AtClose { DropWaiting, FinishWaiting };

    // Starts a thread running body, or raises std::system_error.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    // Raises "Thread creation error: %s" when a thread cannot be made.
    // name: the threads' name, as ps and top show it (15 bytes at most).
    TaskPool(const char* name, int threads, Priority priority, AtClose atClose,
             const ThreadStarter& start = StartThread);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void Run(std::function<void()> job);
    // Runs work on the pool, then done on the window thread, as long as
    // context lives, with what work gave as a Result (work may give a
    // Result itself) or the Failure it threw.
    template <class Work, class Done>
    void RunThenReply(QObject* context, Work work, Done done);
    int Threads() const { return int(threads.size()); }

    // Any thread: has the window thread run fn from its event loop, as long
    // as context lives. Nothing waits for it.
    template <class Fn>
    static void Reply(QObject* context, Fn fn);

    static int CoreCount();
    static std::thread StartThread(std::function<void()> body);
    // The text of a failure to make a thread, for the error number error.
    static QString ThreadCreationError(int error);

private:
    template <class T>
    struct AsResult {
        using Type = Result<T>;
    };
    template <class T>
    struct AsResult<Result<T>> {
        using Type = Result<T>;
    };
    template <class Work>
    using ResultOf = typename AsResult<std::invoke_result_t<Work&>>::Type;

    // What work gives, or the Failure it throws.
    template <class Work>
    static ResultOf<Work> Attempt(Work& work) noexcept;

    void Serve();
    void Stop();

    const char* const name;
    const QThread* const owner;
    const Priority priority;
    const AtClose atClose;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;

#if defined(__SANITIZE_THREAD__)
    static constexpr bool kShowHandOff = true;
#elif defined(__has_feature)
    static constexpr bool kShowHandOff = __has_feature(thread_sanitizer);
#else
    static constexpr bool kShowHandOff = false;
#endif
    // Qt hands a posted call over through its own queue, whose locks
    // ThreadSanitizer cannot see (Qt is not built with it). Under it, this
    // lock, held by the poster until the call is queued and taken by the
    // window thread before it runs the call, shows it the hand-over. Only
    // there: elsewhere the window thread would wait whenever the poster is
    // descheduled while holding it.
    static std::mutex& HandOff();
};

template <class Fn>
void TaskPool::Reply(QObject* context, Fn fn) {
    std::unique_lock posting(HandOff(), std::defer_lock);
    if constexpr (kShowHandOff)
        posting.lock();
    QMetaObject::invokeMethod(
        context,
        [fn = std::move(fn)]() mutable {
            if constexpr (kShowHandOff) {
                std::lock_guard received(HandOff());
            }
            fn();
        },
        Qt::QueuedConnection);
}

template <class Work>
auto TaskPool::Attempt(Work& work) noexcept -> ResultOf<Work> {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            return {};
        } else {
            return work();
        }
    } catch (...) {
        return Failure::Of(std::current_exception());
    }
}

template <class Work, class Done>
void TaskPool::RunThenReply(QObject* context, Work work, Done done) {
    Run([context, work = std::move(work), done = std::move(done)]() mutable {
        Reply(context, [done = std::move(done), result = Attempt(work)]() mutable { done(result); });
    });
}
