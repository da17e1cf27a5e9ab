#include "WinnerRecord.h"

#include "RecordReader.h"
#include "SpreadsheetCsv.h"
#include "base/FileDescriptor.h"
#include "base/Gb18030.h"
#include "desktop/FolderListing.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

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

// A line end as the program writes it; LF or a lone CR where a spreadsheet
// program saved the file so.
constexpr char kCrLf[] = "\r\n";

// How the lines of an existing record are written, so that an appended
// line reads as the file's own: a spreadsheet program saves the whole file
// in one encoding, and reads it back in one.
struct LineStyle {
    bool gb18030 = false;  // GBK as a spreadsheet program saved it, else UTF-8
    QByteArray lineEnd = kCrLf;
    bool lastLineOpen = false;  // someone's edit left the last line without its end
};

QByteArray ReadAt(int fd, off_t offset, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    const ssize_t n = pread(fd, bytes.data(), size_t(size), offset);
    bytes.truncate(qMax<ssize_t>(n, 0));
    return bytes;
}

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);  // decodes only when made a string
    return !utf8.hasError();
}

// The style of the record open at fd, size bytes long. Its encoding is
// that of its first line that is not plain ASCII (the header, unless
// someone removed it). Only the head and the tail are read, however long
// the evening's record.
LineStyle StyleOf(int fd, off_t size) {
    constexpr qsizetype kHead = 64 * 1024;
    constexpr qsizetype kTail = 4 * 1024;
    LineStyle style;
    const QByteArray head = ReadAt(fd, 0, qsizetype(qMin<off_t>(size, kHead)));
    if (!head.startsWith(SpreadsheetCsv::kByteOrderMark)) {
        for (qsizetype start = 0; start < head.size();) {
            qsizetype end = start;
            while (end < head.size() && head[end] != '\n' && head[end] != '\r')
                ++end;
            QByteArray line = head.mid(start, end - start);
            if (!SpreadsheetCsv::IsAscii(line)) {
                // A line the head's end cuts may end in part of a character.
                if (end == head.size())
                    line.chop(3);
                style.gb18030 = !IsValidUtf8(line);
                break;
            }
            start = end + 1;
        }
    }
    const off_t tailStart = qMax<off_t>(0, size - kTail);
    const QByteArray tail = ReadAt(fd, tailStart, qsizetype(size - tailStart));
    style.lastLineOpen = !tail.endsWith('\n') && !tail.endsWith('\r');
    const qsizetype lastEnd = qMax(tail.lastIndexOf('\n'), tail.lastIndexOf('\r'));
    if (lastEnd >= 0 && tail[lastEnd] == '\r')
        style.lineEnd = "\r";
    else if (lastEnd >= 0 && (lastEnd == 0 || tail[lastEnd - 1] != '\r'))
        style.lineEnd = "\n";
    return style;
}

