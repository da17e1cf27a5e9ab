// The store of prepared pictures: a kept picture is given back only while
// its photo and its box are the same, and a store that cannot be written
// leaves the photos coming as before.

#include "PhonePhoto.h"
#include "JpegWriter.h"
#include "TestFolder.h"
#include "draw/DrawModel.h"
#include "photo/PhotoLoader.h"
#include "photo/ReadyPhoto.h"
#include "photo/ReadyPhotoStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

PhotoCache::Request BoxOf(QSize deviceBox) {
    PhotoCache::Request request;
    request.box = QSize(209, 193);
    request.deviceBox = deviceBox;
    request.fit = DrawModel::StretchesOverBox;
    return request;
}

// A phone-like photo, larger than the box so that it is stretched, in a
// tone of its own so that two of them never paint alike.
QByteArray PhotoBytes(QColor tone, quint32 seed) {
    return JpegWriter::Encode(PhonePhoto::Make(QSize(1200, 900), tone, seed, PhonePhoto::Middle::Detailed));
}

void Write(const QByteArray& path, const QByteArray& bytes) {
    QFile file(QString::fromLocal8Bit(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The key the store keeps the photo at path under, for request.
ReadyPhotoStore::Key KeyOf(const QByteArray& path, const PhotoCache::Request& request) {
    const FileIdentity identity = *FileIdentity::Of(path);
    return {path, identity, request.box, request.deviceBox, false, ReadyPhotoStore::SampleOf(path, identity).value()};
}

// A photo shown once through a store of its own, its picture kept.
struct KeptPhoto {
    TestFolder folder;
    QTemporaryDir storeDir;
    std::unique_ptr<ReadyPhotoStore> store = std::make_unique<ReadyPhotoStore>(storeDir.path());
    QByteArray path = folder.File("Ann.JPG", PhotoBytes(Qt::red, 1));
    PhotoCache::Request request = BoxOf(QSize(418, 386));
    LoadOutcome fresh = PhotoLoader::LoadPhoto(path, request, nullptr, store.get());
};

int FilesIn(const QString& folder) {
    return int(QDir(folder).entryList({QStringLiteral("*.px")}, QDir::Files).size());
}

// What the process writes on stderr while it lives.
class StderrCapture {
public:
    StderrCapture() : saved(dup(STDERR_FILENO)) {
        fflush(stderr);
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stderr")));
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { Restore(); }

    QByteArrayList Lines() {
        Restore();
        QFile file(dir.filePath(QStringLiteral("stderr")));
        file.open(QIODevice::ReadOnly);
        QByteArrayList lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

private:
    void Restore() {
        if (saved < 0)
            return;
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }

    QTemporaryDir dir;
    int saved;
};

// Files may grow to no more than bytes while it lives: a write past that
// fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Past the limit a write fails with EFBIG instead of ending the process.
        previous = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
    }

private:
    rlimit saved;
    void (*previous)(int);
};

}  // namespace

class ReadyStoreTest : public QObject {
    Q_OBJECT
private slots:
    void givesWhatAFreshDecodeGives_data();
    void givesWhatAFreshDecodeGives();
    void aPictureGivenOutlivesItsFile();
    void aKeptPictureCutShortWhileReadIsAMiss();
    void keepsOnlyStretchedPictures();
    void staysWithinItsBudget();
    void leavesRoomOnItsDisk_data();
    void leavesRoomOnItsDisk();
    void aStoreThatCannotBeWrittenLeavesThePhotosComing_data();
    void aStoreThatCannotBeWrittenLeavesThePhotosComing();
    void preparesThePartyBeforeTheFirstStart();
};

void ReadyStoreTest::givesWhatAFreshDecodeGives_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fromStore");  // the second showing comes from the picture kept at the first
    QTest::addColumn<int>("filesAfter");  // pictures kept after the second showing

    QTest::newRow("unchanged") << "none" << true << 1;
    QTest::newRow("photo changed in place") << "changed" << false << 2;
    QTest::newRow("photo replaced") << "replaced" << false << 2;
    QTest::newRow("another photo renamed over it") << "renamed over" << false << 2;
    QTest::newRow("photo cut short") << "truncated" << false << 2;
    QTest::newRow("box size changed") << "box" << false << 2;
    // The same inode, size and modification time as before: only the
    // change time and the content tell.
    QTest::newRow("photo copied over with cp -p, same size and time") << "copied keeping times" << false << 2;
    // Thrown away and made anew under the same name.
    QTest::newRow("kept picture cut short") << "store file truncated" << false << 1;
    QTest::newRow("kept picture zeroed") << "store file zeroed" << false << 1;
    QTest::newRow("another photo's kept picture renamed over it") << "store file swapped" << false << 1;
    QTest::newRow("kept picture's pixels overwritten") << "store pixels overwritten" << false << 1;
    // None of them may hold the read: a FIFO would wait for a writer.
    QTest::newRow("a FIFO in the kept picture's place") << "store file FIFO" << false << 1;
    QTest::newRow("a socket in the kept picture's place") << "store file socket" << false << 1;
    QTest::newRow("a device in the kept picture's place") << "store file device" << false << 1;
}

// Each row: the photo is shown once (its picture kept), then changed, then
// shown again; what the second showing gives must be, pixel for pixel,
// what a decode of the file as it is now gives.
void ReadyStoreTest::givesWhatAFreshDecodeGives() {
    QFETCH(QString, change);
    QFETCH(bool, fromStore);
    QFETCH(int, filesAfter);
    TestFolder folder;
    QTemporaryDir storeDir;
    const QString storeFolder = storeDir.filePath(QStringLiteral("photo-raffle"));
    ReadyPhotoStore store(storeFolder);
    const QByteArray path = folder.File("Ann.JPG", PhotoBytes(Qt::red, 1));
    const PhotoCache::Request first = BoxOf(QSize(418, 386));
    const LoadOutcome kept = PhotoLoader::LoadPhoto(path, first, nullptr, &store);
    QCOMPARE(kept.kind, LoadOutcome::Kind::Ready);
    QCOMPARE(FilesIn(storeFolder), 1);
    const QString keptFile = QDir(storeFolder).entryInfoList({QStringLiteral("*.px")}).value(0).filePath();
    // A second name for the kept file, so that its inode cannot be taken
    // by a file written anew: whether the name still leads to it tells.
    const QByteArray reference = QFile::encodeName(storeDir.filePath(QStringLiteral("kept")));
    QCOMPARE(link(QFile::encodeName(keptFile).constData(), reference.constData()), 0);

    PhotoCache::Request second = first;
    const QByteArray other = PhotoBytes(Qt::blue, 2);
    if (change == "copied keeping times") {
        // cp -p of a photo of the same size: the other photo padded after
        // its end, which decoders pass over, or cut to the size, which
        // they decode as far as it goes.
        const qsizetype size = PhotoBytes(Qt::red, 1).size();
        const QByteArray sameSize = other.size() < size ? other + QByteArray(size - other.size(), '\0') : other.left(size);
        struct stat before;
        QCOMPARE(stat(path.constData(), &before), 0);
        Write(path, sameSize);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        struct stat after;
        QCOMPARE(stat(path.constData(), &after), 0);
        QVERIFY(after.st_ino == before.st_ino && after.st_size == before.st_size &&
                after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
    } else if (change == "store file swapped") {
        const QByteArray bob = folder.File("Bob.JPG", other);
        QCOMPARE(PhotoLoader::LoadPhoto(bob, first, nullptr, &store).kind, LoadOutcome::Kind::Ready);
        const QString bobsFile = store.FileFor(KeyOf(bob, first));
        QVERIFY(QFileInfo::exists(bobsFile));
        QCOMPARE(rename(QFile::encodeName(bobsFile).constData(), QFile::encodeName(keptFile).constData()), 0);
    } else if (change == "store pixels overwritten") {
        QFile file(keptFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() / 2));
        file.write(QByteArray(4096, '\x55'));
    } else if (change.startsWith("store file ") && change != "store file truncated" && change != "store file zeroed") {
        QVERIFY(QFile::remove(keptFile));
        const QByteArray name = QFile::encodeName(keptFile);
        if (change == "store file FIFO") {
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        } else if (change == "store file socket") {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            close(fd);
        } else {
            // Made by root with mknod, or reached through a link: the same
            // to the store.
            QCOMPARE(symlink("/dev/zero", name.constData()), 0);
        }
    } else if (change == "changed") {
        // The same inode, other bytes, a later time.
        Write(path, other);
    } else if (change == "replaced") {
        folder.Remove("Ann.JPG");
        folder.File("Ann.JPG", other);
    } else if (change == "renamed over") {
        const QByteArray newer = folder.File("Ann.new", other);
        QCOMPARE(rename(newer.constData(), path.constData()), 0);
    } else if (change == "truncated") {
        QCOMPARE(truncate(path.constData(), QFileInfo(QString::fromLocal8Bit(path)).size() / 2), 0);
    } else if (change == "box") {
        second.deviceBox = QSize(627, 579);
    } else if (change == "store file truncated") {
        QVERIFY(QFile(keptFile).resize(QFileInfo(keptFile).size() - 100));
    } else if (change == "store file zeroed") {
        // As a crash can leave a file whose data never reached the disk.
        QFile file(keptFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() - 4096));
        file.write(QByteArray(4096, '\0'));
    }

    const LoadOutcome fresh = PhotoLoader::LoadPhoto(path, second);
    QVERIFY(fresh.photo);
    // A new photo or box must look different, or the row shows nothing.
    if (filesAfter == 2)
        QVERIFY2(fresh.photo->image != kept.photo->image, "the change must show on the screen");
    // On a thread of its own, so that a read that blocks fails the row
    // instead of holding the test.
    auto loaded = std::make_shared<std::promise<LoadOutcome>>();
    std::future<LoadOutcome> coming = loaded->get_future();
    std::thread([loaded, path, second, &store] { loaded->set_value(PhotoLoader::LoadPhoto(path, second, nullptr, &store)); })
        .detach();
    QVERIFY2(coming.wait_for(std::chrono::seconds(20)) == std::future_status::ready, "the store's read blocks");
    const LoadOutcome again = coming.get();
    QVERIFY(again.photo);
    // No tolerance: both come from the same decoder, the store only keeps
    // the pixels it gets.
    QCOMPARE(again.photo->image.format(), fresh.photo->image.format());
    QCOMPARE(again.photo->image.size(), second.deviceBox);
    QVERIFY(again.photo->image == fresh.photo->image);
    QCOMPARE(again.photo->naturalSize, fresh.photo->naturalSize);
    QCOMPARE(again.photo->stretch, fresh.photo->stretch);
    QCOMPARE(again.kind, fresh.kind);
    // Came from the kept file, or made and kept anew.
    QCOMPARE(FilesIn(storeFolder), filesAfter);
    struct stat keptAfter, referenced;
    QCOMPARE(stat(reference.constData(), &referenced), 0);
    const bool sameFile = stat(QFile::encodeName(keptFile).constData(), &keptAfter) == 0 &&
                          keptAfter.st_ino == referenced.st_ino;
    QCOMPARE(sameFile, fromStore || filesAfter == 2);
    QVERIFY(store.On());
}

