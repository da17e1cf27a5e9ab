#pragma once

#include "desktop/WindowThread.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

// What the window thread and one draw worker share: the worker's own Stop
// with the winner the window saw, the abort at shutdown, its end, the
// hand-back of the operations that the worker has the window thread carry
// out for it, and the wake-ups of the photos it has made ready.
class DrawSignals : public std::enable_shared_from_this<DrawSignals> {
public:
    struct AbortedCall {};

    // winner: the candidate index on display when Stop was pressed, or -1
    // when no photo of this draw had been painted yet.
    void RequestStop(int winner = -1);
    void Abort();
    bool StopRequested() const { return stop.load() || abort.load(); }
    bool Aborted() const { return abort.load(); }
    int Winner() const;

    void MarkFinished();
    bool Finished() const;
    // Waits until this worker has ended; false when aborted first.
    bool WaitFinished(DrawSignals& waiter);

    // Waits until ready() holds (checked under the signals' lock), a Stop or
    // the abort comes, or the deadline passes; returns ready().
    template <class Ready>
    bool WaitUntil(Ready ready, std::chrono::steady_clock::time_point deadline);
    // Runs change under the signals' lock and wakes the waiters.
    template <class Change>
    void Notify(Change change);

    // Has the window thread run fn and waits for its result; raises what fn
    // raised, or AbortedCall when the window closes meanwhile. The window thread
    // never waits here, so it cannot block on a worker that waits for it.
    template <class Fn>
    auto CallOnWindowThread(QObject* context, Fn fn) -> decltype(fn());

private:
    template <class T>
    struct Call {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
    std::atomic<bool> abort{false};
    int winner = -1;
    bool finished = false;
};

template <class Ready>
bool DrawSignals::WaitUntil(Ready ready, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    wake.wait_until(lock, deadline, [&] { return ready() || StopRequested(); });
    return ready();
}

template <class Change>
void DrawSignals::Notify(Change change) {
    std::lock_guard lock(mutex);
    change();
    wake.notify_all();
}

template <class Fn>
auto DrawSignals::CallOnWindowThread(QObject* context, Fn fn) -> decltype(fn()) {
    using T = decltype(fn());
    auto call = std::make_shared<Call<T>>();
    // The posted call keeps the signals alive: the worker may be gone by the time it runs.
    WindowThread::Post(context, [self = shared_from_this(), call, fn = std::move(fn)]() mutable {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(fn());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(self->mutex);
        call->value = std::move(value);
        call->error = error;
        call->done = true;
        self->wake.notify_all();
    });
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return call->done || abort.load(); });
    if (!call->done)
        throw AbortedCall{};
    if (call->error)
        std::rethrow_exception(call->error);
    return std::move(*call->value);
}
