/*
 * Starts openbox on the current display, with its config and cache under the test's home, and
 * waits until it has taken over as window manager. The destructor terminates it. SetDesktopDpi
 * merges an Xft.dpi resource into the display through xrdb.
 */
#include "Openbox.h"

#include "RaffleProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

bool Openbox::Start() {
    // These are set in this process's environment before the start, so openbox inherits them; they
    // stay set in this process afterwards.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!process.waitForStarted()) {
        failure = QStringLiteral("openbox is not installed");
        return false;
    }
    // A window manager announces itself with a check window on the root.
    QElapsedTimer waiting;
    waiting.start();
    // Polls every 50 ms until xprop shows a window id, written after a '#'. It gives up when
    // openbox exits, reporting openbox's merged output as the failure, or after 10 s.
    while (!RaffleProcess::Run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains(u'#')) {
        if (process.state() != QProcess::Running) {
            failure = QString::fromLocal8Bit(process.readAll());
            return false;
        }
        if (waiting.elapsed() > 10000) {
            failure = QStringLiteral("openbox did not take over the display");
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

Openbox::~Openbox() {
    process.terminate();
    // terminate sends SIGTERM, and waitForFinished blocks for up to its default 30 s.
    process.waitForFinished();
}

void Openbox::SetDesktopDpi(int dpi) {
    // openbox holds the display open, so the setting outlives xrdb's own
    // connection.
    QTemporaryDir dir;
    QFile resources(dir.filePath(QStringLiteral("resources")));
    if (!resources.open(QIODevice::WriteOnly))
        return;
    resources.write("Xft.dpi: " + QByteArray::number(dpi) + '\n');
    resources.close();
    RaffleProcess::Run(QStringLiteral("xrdb"), {"-nocpp", "-merge", resources.fileName()});
}