// Another raffle on the same cache, or a user's clean-up, may cut a kept
// file short while its picture is on display: the picture must not change,
// nor take the program down on its next paint.
void ReadyStoreTest::aPictureGivenOutlivesItsFile() {
    const KeptPhoto ann;
    QCOMPARE(ann.fresh.kind, LoadOutcome::Kind::Ready);
    const LoadOutcome kept = PhotoLoader::LoadPhoto(ann.path, ann.request, nullptr, ann.store.get());
    QVERIFY(kept.photo);
    const QString keptFile = ann.store->FileFor(KeyOf(ann.path, ann.request));
    QVERIFY(QFile(keptFile).resize(0));
    QVERIFY(QFile::remove(keptFile));
    QVERIFY(kept.photo->image == ann.fresh.photo->image);
}

// Another raffle on the same cache, or a cleaner, rewrites and cuts a kept
// file short while it is read: every read gives the picture whole or
// nothing, and never takes the program down.
void ReadyStoreTest::aKeptPictureCutShortWhileReadIsAMiss() {
    const KeptPhoto ann;
    QCOMPARE(ann.fresh.kind, LoadOutcome::Kind::Ready);
    ReadyPhotoStore& store = *ann.store;
    const LoadOutcome& fresh = ann.fresh;
    const ReadyPhotoStore::Key key = KeyOf(ann.path, ann.request);
    const QByteArray name = QFile::encodeName(store.FileFor(key));
    QFile keptFile(QFile::decodeName(name));
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    const QByteArray whole = keptFile.readAll();
    keptFile.close();

    // The cut falls while a read is on its way: the cutter writes the file
    // whole, the reader begins a read, and the cutter counts a while
    // (longer at each cut, so that the cuts fall all along the read) and
    // cuts the file to 64 bytes.
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;  // files written whole
    std::atomic<int> reads = 0;    // reads begun
    std::thread cutter([&] {
        for (int file = 1; !stop; ++file) {
            const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || write(fd, whole.constData(), size_t(whole.size())) != ssize_t(whole.size()))
                break;
            written = file;
            while (!stop && reads < file) {
            }
            for (volatile int count = 0; count < (file % 64) * 2048;)
                count = count + 1;
            (void)ftruncate(fd, 64);
            close(fd);
        }
        written = 1 << 30;  // no more files: the reads run out
    });
    int found = 0, wrong = 0;
    for (int read = 1; read <= 300; ++read) {
        while (written < read) {
        }
        reads = read;
        if (const std::shared_ptr<const ReadyPhoto> photo = store.Find(key)) {
            ++found;
            wrong += photo->image != fresh.photo->image;
        }
    }
    stop = true;
    cutter.join();
    qInfo("%d of 300 reads gave the whole picture, the others a miss", found);
    QCOMPARE(wrong, 0);
}

