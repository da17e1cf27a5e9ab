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
    // Qt hands a posted call over through its own queue, whose locks
    // ThreadSanitizer cannot see (Qt is not built with it): this lock,
    // taken on both sides, shows it the hand-over.
    static std::mutex& HandOff();
};

template <class Fn>
void WindowThread::Post(QObject* context, Fn fn) {
    std::lock_guard posting(HandOff());
    QMetaObject::invokeMethod(
        context,
        [fn = std::move(fn)]() mutable {
            { std::lock_guard received(HandOff()); }
            fn();
        },
        Qt::QueuedConnection);
}