// line in the style's encoding. GB18030 writes the same bytes as GBK for
// every name GBK holds, and holds every other name as well. A name that
// is no valid Unicode goes in UTF-8, which the reader takes line by line.
QByteArray Encoded(const QString& line, const LineStyle& style) {
    if (style.gb18030)
        if (const std::optional<QByteArray> bytes = Gb18030::Encode(line))
            return *bytes;
    return line.toUtf8();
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

// Holds the record's lock while the file's style is read and the line
// written, so that another raffle appending to the same file (two started
// on one folder) is never caught in the middle of its line: the file's end
// would look like a line left open, and get a line end of its own. Waits
// for the lock a second at most, then writes all the same: a lock held
// for longer is not another raffle's append, and the line must go out.
void LockForAppending(int fd) {
    for (int tries = 0; tries < 100; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Appends line, less its line end, to the file at path, with the header
// first when the file is new or empty; an existing file is never
// truncated, and keeps its encoding and line ends. Returns the reason when
// it fails, empty on success.
QByteArray AppendLine(const QByteArray& path, const QString& line) {
    // Not blocking: a named pipe in the file's place, with no reader, would
    // otherwise hold the record's thread for good.
    FileDescriptor file(open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!file.IsOpen())
        return ErrorText(errno);
    struct stat st;
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArrayLiteral("not a regular file");
    LockForAppending(file.Get());
    if (fstat(file.Get(), &st) != 0)  // as it is now that no one else writes
        return ErrorText(errno);
    const bool isNew = st.st_size == 0;
    QByteArray bytes;
    if (isNew) {
        // Spreadsheet programs on Chinese desktops read a CSV file without a
        // byte-order mark in the local code page, and show UTF-8 names garbled.
        bytes = SpreadsheetCsv::kByteOrderMark + QByteArray(WinnerRecord::kHeader) + kCrLf + line.toUtf8() + kCrLf;
    } else {
        const LineStyle style = StyleOf(file.Get(), st.st_size);
        if (style.lastLineOpen)
            bytes = style.lineEnd;
        bytes += Encoded(line, style) + style.lineEnd;
    }
    // One write, so that a line stays whole even beside an appender that
    // takes no lock.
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

// The photo folder's own name, so that the file says whose evening it was.
QByteArray WinnerRecord::FolderName(const QByteArray& photoFolder) {
    QByteArray folderName = photoFolder;
    while (folderName.endsWith('/'))
        folderName.chop(1);
    return folderName.mid(folderName.lastIndexOf('/') + 1);
}

// The name alone is not the folder: every party's folder may be called
// "photos". A short code of the folder's whole path tells them apart, so
// that a restart never takes another folder's winners for its own.
QByteArray WinnerRecord::FallbackPrefix(const QByteArray& photoFolder) {
    char resolved[PATH_MAX];
    const QByteArray path = realpath(photoFolder.constData(), resolved) ? QByteArray(resolved) : photoFolder;
    const QByteArray code = QCryptographicHash::hash(path, QCryptographicHash::Sha1).left(4).toHex();
    const QByteArray name = FolderName(photoFolder);
    return (name.isEmpty() ? name : name + '-') + code + '-';
}

QByteArray WinnerRecord::FallbackPath(const QByteArray& photoFolder, QDate day) {
    return FallbackFolder() + FallbackPrefix(photoFolder) + day.toString(Qt::ISODate).toUtf8() + "-" + kFileName;
}

std::vector<QByteArray> WinnerRecord::Existing(const QByteArray& photoFolder) {
    std::vector<QByteArray> records;
    struct stat st;
    const QByteArray inFolder = photoFolder + kFileName;
    const bool folderHasOne = stat(inFolder.constData(), &st) == 0;
    if (folderHasOne)
        records.push_back(inFolder);
    // <folder>-<code>-<yyyy-MM-dd>-winners.csv: the latest date is the last
    // evening. Records set aside carry more after "winners" and do not match.
    // Fallbacks written before the code, <folder>-<yyyy-MM-dd>-winners.csv,
    // are read as they always were: only where the folder has no record.
    const QByteArray prefix = FallbackPrefix(photoFolder);
    QByteArray namePrefix = FolderName(photoFolder);
    if (!namePrefix.isEmpty())
        namePrefix += '-';
    const QByteArray suffix = QByteArray("-") + kFileName;
    const QDir state(QFile::decodeName(FallbackFolder()));
    QByteArray newest;
    QDate newestDate;
    for (const QString& entry : state.entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray name = QFile::encodeName(entry);
        const qsizetype start = name.startsWith(prefix)                     ? prefix.size()
                                : !folderHasOne && name.startsWith(namePrefix) ? namePrefix.size()
                                                                               : -1;
        if (start < 0 || !name.endsWith(suffix))
            continue;
        const QByteArray date = name.mid(start, name.size() - start - suffix.size());
        const QDate day = QDate::fromString(QString::fromLatin1(date), Qt::ISODate);
        if (day.isValid() && (!newestDate.isValid() || day > newestDate)) {
            newestDate = day;
            newest = FallbackFolder() + name;
        }
    }
    if (!newest.isEmpty())
        records.push_back(newest);
    return records;
}

bool WinnerRecord::IsFallback(const QByteArray& path) {
    return path.startsWith(FallbackFolder());
}

QByteArray WinnerRecord::GoesOnIn(const QByteArray& photoFolder, const std::vector<RecordedWinner>& recorded) {
    for (const RecordedWinner& line : recorded)
        if (IsFallback(line.recordPath))
            return line.recordPath;
    return photoFolder + kFileName;
}

QString WinnerRecord::CheckOf(const QStringList& fields) {
    const QByteArray hash = QCryptographicHash::hash(fields.join(u'\x1f').toUtf8(), QCryptographicHash::Sha1);
    return u'#' + QString::fromLatin1(hash.left(4).toHex());
}

bool WinnerRecord::IsCheck(const QByteArray& field) {
    if (field.size() != 9 || field[0] != '#')
        return false;
    return std::all_of(field.begin() + 1, field.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

void WinnerRecord::ContinueIn(const QByteArray& path) {
    if (!path.isEmpty() && path != photoFolder + kFileName)
        fallbackPath = path;
}

Result<WinnerRecord::Written> WinnerRecord::Append(int drawNumber, const QString& name, const QByteArray& fileName,
                                                   const QString& prize, const QString& status) {
    QStringList fields = {QString::number(drawNumber), name, FolderListing::DecodeName(fileName), prize, status};
    // Two files whose names differ in bytes that are no UTF-8 may read as
    // the same text: the record keeps the bytes too.
    if (!IsValidUtf8(fileName))
        fields << QString::fromLatin1(fileName.toPercentEncoding());
    QString line = Timestamp(QDateTime::currentDateTime());
    for (const QString& field : fields)
        line += u',' + TextField(field);
    line += u',' + CheckOf(fields);
    if (fallbackPath.isEmpty()) {
        const QByteArray path = photoFolder + kFileName;
        photoFolderError = AppendLine(path, line);
        if (photoFolderError.isEmpty()) {
            lastPath = path;
            return Written{path, {}};
        }
        // Once fallen back, the rest of the evening goes there too: one
        // record, not two halves.
        fallbackPath = FallbackPath(photoFolder, QDate::currentDate());
    }
    QByteArray fallbackError = MakeFolders(fallbackPath);
    if (fallbackError.isEmpty())
        fallbackError = AppendLine(fallbackPath, line);
    if (fallbackError.isEmpty()) {
        lastPath = fallbackPath;
        return Written{fallbackPath, photoFolderError};
    }
    return Failure{QFile::decodeName(photoFolder + kFileName + ": " + photoFolderError + "; " + fallbackPath + ": " +
                                     fallbackError)};
}

QByteArray WinnerRecord::Path() const {
    return lastPath;
}
