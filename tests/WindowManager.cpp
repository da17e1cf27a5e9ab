#include "WindowManager.h"

#include "RaffleProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

WindowManager::WindowManager(const QString& program) : program(program) {}

bool WindowManager::Start() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    // fluxbox keeps its settings in ~/.fluxbox.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, program == QLatin1String("openbox") ? QStringList{QStringLiteral("--sm-disable")} : QStringList{});
    if (!process.waitForStarted()) {
        failure = program + QStringLiteral(" is not installed");
        return false;
    }
    // A window manager announces itself with a check window on the root.
    QElapsedTimer waiting;
    waiting.start();
    while (!RaffleProcess::Run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains(u'#')) {
        if (process.state() != QProcess::Running) {
            failure = QString::fromLocal8Bit(process.readAll());
            return false;
        }
        if (waiting.elapsed() > 10000) {
            failure = program + QStringLiteral(" did not take over the display");
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

WindowManager::~WindowManager() {
    process.terminate();
    process.waitForFinished();
    // What it announced stays on the root window, and Qt, starting later,
    // would take it for a window manager still there.
    for (const char* property : {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"})
        RaffleProcess::Run(QStringLiteral("xprop"), {"-root", "-remove", property});
}

void WindowManager::SetDesktopDpi(int dpi) {
    // The window manager holds the display open, so the setting outlives xrdb's own
    // connection.
    QTemporaryDir dir;
    QFile resources(dir.filePath(QStringLiteral("resources")));
    if (!resources.open(QIODevice::WriteOnly))
        return;
    resources.write("Xft.dpi: " + QByteArray::number(dpi) + '\n');
    resources.close();
    RaffleProcess::Run(QStringLiteral("xrdb"), {"-nocpp", "-merge", resources.fileName()});
}