void ReadyStoreTest::keepsOnlyStretchedPictures() {
    TestFolder folder;
    QTemporaryDir storeDir;
    ReadyPhotoStore store(storeDir.path());
    // Smaller than the box: shown at its natural size, never stretched.
    const QByteArray small = folder.Photo("Small.JPG", PhonePhoto::Make(QSize(100, 80), Qt::green, 3));
    const LoadOutcome outcome = PhotoLoader::LoadPhoto(small, BoxOf(QSize(418, 386)), nullptr, &store);
    QVERIFY(outcome.photo && !outcome.photo->stretch);
    QCOMPARE(FilesIn(storeDir.path()), 0);
}

void ReadyStoreTest::staysWithinItsBudget() {
    TestFolder folder;
    QTemporaryDir storeDir;
    const PhotoCache::Request request = BoxOf(QSize(418, 386));
    const qint64 perPicture = 64 + qint64(418) * 386 * 4 + 8;
    // Room for four; a cleaning is due after every picture.
    ReadyPhotoStore store(storeDir.path(), perPicture * 4 + perPicture / 2);
    for (int i = 0; i < 12; ++i) {
        const QByteArray path = folder.File(QByteArray::number(i) + ".JPG", PhotoBytes(Qt::yellow, quint32(i)));
        QCOMPARE(PhotoLoader::LoadPhoto(path, request, nullptr, &store).kind, LoadOutcome::Kind::Ready);
        QVERIFY2(FilesIn(storeDir.path()) <= 5, qPrintable(QString::number(FilesIn(storeDir.path()))));
    }
    QVERIFY(FilesIn(storeDir.path()) >= 3);
    // The latest is among those kept.
    const QByteArray last = folder.Path() + "11.JPG";
    QVERIFY(store.Has(KeyOf(last, request)));
}

