#include "NullSoundServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

NullSoundServer::NullSoundServer() {
    Launch();
}

NullSoundServer::~NullSoundServer() {
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
}

QByteArray NullSoundServer::Address() const {
    return "unix:" + QFile::encodeName(dir.filePath(QStringLiteral("native")));
}

QProcessEnvironment NullSoundServer::Environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(Address()));
    return base;
}

bool NullSoundServer::Running() const {
    if (server.state() != QProcess::Running)
        return false;
    QProcess info;
    info.setProcessEnvironment(Environment());
    info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
}

bool NullSoundServer::Launch() {
    if (!dir.isValid())
        return false;
    // Its state, cookie and runtime files in its own folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    environment.remove(QStringLiteral("DISPLAY"));
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    // It ends with whoever started it, however that ends.
    server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // -n: none of the machine's own configuration, no device; only the
    // modules named here. The sink never rewinds what it has played, as
    // PipeWire's never do: its monitor then records each moment once, and
    // the recording's length keeps time.
    server.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                  QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
                  QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                      dir.filePath(QStringLiteral("native")),
                  QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=raffle rate=48000 channels=2 norewinds=1")});
    if (!server.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        if (Running())
            return true;
        QThread::msleep(50);
    }
    return false;
}

void NullSoundServer::Kill() {
    server.kill();
    server.waitForFinished(5000);
}

bool NullSoundServer::Restart() {
    Kill();
    QFile::remove(dir.filePath(QStringLiteral("native")));
    return Launch();
}
