#pragma once

#include <QMetaObject>
#include <QObject>

#include <mutex>

// Hands work to the window thread from any thread: fn runs there, from its
// event loop, as long as context lives. Nothing waits for it.
class WindowThread {
public:
    template <class Fn>
    static void Post(QObject* context, Fn fn);

private:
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
void WindowThread::Post(QObject* context, Fn fn) {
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
