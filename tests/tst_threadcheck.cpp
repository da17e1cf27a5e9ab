// The thread checks: what belongs to the window thread, used off it, ends
// the program, saying which object and which threads. Each case runs in a
// child process of its own, and not under ThreadSanitizer, whose runtime
// cannot start a child from a process with threads.

#include "TestFolder.h"
#include "base/TaskPool.h"
#include "draw/DrawModel.h"
#include "photo/PhotoLoader.h"
#include "widgets/ErrorBox.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace {

TaskPool* MakePool() {
    return new TaskPool("off", 1, TaskPool::Priority::Normal, TaskPool::AtClose::DropWaiting);
}

// What the child does off the window thread, by the argument it is given
// instead of running the tests; it returns 0 when no check fired.
const std::map<QString, std::function<void()>>& Misuses() {
    static const std::map<QString, std::function<void()>> misuses = {
        {QStringLiteral("--use-model-off-its-thread"),
         [] {
             TestFolder folder;
             PhotoLoader photos(false);
             DrawModel model(folder.Path(), photos, {});
             std::thread([&model] { model.Start(); }).join();
         }},
        {QStringLiteral("--make-pool-off-the-window-thread"),
         [] { std::thread([] { delete MakePool(); }).join(); }},
        {QStringLiteral("--destroy-pool-off-its-thread"),
         [] {
             TaskPool* pool = MakePool();
             std::thread([pool] { delete pool; }).join();
         }},
        {QStringLiteral("--show-error-box-off-the-window-thread"),
         [] {
             const auto elsewhere = ErrorBox::PresentElsewhere([](const QString&, const QString&) {});
             std::thread([] { ErrorBox::Show(QStringLiteral("from a pool's thread")); }).join();
         }},
    };
    return misuses;
}

}  // namespace

class ThreadCheckTest : public QObject {
    Q_OBJECT

private slots:
    void usedOffItsThreadEndsTheProgram_data();
    void usedOffItsThreadEndsTheProgram();
};

void ThreadCheckTest::usedOffItsThreadEndsTheProgram_data() {
    QTest::addColumn<QString>("misuse");
    QTest::addColumn<QByteArray>("named");
    QTest::newRow("the draw's model") << "--use-model-off-its-thread" << QByteArray("DrawModel");
    QTest::newRow("a pool made off the window thread") << "--make-pool-off-the-window-thread" << QByteArray("TaskPool");
    QTest::newRow("a pool destroyed off the thread that made it")
        << "--destroy-pool-off-its-thread" << QByteArray("TaskPool");
    QTest::newRow("the error box shown off the window thread")
        << "--show-error-box-off-the-window-thread" << QByteArray("ErrorBox");
}

void ThreadCheckTest::usedOffItsThreadEndsTheProgram() {
#ifndef RAFFLE_THREAD_CHECKS
    QSKIP("this build has no thread checks");
#endif
    QFETCH(QString, misuse);
    QFETCH(QByteArray, named);
    QProcess offThread;
    offThread.start(QCoreApplication::applicationFilePath(), {misuse});
    QVERIFY(offThread.waitForFinished(30000));
    const QByteArray said = offThread.readAllStandardError();
    QCOMPARE(offThread.exitStatus(), QProcess::CrashExit);
    QVERIFY2(said.contains(named + " used on thread") && said.contains("but it belongs to thread"), said.constData());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2) {
        if (const auto misuse = Misuses().find(QString::fromLocal8Bit(argv[1])); misuse != Misuses().end()) {
            misuse->second();
            return 0;  // the check did not fire
        }
    }
    ThreadCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_threadcheck.moc"
