#include "WinnerRecord.h"

#include "desktop/FileDescriptor.h"
#include "desktop/FolderListing.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Spreadsheet programs on Chinese desktops read a CSV file without a
// byte-order mark in the local code page, and show UTF-8 names garbled.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

QByteArray ErrorText(int error) {
    return QByteArray(std::strerror(error));
}

// A field as RFC 4180 has it: quoted when it holds a comma, a quote or a
// line break, quotes doubled.
QString CsvField(QString text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Names come from file names that anyone can choose, and the record is
// opened in spreadsheet programs: a field that would start a formula there
// gets a leading apostrophe, the usual defence against CSV injection.
QString TextField(const QString& text) {
    if (!text.isEmpty() && QLatin1String(WinnerRecord::kFormulaStarts).contains(text.front()))
        return CsvField(u'\'' + text);
    return CsvField(text);
}

// The last byte of a file that is not empty, or 0 when it cannot be read.
char LastByte(const QByteArray& path, off_t size) {
    const FileDescriptor file(open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    char last = 0;
    if (file.IsOpen() && pread(file.Get(), &last, 1, size - 1) != 1)
        last = 0;
    return last;
}

// The error of writing all of bytes, or 0.
int WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// Appends line to the file at path, with the header first when the file is
// new or empty; an existing file is never truncated. Returns the reason
// when it fails, empty on success.
QByteArray AppendLine(const QByteArray& path, const QByteArray& line) {
    // Not blocking: a named pipe in the file's place, with no reader, would
    // otherwise hold the draw's thread for good.
    FileDescriptor file(open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!file.IsOpen())
        return ErrorText(errno);
    struct stat st;
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArrayLiteral("not a regular file");
    const bool isNew = st.st_size == 0;
    QByteArray bytes;
    if (isNew)
        bytes = kByteOrderMark + QByteArray(WinnerRecord::kHeader) + "\r\n";
    else if (LastByte(path, st.st_size) != '\n')
        bytes = "\r\n";  // someone's edit left the last line open
    bytes += line;
    // One write, so that a line stays whole even beside another appender.
    int error = WriteAll(file.Get(), bytes);
    if (error == 0 && fdatasync(file.Get()) != 0)
        error = errno;
    if (const int closing = file.Close(); error == 0)
        error = closing;
    if (error != 0)
        return ErrorText(error);
    if (isNew) {
        // Sync the new file's name too. The line itself is on disk by now,
        // so a folder that refuses to be synced is no reason to fail.
        const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
        const FileDescriptor folderFile(open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folderFile.IsOpen())
            fsync(folderFile.Get());
    }
    return {};
}

// Creates path and any missing folder above it, each private to the user.
QByteArray MakeFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        if (mkdir(path.left(slash).constData(), 0700) != 0 && errno != EEXIST)
            return ErrorText(errno);
    }
    return {};
}

}  // namespace

WinnerRecord::WinnerRecord(QByteArray photoFolder) : photoFolder(std::move(photoFolder)) {}

QString WinnerRecord::Timestamp(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray WinnerRecord::FallbackFolder() {
    // XDG_STATE_HOME counts only as an absolute path.
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (!state.startsWith('/'))
        state = QFile::encodeName(QDir::homePath()) + "/.local/state";
    return state + "/photo-raffle/";
}

QByteArray WinnerRecord::FallbackPrefix(const QByteArray& photoFolder) {
    // The photo folder's own name, so that the file says whose evening it was.
    QByteArray folderName = photoFolder;
    while (folderName.endsWith('/'))
        folderName.chop(1);
    folderName = folderName.mid(folderName.lastIndexOf('/') + 1);
    if (!folderName.isEmpty())
        folderName += '-';
    return folderName;
}

QByteArray WinnerRecord::FallbackPath() const {
    return FallbackFolder() + FallbackPrefix(photoFolder) + QDate::currentDate().toString(Qt::ISODate).toUtf8() +
           "-" + kFileName;
}

QByteArray WinnerRecord::Existing(const QByteArray& photoFolder) {
    struct stat st;
    const QByteArray inFolder = photoFolder + kFileName;
    if (stat(inFolder.constData(), &st) == 0)
        return inFolder;
    // <folder>-<yyyy-MM-dd>-winners.csv: the latest date is the last
    // evening. Records set aside carry more after "winners" and do not match.
    const QByteArray prefix = FallbackPrefix(photoFolder);
    const QByteArray suffix = QByteArray("-") + kFileName;
    const QDir state(QFile::decodeName(FallbackFolder()));
    QByteArray newest;
    QDate newestDate;
    for (const QString& entry : state.entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray name = QFile::encodeName(entry);
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        const QByteArray date = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        const QDate day = QDate::fromString(QString::fromLatin1(date), Qt::ISODate);
        if (day.isValid() && (!newestDate.isValid() || day > newestDate)) {
            newestDate = day;
            newest = FallbackFolder() + name;
        }
    }
    return newest;
}

void WinnerRecord::ContinueIn(const QByteArray& path) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!path.isEmpty() && path != photoFolder + kFileName)
        fallbackPath = path;
}

bool WinnerRecord::Append(int drawNumber, const QString& name, const QByteArray& fileName) {
    const QString fields = QString::number(drawNumber) + u',' + TextField(name) + u',' +
                           TextField(FolderListing::DecodeName(fileName)) + QStringLiteral("\r\n");

    const std::lock_guard<std::mutex> lock(mutex);
    // Timed under the lock, so that the lines' order is the order of time.
    const QByteArray line = (Timestamp(QDateTime::currentDateTime()) + u',' + fields).toUtf8();
    if (fallbackPath.isEmpty()) {
        const QByteArray path = photoFolder + kFileName;
        photoFolderError = AppendLine(path, line);
        if (photoFolderError.isEmpty()) {
            lastPath = path;
            return true;
        }
        // Once fallen back, the rest of the evening goes there too: one
        // record, not two halves.
        fallbackPath = FallbackPath();
    }
    QByteArray fallbackError = MakeFolders(fallbackPath);
    if (fallbackError.isEmpty())
        fallbackError = AppendLine(fallbackPath, line);
    if (fallbackError.isEmpty()) {
        lastPath = fallbackPath;
        return true;
    }
    // One line, and no name in it: names may hold line breaks.
    const QByteArray message = "photo-raffle: winner of draw " + QByteArray::number(drawNumber) +
                               " not recorded: " + photoFolder + kFileName + ": " + photoFolderError + "; " +
                               fallbackPath + ": " + fallbackError + "\n";
    std::fputs(message.constData(), stderr);
    return false;
}

QByteArray WinnerRecord::Path() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return lastPath;
}
