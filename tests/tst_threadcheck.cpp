// The thread checks: the draw's model used off its own thread ends the
// program, saying which object and which threads. A test of its own, run
// in a child process, and not under ThreadSanitizer, whose runtime cannot
// start a child from a process with threads.

#include "TestFolder.h"
#include "draw/DrawModel.h"
#include "photo/PhotoLoader.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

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

class ThreadCheckTest : public QObject {
    Q_OBJECT

private slots:
    void modelUsedOffItsThreadEndsTheProgram();
};

void ThreadCheckTest::modelUsedOffItsThreadEndsTheProgram() {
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
    ThreadCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_threadcheck.moc"
