#include "NullSoundServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

NullSoundServer::NullSoundServer() {
    Launch();
}

NullSoundServer::~NullSoundServer() {
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    const QDeadlineTimer deadline(5000);
    while (waitpid(server, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            Kill();
            return;
        }
        QThread::msleep(20);
    }
}

QByteArray NullSoundServer::Socket() const {
    return QFile::encodeName(dir.filePath(QStringLiteral("native")));
}

QByteArray NullSoundServer::Address() const {
    return "unix:" + Socket();
}

QProcessEnvironment NullSoundServer::Environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(Address()));
    return base;
}

bool NullSoundServer::Running() const {
    if (server <= 0 || kill(server, 0) != 0)
        return false;
    const QByteArray path = Socket();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool taken = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return taken;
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
    std::vector<QByteArray> variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // -n: none of the machine's own configuration, no device; only the
    // modules named here. The sink never rewinds what it has played, as
    // PipeWire's never do: its monitor then records each moment once, and
    // the recording's length keeps time. setpriv ends it with whoever
    // started it, however that ends.
    const QByteArray protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + Socket();
    // The sink before the socket: a program that reaches the server finds
    // the sink there.
    const char* arguments[] = {"setpriv", "--pdeathsig", "KILL", "--", "pulseaudio", "-n", "--daemonize=no",
                               "--exit-idle-time=-1", "--use-pid-file=no", "--log-level=error",
                               "-L", "module-null-sink sink_name=raffle rate=48000 channels=2 norewinds=1",
                               "-L", protocol.constData(), nullptr};
    if (posix_spawnp(&server, "setpriv", nullptr, nullptr, const_cast<char**>(arguments), envp.data()) != 0) {
        server = -1;
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (waitpid(server, nullptr, WNOHANG) != 0) {
            server = -1;
            return false;
        }
        if (Running())
            return true;
        QThread::msleep(50);
    }
    return false;
}

void NullSoundServer::Kill() {
    if (server <= 0)
        return;
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    server = -1;
}

bool NullSoundServer::Restart() {
    Kill();
    QFile::remove(QFile::decodeName(Socket()));
    return Launch();
}
