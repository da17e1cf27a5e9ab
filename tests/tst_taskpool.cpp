// The pool's jobs fail without ending the program: whatever a job throws
// comes back in its reply, and the pool's thread goes on. And the thread
// checks: an object used off its own thread ends the program, saying so.

#include "TestFolder.h"
#include "base/Failure.h"
#include "base/TaskPool.h"
#include "draw/DrawModel.h"
#include "photo/PhotoLoader.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// The argument that makes this program call the draw's model from a thread
// not its own, instead of running the tests.
constexpr char kUseModelOffItsThread[] = "--use-model-off-its-thread";

int UseModelOffItsThread(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestFolder folder;
    PhotoLoader photos(false);
    DrawModel model(folder.Path(), photos, {});
    std::thread elsewhere([&model] { model.Start(); });
    elsewhere.join();
    return 0;  // the check did not fire
}

}  // namespace

class TaskPoolTest : public QObject {
    Q_OBJECT

private slots:
    void failingJobComesBackInItsReply_data();
    void failingJobComesBackInItsReply();
    void bareJobThatThrowsLeavesThePoolServing();
    void modelUsedOffItsThreadEndsTheProgram();
};

void TaskPoolTest::failingJobComesBackInItsReply_data() {
    QTest::addColumn<std::function<int()>>("work");
    QTest::addColumn<QString>("failure");  // empty: the job gave 7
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
    TaskPool pool("test pool", 1, TaskPool::Priority::Background, TaskPool::AtClose::DropWaiting);
    std::optional<Result<int>> first, next;
    pool.RunThenReply(this, work, [&first](const Result<int>& result) { first = result; });
    // The same thread, after the failure.
    pool.RunThenReply(this, [] { return 42; }, [&next](const Result<int>& result) { next = result; });
    QTRY_VERIFY_WITH_TIMEOUT(first && next, 10000);
    QCOMPARE(first->Ok() ? QString() : first->Error().text, failure);
    if (first->Ok())
        QCOMPARE(first->Value(), 7);
    QVERIFY(next->Ok());
    QCOMPARE(next->Value(), 42);
}

void TaskPoolTest::bareJobThatThrowsLeavesThePoolServing() {
    TaskPool pool("test pool", 1, TaskPool::Priority::Background, TaskPool::AtClose::DropWaiting);
    pool.Run([] { throw std::runtime_error("a bare job's failure"); });
    std::optional<Result<void>> next;
    pool.RunThenReply(this, [] {}, [&next](const Result<void>& result) { next = result; });
    QTRY_VERIFY_WITH_TIMEOUT(next, 10000);
    QVERIFY(next->Ok());
}

void TaskPoolTest::modelUsedOffItsThreadEndsTheProgram() {
#ifndef RAFFLE_THREAD_CHECKS
    QSKIP("this build has no thread checks");
#endif
    QProcess offThread;
    offThread.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kUseModelOffItsThread)});
    QVERIFY(offThread.waitForFinished(30000));
    const QByteArray said = offThread.readAllStandardError();
    QCOMPARE(offThread.exitStatus(), QProcess::CrashExit);
    QVERIFY2(said.contains("DrawModel used on thread") && said.contains("but it belongs to thread"), said.constData());
}

int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], kUseModelOffItsThread) == 0)
        return UseModelOffItsThread(argc, argv);
    QCoreApplication app(argc, argv);
    TaskPoolTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_taskpool.moc"
