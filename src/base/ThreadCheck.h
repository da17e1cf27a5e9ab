#pragma once

#include <QObject>
#include <QThread>

// Checks that an object that belongs to one thread is used on it. On in
// every build but the package's Release build (RAFFLE_THREAD_CHECKS), so
// that the tests run them; a failed check ends the program, naming the
// object and both threads.
inline void CheckOnOwnThread([[maybe_unused]] const QObject* object, [[maybe_unused]] const char* what) {
#ifdef RAFFLE_THREAD_CHECKS
    QThread* const current = QThread::currentThread();
    if (current != object->thread())
        qFatal("%s used on thread %p, but it belongs to thread %p", what, static_cast<void*>(current),
               static_cast<void*>(object->thread()));
#endif
}