void ReadyStoreTest::leavesRoomOnItsDisk_data() {
    QTest::addColumn<double>("pictures");  // room on the disk, past what the store leaves free
    QTest::addColumn<int>("filesAfter");
    QTest::addColumn<bool>("on");

    // The oldest go to make room for the newest.
    QTest::newRow("room for three and a half pictures") << 3.5 << 3 << true;
    QTest::newRow("room for half a picture") << 0.5 << 0 << false;
}

// A disk that the store's budget would fill: it stops short of the room it
// leaves free, with its own oldest files going first, and turns itself off
// only when that is not enough.
void ReadyStoreTest::leavesRoomOnItsDisk() {
    QFETCH(double, pictures);
    QFETCH(int, filesAfter);
    QFETCH(bool, on);
    TestFolder folder;
    QTemporaryDir storeDir;
    const PhotoCache::Request request = BoxOf(QSize(418, 386));
    const qint64 perPicture = 64 + qint64(418) * 386 * 4 + 8;
    // A disk that has this much room before the store writes.
    const qint64 room = ReadyPhotoStore::kLeftFreeBytes + qint64(pictures * double(perPicture));
    const auto freeSpace = [&](const QString& path) {
        qint64 held = 0;
        for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files | QDir::Hidden))
            held += file.size();
        return room - held;
    };
    StderrCapture stderrLines;
    ReadyPhotoStore store(storeDir.path(), ReadyPhotoStore::kBudgetBytes, freeSpace);
    QByteArray last;
    for (int i = 0; i < 8; ++i) {
        last = folder.File(QByteArray::number(i) + ".JPG", PhotoBytes(Qt::magenta, quint32(i)));
        const LoadOutcome outcome = PhotoLoader::LoadPhoto(last, request, nullptr, &store);
        QCOMPARE(outcome.kind, LoadOutcome::Kind::Ready);
        QVERIFY(outcome.photo->image == PhotoLoader::LoadPhoto(last, request).photo->image);
        QVERIFY2(freeSpace(storeDir.path()) >= ReadyPhotoStore::kLeftFreeBytes, "the store left too little room");
    }
    const QByteArrayList lines = stderrLines.Lines();
    QCOMPARE(FilesIn(storeDir.path()), filesAfter);
    QCOMPARE(store.On(), on);
    QCOMPARE(lines.size(), on ? 0 : 1);
    if (on)
        QVERIFY(store.Has(KeyOf(last, request)));
}

