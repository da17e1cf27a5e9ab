#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>

// Checks that an object that belongs to one thread is used on it. On
// unless the build turns RAFFLE_THREAD_CHECKS off, whatever its type
// (QT_NO_DEBUG takes Q_ASSERT out of RelWithDebInfo and Release), so that
// the tests run them; a failed check ends the program, naming the object
// and both threads.
inline void CheckOnThread([[maybe_unused]] const QThread* owner, [[maybe_unused]] const char* what) {
#ifdef RAFFLE_THREAD_CHECKS
    QThread* const current = QThread::currentThread();
    if (current != owner)
        qFatal("%s used on thread %p, but it belongs to thread %p", what, static_cast<void*>(current),
               static_cast<const void*>(owner));
#endif
}

inline void CheckOnOwnThread(const QObject* object, const char* what) {
    CheckOnThread(object->thread(), what);
}

// The thread that runs the application's event loop, the window thread;
// none before the application object exists (a fuzzer, a benchmark of
// the decoder), when there is nothing to check against.
inline const QThread* WindowThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application ? application->thread() : nullptr;
}
