#pragma once

#include <QObject>
#include <QThread>

// Checks that an object that belongs to one thread is used on it. On
// unless the build turns RAFFLE_THREAD_CHECKS off, whatever its type
// (QT_NO_DEBUG takes Q_ASSERT out of RelWithDebInfo and Release), so that
// the tests run them; a failed check ends the program, naming the object
// and both threads.
inline void CheckOnOwnThread([[maybe_unused]] const QObject* object, [[maybe_unused]] const char* what) {
#ifdef RAFFLE_THREAD_CHECKS
    QThread* const current = QThread::currentThread();
    if (current != object->thread())
        qFatal("%s used on thread %p, but it belongs to thread %p", what, static_cast<void*>(current),
               static_cast<void*>(object->thread()));
#endif
}
