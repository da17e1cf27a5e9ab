// The pool's jobs fail without ending the program: whatever a job throws
// comes back in its reply, and the pool's thread goes on.

#include "base/Failure.h"
#include "base/TaskPool.h"

#include <QTest>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

// Checks that TaskPool hands a job's exception back in the Result given to its reply, and that the
// pool's single thread keeps running jobs afterwards. Each row's job throws std::bad_alloc,
// std::runtime_error or the program's Failure, or returns 7. A second job returning 42 follows it
// on the same one-thread pool. A bare Run job that throws must likewise leave the pool able to
// serve a later RunThenReply.
class TaskPoolTest : public QObject {
    Q_OBJECT

private slots:
    void failingJobComesBackInItsReply_data();
    void failingJobComesBackInItsReply();
    void bareJobThatThrowsLeavesThePoolServing();
};

void TaskPoolTest::failingJobComesBackInItsReply_data() {
    QTest::addColumn<std::function<int()>>("work");
    QTest::addColumn<QString>("failure");  // empty: the job gave 7
    // bad_alloc is expected back as the text "Out of memory"; the other exceptions are expected
    // back with their own message.
    QTest::newRow("out of memory") << std::function<int()>([]() -> int { throw std::bad_alloc(); })
                                   << "Out of memory";
    QTest::newRow("runtime error") << std::function<int()>([]() -> int { throw std::runtime_error("disk on fire"); })
                                   << "disk on fire";
    QTest::newRow("the program's own failure")
        << std::function<int()>([]() -> int { Failure{QStringLiteral("Unable to insert a line")}.Raise(); })
        << "Unable to insert a line";
    QTest::newRow("no failure") << std::function<int()>([] { return 7; }) << QString();
}

void TaskPoolTest::failingJobComesBackInItsReply() {
    QFETCH(std::function<int()>, work);
    QFETCH(QString, failure);
    // One thread, so the two jobs below run on it one after the other.
    TaskPool pool("test pool", 1, TaskPool::Priority::Background, TaskPool::AtClose::DropWaiting);
    std::optional<Result<int>> first, next;
    pool.RunThenReply(this, work, [&first](const Result<int>& result) { first = result; });
    // The same thread, after the failure.
    pool.RunThenReply(this, [] { return 42; }, [&next](const Result<int>& result) { next = result; });
    // Replies arrive through the event loop, which QTRY spins for up to 10 seconds until both are
    // set.
    QTRY_VERIFY_WITH_TIMEOUT(first && next, 10000);
    // An Ok result maps to an empty string, so one comparison covers both the failing rows and the
    // row that gives 7.
    QCOMPARE(first->Ok() ? QString() : first->Error().text, failure);
    if (first->Ok())
        QCOMPARE(first->Value(), 7);
    QVERIFY(next->Ok());
    QCOMPARE(next->Value(), 42);
}

void TaskPoolTest::bareJobThatThrowsLeavesThePoolServing() {
    TaskPool pool("test pool", 1, TaskPool::Priority::Background, TaskPool::AtClose::DropWaiting);
    // Run has no reply to carry the exception. If the pool did not contain it, the later reply
    // would never come.
    pool.Run([] { throw std::runtime_error("a bare job's failure"); });
    std::optional<Result<void>> next;
    pool.RunThenReply(this, [] {}, [&next](const Result<void>& result) { next = result; });
    QTRY_VERIFY_WITH_TIMEOUT(next, 10000);
    QVERIFY(next->Ok());
}

QTEST_GUILESS_MAIN(TaskPoolTest)
#include "tst_taskpool.moc"