void ReadyStoreTest::aStoreThatCannotBeWrittenLeavesThePhotosComing_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a file in place of the folder") << "file";
    QTest::newRow("the cache folder inside a file") << "under a file";
    QTest::newRow("a read-only folder") << "read-only";
    QTest::newRow("no room left for the file") << "full";
}

void ReadyStoreTest::aStoreThatCannotBeWrittenLeavesThePhotosComing() {
    QFETCH(QString, obstacle);
    QTemporaryDir cache;
    QString storeFolder = cache.filePath(QStringLiteral("photo-raffle"));
    if (obstacle == "file") {
        QFile(storeFolder).open(QIODevice::WriteOnly);
    } else if (obstacle == "under a file") {
        QFile(cache.filePath(QStringLiteral("cache"))).open(QIODevice::WriteOnly);
        storeFolder = cache.filePath(QStringLiteral("cache/photo-raffle"));
    } else if (obstacle == "read-only") {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir().mkpath(storeFolder));
        QVERIFY(QFile::setPermissions(storeFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    TestFolder folder;
    QByteArrayList paths;
    for (int i = 0; i < 4; ++i)
        paths << folder.File(QByteArray::number(i) + ".JPG", PhotoBytes(QColor::fromHsv(i * 90, 200, 200), quint32(i)));

    StderrCapture stderrLines;
    std::optional<FileSizeLimit> full;
    if (obstacle == "full")
        full.emplace(64 * 1024);
    PhotoLoader loader(false, TaskPool::StartThread, storeFolder);
    loader.FitTo(QSize(209, 193), QSize(418, 386), DrawModel::StretchesOverBox);
    loader.Open();
    // Every photo shown twice, as in two cycles of a draw.
    QList<LoadOutcome> delivered;
    for (int round = 0; round < 2; ++round)
        for (const QByteArray& path : paths)
            loader.Load(path, [&](const LoadOutcome& outcome) { delivered << outcome; });
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2 * paths.size(), 20000);
    full.reset();
    const QByteArrayList lines = stderrLines.Lines();

    for (const LoadOutcome& outcome : delivered) {
        QCOMPARE(outcome.kind, LoadOutcome::Kind::Ready);
        const LoadOutcome fresh = PhotoLoader::LoadPhoto(outcome.photo->path, BoxOf(QSize(418, 386)));
        QVERIFY(outcome.photo->image == fresh.photo->image);
    }
    QVERIFY(!loader.Store().On());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("photo-raffle: not keeping prepared photos in " + QFile::encodeName(storeFolder)),
             lines[0].constData());
    QCOMPARE(FilesIn(storeFolder), 0);
    if (obstacle == "full")
        QVERIFY2(QDir(storeFolder).entryList(QDir::Files).isEmpty(), "no part of a file is left behind");
}

// With the window open and no draw, the party's photos are prepared for the
// box; a draw's first showing of each then comes from the store.
void ReadyStoreTest::preparesThePartyBeforeTheFirstStart() {
    TestFolder folder;
    QTemporaryDir cache;
    std::vector<QByteArray> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(folder.File(QByteArray::number(i) + ".JPG", PhotoBytes(Qt::cyan, quint32(i))));
    PhotoLoader loader(false, TaskPool::StartThread, cache.path());
    loader.FitTo(QSize(209, 193), QSize(418, 386), DrawModel::StretchesOverBox);
    loader.PrepareAhead(paths);
    QTRY_COMPARE_WITH_TIMEOUT(FilesIn(cache.path()), int(paths.size()), 20000);
    // The box moved to a larger screen: prepared again, for that one.
    loader.FitTo(QSize(209, 193), QSize(627, 579), DrawModel::StretchesOverBox);
    QTRY_COMPARE_WITH_TIMEOUT(FilesIn(cache.path()), 2 * int(paths.size()), 20000);
    loader.Open();
    QList<LoadOutcome> delivered;
    loader.Load(paths[3], [&](const LoadOutcome& outcome) { delivered << outcome; });
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 20000);
    QCOMPARE(delivered[0].photo->image.size(), QSize(627, 579));
    QVERIFY(delivered[0].photo->image == PhotoLoader::LoadPhoto(paths[3], BoxOf(QSize(627, 579))).photo->image);
}

QTEST_MAIN(ReadyStoreTest)
#include "tst_readystore.moc"
