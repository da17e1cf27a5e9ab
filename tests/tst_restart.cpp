// The real executable restarted on a folder whose record holds winners:
// the question at start, starting anew, a crash loop, and the record under
// a locked file and a full disk.

#include "RaffleProcess.h"
#include "TestFolder.h"
#include "draw/WinnerRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int kPeople = 30;
constexpr int kCandidateRowsLeft = RaffleProcess::kCandidateRowsLeft;
constexpr int kWinnerRowsLeft = RaffleProcess::kWinnerRowsLeft;
// The lists' left edges, inside their panels' bevels.
constexpr int kCandidateListLeft = 1;
constexpr int kWinnerListLeft = 503 + 1;
constexpr int kEmptyRow = 34;  // below every entry of either list

const QByteArray kRecordStart = "\xEF\xBB\xBF" + QByteArray(WinnerRecord::kHeader) + "\r\n";

QImage Row(const QImage& window, int left, int row) {
    return RaffleProcess::ListRow(window, left, row);
}

// A row less its top and bottom lines, where Chinese glyphs of the rows
// around it (a heading's, a Chinese name's) reach in.
QImage RowBand(const QImage& window, int left, int row) {
    return Row(window, left, row).copy(0, 2, 179, 8);
}

// The names a list whose rows' left edge is at left shows, top down, told
// by each row's picture; "?" for a row that shows no one.
QStringList NamesByRows(const QImage& window, int left, const std::function<QImage(const QImage&, int, int)>& picture,
                        const QHash<QString, QImage>& rows) {
    const QImage empty = picture(window, left, kEmptyRow);
    QStringList names;
    for (int row = 0; row < kEmptyRow && picture(window, left, row) != empty; ++row)
        names << rows.key(picture(window, left, row), QStringLiteral("?"));
    return names;
}

// Whether the lists come to show text in rows rows together; the window
// then in window.
bool ListsShowText(RaffleProcess& raffle, int rows, QImage* window) {
    return RaffleProcess::Until([&] {
        *window = raffle.GrabWindow();
        return RaffleProcess::RowsWithText(*window, kCandidateListLeft) +
                   RaffleProcess::RowsWithText(*window, kWinnerListLeft) ==
               rows;
    });
}

// Started, and killed at a random moment while starting up.
bool KilledWhileStarting(RaffleProcess& raffle, const QString& answer, QRandomGenerator& random) {
    if (!raffle.Launch({answer}))
        return false;
    QTest::qWait(int(random.bounded(400)));
    raffle.Kill();
    raffle.WaitForExit();
    return true;
}

// Presses Start and Stop by turns, Start first. The pauses wait for
// nothing: they are where the kill that follows falls, mid-draw after a
// Start (a draw flips 100 to 400 ms) or just after a Stop.
void PressAtRandomMoments(int presses, QRandomGenerator& random, const std::function<void()>& press) {
    for (int i = 0; i < presses; ++i) {
        press();
        QTest::qWait(i % 2 == 0 ? 100 + int(random.bounded(300)) : int(random.bounded(60)));
    }
}

QByteArray PersonName(int i) {
    return "p" + QByteArray::number(i).rightJustified(2, '0');
}

void WritePeople(const TestFolder& folder) {
    for (int i = 0; i < kPeople; ++i)
        folder.SolidPhoto(PersonName(i) + ".JPG", QSize(60, 60), QColor::fromHsv(i * 12, 220, 220));
}

QByteArray RecordOf(const QList<int>& people) {
    QByteArray record = kRecordStart;
    for (int draw = 1; draw <= people.size(); ++draw) {
        const QByteArray name = PersonName(people[draw - 1]);
        record += "2026-12-13T20:15:0" + QByteArray::number(draw % 10) + "+08:00," + QByteArray::number(draw) + "," +
                  name + "," + name + ".JPG\r\n";
    }
    return record;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records in the folder, by file name, and what each holds.
QMap<QString, QByteArray> Records(const TestFolder& folder) {
    QMap<QString, QByteArray> records;
    const QString path = QString::fromUtf8(folder.Path());
    for (const QString& name : QDir(path).entryList({QStringLiteral("*.csv")}, QDir::Files))
        records.insert(name, Contents(path + name));
    return records;
}

// The folder's files other than the records.
QStringList OtherFiles(const TestFolder& folder) {
    QStringList files = QDir(QString::fromUtf8(folder.Path())).entryList(QDir::Files);
    files.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".csv")); });
    return files;
}

// A record of winners with prizes, as the program writes it: the
// draw-th person of people wins prizes[draw - 1].
QByteArray RecordWithPrizes(const QList<int>& people, const QStringList& prizes) {
    QByteArray record = kRecordStart;
    for (int draw = 1; draw <= people.size(); ++draw) {
        const QByteArray name = PersonName(people[draw - 1]);
        record += "2026-12-13T20:15:0" + QByteArray::number(draw % 10) + "+08:00," + QByteArray::number(draw) + "," +
                  name + "," + name + ".JPG," + prizes[draw - 1].toUtf8() + ",\r\n";
    }
    return record;
}

// The crash loop's plan: nine places, for thirty people.
const QByteArray kPlan = "三等奖,4\r\n二等奖,3\r\n一等奖,2\r\n";
const QHash<QString, int> kPlaces = {{QStringLiteral("三等奖"), 4}, {QStringLiteral("二等奖"), 3}, {QStringLiteral("一等奖"), 2}};
constexpr int kAllPlaces = 9;

// A record as the program writes it, read here on its own rather than by
// the program's reader: after the byte-order mark and the header, one line
// "time,draw,name,file,prize,status,check" per win or void (the prize empty
// without a plan), each ending in CR LF. A line cut short by a kill (no
// end, or not those fields) is passed over, as the program passes it
// over, and counted in cut.
struct PrizeRecord {
    QStringList winners;  // every win, voided or not, in order
    QStringList prizes;   // each win's prize
    QList<int> draws;     // each win's draw
    QSet<QString> voided;
};

PrizeRecord PrizesIn(const QByteArray& record, int* cut) {
    PrizeRecord read;
    if (record.isEmpty())
        return read;
    if (!record.startsWith(kRecordStart)) {
        read.winners << QStringLiteral("(no header)");
        read.prizes << QString();
        return read;
    }
    QByteArrayList lines = record.mid(kRecordStart.size()).split('\n');
    if (!lines.takeLast().isEmpty())
        ++*cut;
    for (const QByteArray& line : lines) {
        const QStringList fields = QString::fromUtf8(line.chopped(line.endsWith('\r') ? 1 : 0)).split(u',');
        if (!line.endsWith('\r') || fields.size() != 7 || !WinnerRecord::IsCheck(fields[6].toLatin1()) ||
            fields[3] != fields[2] + QStringLiteral(".JPG")) {
            ++*cut;
            continue;
        }
        if (fields[5] == QStringLiteral("作废")) {
            read.voided.insert(fields[2]);
        } else {
            read.winners << fields[2];
            read.prizes << fields[4];
            read.draws << fields[1].toInt();
        }
    }
    return read;
}

// The winner list a record gives, as ListOf reads it: winners without a
// prize first, in order, then each prize's winners under a heading, the
// prizes in the order first won; a heading, and a voided winner's row,
// greyed, show no participant ("?").
QStringList WinnerListOf(const PrizeRecord& record) {
    QStringList order{QString()};
    for (const QString& prize : record.prizes)
        if (!order.contains(prize))
            order << prize;
    QStringList rows;
    for (const QString& prize : order) {
        if (!prize.isEmpty())
            rows << QStringLiteral("?");
        for (qsizetype i = 0; i < record.winners.size(); ++i)
            if (record.prizes[i] == prize)
                rows << (record.voided.contains(record.winners[i]) ? QStringLiteral("?") : record.winners[i]);
    }
    return rows;
}


// The photo folder's disk under a fault, for the real executable: the real
// thing where this machine has it (chattr +i on a file system that has
// it; a small tmpfs, which needs mount), else the stand-in preloaded into
// the program, which fails its writes to the folder on cue as the kernel
// does (FaultyDisk.c).
class FolderFault {
public:
    enum class Kind { Lock, FullDisk };

    FolderFault(const TestFolder& folder, Kind kind, bool real)
        : folder(QFileInfo(QFile::decodeName(folder.Path())).canonicalFilePath().toUtf8() + '/'), kind(kind),
          real(real) {}
    ~FolderFault() {
        if (locked)
            SetImmutable(Record(), false);
        if (mounted)
            umount2(folder.chopped(1).constData(), MNT_DETACH);
    }

    // Before anything is written in the folder: the tmpfs goes over it.
    // Why the real thing cannot be had here; empty when it can, and for
    // the stand-in.
    QString Unavailable() {
        if (!real)
            return {};
        if (kind == Kind::FullDisk) {
            // Room for the program (a sanitizer build's is large), its
            // photos and the record's first pages.
            const QByteArray options =
                "size=" + QByteArray::number(QFileInfo(QStringLiteral(RAFFLE_EXE)).size() + (qint64(4) << 20)) +
                ",mode=0755";
            if (mount("tmpfs", folder.chopped(1).constData(), "tmpfs", 0, options.constData()) != 0)
                return QStringLiteral("a small tmpfs cannot be mounted here (it needs root): ") + strerror(errno);
            mounted = true;
            return {};
        }
        const QByteArray probe = folder + "probe";
        QFile(QFile::decodeName(probe)).open(QIODevice::WriteOnly);
        const int error = SetImmutable(probe, true) ? 0 : errno;
        SetImmutable(probe, false);
        QFile::remove(QFile::decodeName(probe));
        if (error != 0)
            return QStringLiteral("chattr +i is not to be had here (it needs root and a file system that has it, "
                                  "such as ext4): ") +
                   strerror(error);
        return {};
    }

    // What the program runs with: the stand-in preloaded, where it stands in.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (real)
            return environment;
        environment.insert("LD_PRELOAD", QStringLiteral(FAULTY_DISK));
        environment.insert("RAFFLE_FAULTY_FOLDER", QString::fromUtf8(folder));
        environment.insert("RAFFLE_FAULTY_CONTROL", control.filePath(QStringLiteral("control")));
        // A sanitizer build wants its runtime first; the stand-in comes first.
        const QString asan = environment.value("ASAN_OPTIONS");
        environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0");
        return environment;
    }

    // winners.csv takes no more writing.
    bool Lock() {
        if (!real)
            return Control("locked");
        locked = SetImmutable(Record(), true);
        return locked;
    }

    // The disk takes bytes more of the record, and nothing more: a line
    // longer than that is cut short there. On the tmpfs, the record is
    // first padded with blank lines, which the program passes over, so
    // that bytes are what is left of its last page, and the rest of the
    // disk is filled.
    bool LeaveFree(qint64 bytes) {
        if (!real)
            return Control("free " + QByteArray::number(bytes));
        struct statvfs disk;
        if (statvfs(folder.constData(), &disk) != 0)
            return false;
        const qint64 page = qint64(disk.f_bsize);
        const QFileInfo record(QFile::decodeName(Record()));
        const qint64 size = record.exists() ? record.size() : 0;
        if (record.exists()) {
            qint64 pad = ((page - bytes % page) % page - size % page + page) % page;
            if (pad == 1)
                pad += page;
            QByteArray blank = pad % 2 ? QByteArray(" \r\n") : QByteArray();
            blank += QByteArray("\r\n").repeated(int((pad - blank.size()) / 2));
            QFile file(QFile::decodeName(Record()));
            if (!file.open(QIODevice::Append) || file.write(blank) != blank.size())
                return false;
        }
        const int filler = open((folder + "filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const QByteArray block(int(page), 'x');
        while (write(filler, block.constData(), size_t(block.size())) > 0) {
        }
        close(filler);
        return statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0;
    }

private:
    QByteArray Record() const { return folder + "winners.csv"; }

    bool Control(const QByteArray& fault) const {
        QFile file(control.filePath(QStringLiteral("control")));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(fault) == fault.size();
    }

    static bool SetImmutable(const QByteArray& path, bool on) {
        const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        const int error = errno;
        if (fd >= 0)
            close(fd);
        errno = error;
        return done;
    }

    const QByteArray folder;
    const Kind kind;
    const bool real;
    QTemporaryDir control;
    bool mounted = false;
    bool locked = false;
};

// Both records of folder as one, read here on their own: the folder's
// lines, then the fallback's, where the lines went once the folder took
// no more.
PrizeRecord BothRecords(const TestFolder& folder, const QString& stateFolder, int* cut) {
    PrizeRecord both = PrizesIn(Contents(folder.Path() + "winners.csv"), cut);
    for (const QString& name : QDir(stateFolder).entryList({QStringLiteral("*-winners.csv")}, QDir::Files)) {
        const PrizeRecord fallback = PrizesIn(Contents(stateFolder + u'/' + name), cut);
        both.winners += fallback.winners;
        both.prizes += fallback.prizes;
        both.draws += fallback.draws;
        both.voided += fallback.voided;
    }
    return both;
}

}  // namespace

class RestartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void crashLoop_data();
    void crashLoop();
    void spreadsheetSaveKeepsEveryWinner_data();
    void spreadsheetSaveKeepsEveryWinner();
    void planChangedSinceTheRecord_data();
    void planChangedSinceTheRecord();
    void recordUnderFaults_data();
    void recordUnderFaults();

private:
    // The names a list shows, top down, read off the window by the rows'
    // pictures; "?" for a row that shows no participant.
    QStringList ListOf(const QImage& window, int left) const;
    // The window's lists once the raffle has shown them: all the people
    // of the folder listed.
    bool Lists(RaffleProcess& raffle, int people, QStringList* candidates, QStringList* winners) const;

    // A row's picture in a list whose left edge is at left.
    using RowPicture = std::function<QImage(const QImage& window, int left, int row)>;
    // Each participant's row in folder, people of them, as the candidate
    // list first shows it.
    static bool RowsOf(const TestFolder& folder, int people, RowPicture picture, QHash<QString, QImage>* rows);

    // Start, then Stop once the box shows a face of this draw; whether a
    // winner is then listed, the live winners' rows one more.
    bool Draw(RaffleProcess& raffle, int* liveWinners) const;
    // Voids the winner in the winner list's row, as the operator does.
    bool Void(RaffleProcess& raffle, int row, int* liveWinners) const;
    // The lists once both show everyone that is not a voided winner, and
    // what both records say they must be.
    void CheckListsAgainstTheRecords(RaffleProcess& raffle, const PrizeRecord& recorded) const;

    // Each participant's row, as the candidate list first shows it.
    QHash<QString, QImage> rowOf;
};

void RestartTest::initTestCase() {
    TestFolder folder;
    WritePeople(folder);
    QVERIFY(RowsOf(folder, kPeople, Row, &rowOf));
}

bool RestartTest::RowsOf(const TestFolder& folder, int people, RowPicture picture, QHash<QString, QImage>* rows) {
    RaffleProcess raffle(folder.Path());
    if (!raffle.Start())
        return false;
    QImage window;
    if (!RaffleProcess::Until([&] {
            return RaffleProcess::RowsWithText(window = raffle.GrabWindow(), kCandidateListLeft) == people;
        }))
        return false;
    const QByteArrayList order = folder.PhotosInDirectoryOrder();
    for (int row = 0; row < order.size(); ++row)
        rows->insert(QString::fromUtf8(order[row]).chopped(4), picture(window, kCandidateRowsLeft, row));
    raffle.Close();
    return raffle.WaitForExit() == 0 && rows->size() == people;
}

QStringList RestartTest::ListOf(const QImage& window, int left) const {
    return NamesByRows(window, left, Row, rowOf);
}

bool RestartTest::Lists(RaffleProcess& raffle, int people, QStringList* candidates, QStringList* winners) const {
    // Painted once everyone shows in one list or the other.
    QImage now;
    if (!RaffleProcess::Until([&] {
            now = raffle.GrabWindow();
            return RaffleProcess::RowsWithText(now, kCandidateListLeft) +
                       RaffleProcess::RowsWithText(now, kWinnerListLeft) ==
                   people;
        }))
        return false;
    *candidates = ListOf(now, kCandidateRowsLeft);
    *winners = ListOf(now, kWinnerRowsLeft);
    return true;
}

void RestartTest::answers_data() {
    QTest::addColumn<QList<int>>("recorded");        // the record's winners at start
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("keys");            // typed into the question; "close" closes it
    QTest::addColumn<QStringList>("expectWinners");   // listed in the window; none when it never opens
    QTest::addColumn<QByteArrayList>("expectRecords");  // afterwards: name, content, name, content, ...

    const QByteArray set = "winners-2026-12-13_20-15-01.csv";
    QTest::newRow("Enter in the question goes on")
        << QList<int>{3, 7} << QStringList() << QStringList{"Return"} << QStringList{"p03", "p07"}
        << QByteArrayList{"winners.csv", RecordOf({3, 7})};
    // Set aside after its first winner's time.
    QTest::newRow("the second button starts anew")
        << QList<int>{3, 7} << QStringList() << QStringList{"Tab", "space"} << QStringList()
        << QByteArrayList{set, RecordOf({3, 7})};
    QTest::newRow("closing the question changes nothing")
        << QList<int>{5} << QStringList() << QStringList{"close"} << QStringList()
        << QByteArrayList{"winners.csv", RecordOf({5})};
    // The name of an older evening's record is taken: a suffix.
    QTest::newRow("--new-raffle starts anew without asking")
        << QList<int>{1, 2} << QStringList{"--new-raffle"} << QStringList() << QStringList()
        << QByteArrayList{set, "an older evening", "winners-2026-12-13_20-15-01-2.csv", RecordOf({1, 2})};
}

void RestartTest::answers() {
    QFETCH(QList<int>, recorded);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expectWinners);
    QFETCH(QByteArrayList, expectRecords);
    TestFolder folder;
    WritePeople(folder);
    folder.File("winners.csv", RecordOf(recorded));
    if (arguments.contains(QStringLiteral("--new-raffle")))
        folder.File("winners-2026-12-13_20-15-01.csv", "an older evening");
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Launch(arguments));
    const QStringList othersBefore = OtherFiles(folder);
    QString question;
    if (!keys.isEmpty()) {
        question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"));
        QVERIFY(!question.isEmpty());
    }
    if (keys == QStringList{"close"}) {
        RaffleProcess::Run(QStringLiteral(RAFFLE_X11), {"close", question});
    } else {
        for (const QString& key : keys)
            raffle.KeyToFocused(question, key);
        // The question and the window carry the same title.
        QVERIFY(raffle.WaitForMainWindow(question));
        QStringList candidates, winners;
        QVERIFY2(Lists(raffle, kPeople, &candidates, &winners), "the lists never showed everyone");
        QCOMPARE(winners, expectWinners);
        QStringList expectCandidates;
        for (int i = 0; i < kPeople; ++i)
            if (!expectWinners.contains(QString::fromUtf8(PersonName(i))))
                expectCandidates << QString::fromUtf8(PersonName(i));
        candidates.sort();
        QCOMPARE(candidates, expectCandidates);
        raffle.Close();
    }
    QCOMPARE(raffle.WaitForExit(), 0);

    QMap<QString, QByteArray> records;
    for (qsizetype i = 0; i + 1 < expectRecords.size(); i += 2)
        records.insert(QString::fromUtf8(expectRecords[i]), expectRecords[i + 1]);
    QCOMPARE(Records(folder), records);
    QCOMPARE(OtherFiles(folder), othersBefore);
}

void RestartTest::crashLoop_data() {
    // A hundred and fifty rounds in three loops of fifty, each on a folder
    // of its own, so that CTest runs them side by side; each loop lasts
    // more than one party.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("prizes");  // a plan in the folder, and voids among the presses
    QTest::newRow("first fifty") << quint32(20261213) << false;
    QTest::newRow("second fifty") << quint32(20261214) << false;
    QTest::newRow("prizes and voids") << quint32(20261215) << true;
}

void RestartTest::crashLoop() {
    // Start, now and then a winner voided, a few draws, SIGKILL at any
    // moment: in start-up, mid-draw, just after a Stop, as soon as a void
    // is answered. After every restart no one has won twice, no prize has
    // more winners than places, and the lists are the record's. When every
    // place is taken, or no one is left, the next start begins a new party.
    QFETCH(quint32, seed);
    QFETCH(bool, prizes);
    constexpr int kRounds = 50;
    TestFolder folder;
    WritePeople(folder);
    if (prizes)
        folder.File("prizes.csv", kPlan);
    QStringList all;
    for (int i = 0; i < kPeople; ++i)
        all << QString::fromUtf8(PersonName(i));
    // Under a heading's Chinese glyphs, rows are told apart by their bands.
    QHash<QString, QImage> rowBandOf;
    QVERIFY(RowsOf(folder, kPeople, RowBand, &rowBandOf));
    QRandomGenerator random(seed);
    int kills = 0, checked = 0, parties = 1, cut = 0, voids = 0, voidsKept = 0;
    qsizetype kept = 0;
    const auto partyEnds = [&](const PrizeRecord& record) {
        kept += record.winners.size() - record.voided.size();
        voidsKept += int(record.voided.size());
    };
    for (int round = 0; round < kRounds; ++round) {
        const PrizeRecord before = PrizesIn(Contents(folder.Path() + "winners.csv"), &cut);
        const int won = int(before.winners.size() - before.voided.size());
        const bool partyOver = (prizes && won == kAllPlaces) || kPeople - before.winners.size() <= 1;
        RaffleProcess raffle(folder.Path());
        const QString answer = partyOver ? QStringLiteral("--new-raffle") : QStringLiteral("--continue");
        if (round % 5 == 4 && !partyOver) {
            QVERIFY(KilledWhileStarting(raffle, answer, random));
            ++kills;
            continue;
        }
        if (partyOver) {
            partyEnds(before);
            ++parties;
        }
        QVERIFY2(raffle.Start({answer}), qPrintable(QStringLiteral("round %1: no window").arg(round)));
        const PrizeRecord recorded = PrizesIn(Contents(folder.Path() + "winners.csv"), &cut);
        // Greyed rows show no text: the voided winners' rows.
        QSet<QString> headings(recorded.prizes.begin(), recorded.prizes.end());
        headings.remove(QString());
        const int textRows = kPeople - int(recorded.voided.size()) + int(headings.size());
        QImage now;
        QVERIFY2(ListsShowText(raffle, textRows, &now),
                 qPrintable(QStringLiteral("round %1: the lists never showed the record").arg(round)));
        const QStringList winners = NamesByRows(now, kWinnerRowsLeft, RowBand, rowBandOf);
        QCOMPARE(winners, WinnerListOf(recorded));
        QHash<QString, int> times, perPrize;
        for (qsizetype i = 0; i < recorded.winners.size(); ++i) {
            QVERIFY2(++times[recorded.winners[i]] == 1, qPrintable(recorded.winners[i] + QStringLiteral(" won twice")));
            if (prizes && !recorded.voided.contains(recorded.winners[i]))
                QVERIFY2(++perPrize[recorded.prizes[i]] <= kPlaces.value(recorded.prizes[i]),
                         qPrintable(recorded.prizes[i] + QStringLiteral(" has too many winners")));
        }
        const QStringList candidates = NamesByRows(now, kCandidateRowsLeft, RowBand, rowBandOf);
        QStringList everyone = candidates + recorded.winners;
        everyone.sort();
        QCOMPARE(everyone, all);
        ++checked;

        // A void of a winner the list shows: clicked, Delete, then 作废.
        QList<int> voidable;
        for (int row = 0; row < winners.size(); ++row)
            if (winners[row] != QStringLiteral("?"))
                voidable << row;
        bool killNow = false;
        if (prizes && !voidable.isEmpty() && random.bounded(3) == 0) {
            const int row = voidable[int(random.bounded(int(voidable.size())))];
            const QPoint at = raffle.Geometry().topLeft() + QPoint(kWinnerRowsLeft + 30, 1 + 18 + 2 + row * 12 + 6);
            RaffleProcess::Run(QStringLiteral("xdotool"),
                               {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
            raffle.KeyToFocused(raffle.Window(), QStringLiteral("Delete"));
            const QString question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"), raffle.Window());
            QVERIFY2(!question.isEmpty(), qPrintable(QStringLiteral("round %1: no question").arg(round)));
            raffle.KeyToFocused(question, QStringLiteral("Tab"));
            raffle.KeyToFocused(question, QStringLiteral("space"));
            ++voids;
            killNow = random.bounded(2) == 0;
        }
        // One to five presses, Start first: the kill comes mid-draw after
        // a Start, or just after a Stop.
        const int presses = killNow ? 0 : 1 + int(random.bounded(5));
        PressAtRandomMoments(presses, random,
                             [&raffle] { raffle.KeyToFocused(raffle.Window(), QStringLiteral("space")); });
        raffle.Kill();
        raffle.WaitForExit();
        ++kills;
    }
    partyEnds(PrizesIn(Contents(folder.Path() + "winners.csv"), &cut));
    qInfo("crash loop: %d rounds, %d kills, %d restarts checked, %d parties, %lld winners kept, %d voids asked, "
          "%d voids recorded, 0 twice, no prize over its places, %d lines cut short",
          kRounds, kills, checked, parties, qlonglong(kept), voids, voidsKept, cut);
    QVERIFY(kept >= 5);
    QVERIFY(parties >= 2);
    if (prizes)
        QVERIFY(voidsKept >= 3);
}

void RestartTest::spreadsheetSaveKeepsEveryWinner_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QByteArray>("encoding");  // the appended lines'
    // 张伟, 吴芳, 卢霞 and "Smith, Jo" in draws 1 to 4, saved by LibreOffice Calc.
    QTest::newRow("saved as GBK") << "saved-as-gbk" << QByteArray("GB18030");
    QTest::newRow("read as Latin-1, saved as UTF-8") << "read-as-latin1-saved-as-utf8" << QByteArray("UTF-8");
}

void RestartTest::spreadsheetSaveKeepsEveryWinner() {
    // Continued twice with two draws each: no one wins twice, no recorded
    // winner is a candidate, and the draws are numbered on.
    QFETCH(QString, saved);
    QFETCH(QByteArray, encoding);
    const QStringList people = {"张伟", "吴芳", "卢霞", "Smith, Jo", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "周杰"};
    const QStringList recorded = people.mid(0, 4);
    TestFolder folder;
    for (int i = 0; i < people.size(); ++i)
        folder.SolidPhoto((people[i] + ".JPG").toUtf8(), QSize(60, 60), QColor::fromHsv(i * 36, 220, 220));

    // Each person's row as the candidate list shows it with no record yet,
    // less where the rows around it reach in.
    QHash<QString, QImage> rowOfPerson;
    QVERIFY(RowsOf(folder, int(people.size()), RowBand, &rowOfPerson));
    const auto listOf = [&rowOfPerson](const QImage& window, int left) {
        return NamesByRows(window, left, RowBand, rowOfPerson);
    };

    QFile fixture(QStringLiteral(RECORDS_DIR) + saved + QStringLiteral(".csv"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = fixture.readAll();
    folder.File("winners.csv", savedBytes);
    QStringList winners = recorded;
    for (int start = 1; start <= 2; ++start) {
        RaffleProcess raffle(folder.Path());
        QVERIFY(raffle.Start({QStringLiteral("--continue")}));
        QStringList candidates;
        QStringList shown;
        // Once everyone shows; read again with this folder's rows.
        QVERIFY(Lists(raffle, int(people.size()), &candidates, &shown));
        const QImage window = raffle.GrabWindow();
        candidates = listOf(window, kCandidateRowsLeft);
        shown = listOf(window, kWinnerRowsLeft);
        qInfo("%s, start %d: %lld candidates, %lld winners", qPrintable(saved), start, qlonglong(candidates.size()),
              qlonglong(shown.size()));
        QCOMPARE(shown, winners);
        QStringList everyone = candidates + shown;
        everyone.sort();
        QStringList all = people;
        all.sort();
        QCOMPARE(everyone, all);  // so no winner is a candidate as well
        // The middle of the photo box: Stop as the next photo comes up.
        const QRect boxMiddle(raffle.Geometry().topLeft() + QPoint(240 + 104 - 10, 128 + 96 - 10), QSize(20, 20));
        for (int draw = 0; draw < 2; ++draw) {
            raffle.Key(QStringLiteral("space"));
            raffle.PressSeeing(boxMiddle);
            QVERIFY(RaffleProcess::Until(
                [&] { return listOf(raffle.GrabWindow(), kWinnerRowsLeft).size() == winners.size() + 1; }));
            winners = listOf(raffle.GrabWindow(), kWinnerRowsLeft);
        }
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(), 0);
    }
    QCOMPARE(QSet<QString>(winners.begin(), winners.end()).size(), winners.size());
    QVERIFY(!winners.contains(QStringLiteral("?")));

    // The record as saved, then a line for each new winner in the file's own
    // encoding and line end, draws 5 to 8.
    const QByteArray record = Contents(folder.Path() + "winners.csv");
    QVERIFY(record.startsWith(savedBytes));
    QStringDecoder decoder(encoding.constData());
    QVERIFY(decoder.isValid());
    const QString appended = decoder(record.mid(savedBytes.size()));
    QVERIFY(!decoder.hasError());
    QStringList lines = appended.split(u'\n');
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u',');
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields[1], QString::number(5 + i));
        QCOMPARE(fields[2], winners[4 + i]);
        QCOMPARE(fields[3], winners[4 + i] + QStringLiteral(".JPG"));
    }
}

void RestartTest::planChangedSinceTheRecord_data() {
    QTest::addColumn<QString>("answer");  // to the box; "no display": none shown
    QTest::addColumn<bool>("goesOn");

    QTest::newRow("Esc closes, nothing changed") << "Escape" << false;
    QTest::newRow("the second button closes") << "Tab space" << false;
    QTest::newRow("Enter goes on with the plan as it stands") << "Return" << true;
    QTest::newRow("without a display, on stderr only") << "no display" << true;
}

// Three third prizes and a second one recorded, then the plan lowered to
// two third prizes: said in a box before the window opens, and on stderr.
void RestartTest::planChangedSinceTheRecord() {
    QFETCH(QString, answer);
    QFETCH(bool, goesOn);
    TestFolder folder;
    WritePeople(folder);
    const QByteArray record = RecordWithPrizes({0, 1, 2, 3}, {"三等奖", "三等奖", "三等奖", "二等奖"});
    folder.File("winners.csv", record);
    folder.File("prizes.csv", "奖项,名额\r\n三等奖,2\r\n二等奖,3\r\n");
    const QByteArray said = "photo-raffle: " + folder.Path() +
                            "winners.csv: 三等奖 has 3 winners in the record for 2 places in prizes.csv: they stay "
                            "winners, and no more are drawn for it\n";

    if (answer == QStringLiteral("no display")) {
        // Nobody to answer: the raffle goes on, and says so on stderr.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(RAFFLE_EXE), {QStringLiteral("--continue"), QFile::decodeName(folder.Path())});
        QByteArray errors;
        QVERIFY(RaffleProcess::Until([&] {
            errors += process.readAllStandardError();
            return errors.contains(said);
        }));
        QCOMPARE(errors.count(said), 1);
        QVERIFY(process.state() == QProcess::Running);
        process.kill();
        process.waitForFinished();
        QCOMPARE(Contents(QFile::decodeName(folder.Path()) + QStringLiteral("winners.csv")), record);
        return;
    }

    RaffleProcess raffle(folder.Path());
    raffle.KeepErrors();
    QVERIFY(raffle.Launch({QStringLiteral("--continue")}));
    const QString box = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"));
    QVERIFY(!box.isEmpty());
    QVERIFY(RaffleProcess::Until([&] { return raffle.Errors().contains(said); }));
    for (const QString& key : answer.split(u' '))
        raffle.KeyToFocused(box, key);
    if (!goesOn) {
        // Ended by itself: no window opened, which would wait to be closed.
        QCOMPARE(raffle.WaitForExit(5000), 0);
    } else {
        QVERIFY(raffle.WaitForMainWindow(box));
        // The winners all listed, under their prizes: told apart by their
        // rows' bands, which a heading's glyphs do not reach.
        QImage window;
        QVERIFY(RaffleProcess::Until([&] {
            return RaffleProcess::RowsWithText(window = raffle.GrabWindow(), kWinnerListLeft) == 6;
        }));
        TestFolder people;
        WritePeople(people);
        QHash<QString, QImage> rowBandOf;
        QVERIFY(RowsOf(people, kPeople, RowBand, &rowBandOf));
        QCOMPARE(NamesByRows(window, kWinnerRowsLeft, RowBand, rowBandOf),
                 QStringList({"?", "p00", "p01", "p02", "?", "p03"}));
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(), 0);
    }
    QCOMPARE(raffle.Errors().count(said), 1);
    QCOMPARE(Contents(QFile::decodeName(folder.Path()) + QStringLiteral("winners.csv")), record);
    QCOMPARE(Records(folder).size(), 2);  // and the plan
}

bool RestartTest::Draw(RaffleProcess& raffle, int* liveWinners) const {
    const QPoint middle(240 + 104, 128 + 96);
    const QRgb before = raffle.GrabWindow().pixel(middle);
    raffle.Key(QStringLiteral("space"));
    if (!RaffleProcess::Watch(raffle.Geometry().topLeft() + middle, [&](QRgb now) { return now == before; }))
        return false;
    raffle.Key(QStringLiteral("space"));
    const int listed = *liveWinners + 1;
    if (!RaffleProcess::Until(
            [&] { return RaffleProcess::RowsWithText(raffle.GrabWindow(), kWinnerListLeft) == listed; }))
        return false;
    *liveWinners = listed;
    return true;
}

bool RestartTest::Void(RaffleProcess& raffle, int row, int* liveWinners) const {
    const QPoint at = raffle.Geometry().topLeft() + QPoint(kWinnerRowsLeft + 30, 1 + 18 + 2 + row * 12 + 6);
    RaffleProcess::Run(QStringLiteral("xdotool"),
                       {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    raffle.KeyToFocused(raffle.Window(), QStringLiteral("Delete"));
    const QString question = raffle.WaitForWindow(QStringLiteral("^墨枢照片自动抽奖$"), raffle.Window());
    if (question.isEmpty())
        return false;
    raffle.KeyToFocused(question, QStringLiteral("Tab"));
    raffle.KeyToFocused(question, QStringLiteral("space"));
    const int listed = *liveWinners - 1;
    if (!RaffleProcess::Until(
            [&] { return RaffleProcess::RowsWithText(raffle.GrabWindow(), kWinnerListLeft) == listed; }))
        return false;
    *liveWinners = listed;
    return true;
}

void RestartTest::CheckListsAgainstTheRecords(RaffleProcess& raffle, const PrizeRecord& recorded) const {
    // A voided winner's row is greyed: no text, no participant ("?").
    QStringList winners;
    for (const QString& name : recorded.winners)
        winners << (recorded.voided.contains(name) ? QStringLiteral("?") : name);
    QImage now;
    QVERIFY2(ListsShowText(raffle, kPeople - int(recorded.voided.size()), &now), "the lists never showed the records");
    QCOMPARE(ListOf(now, kWinnerRowsLeft), winners);
    QStringList everyone = ListOf(now, kCandidateRowsLeft) + recorded.winners;
    everyone.sort();
    QStringList all;
    for (int i = 0; i < kPeople; ++i)
        all << QString::fromUtf8(PersonName(i));
    QCOMPARE(everyone, all);  // so no recorded winner is a candidate
}

void RestartTest::recordUnderFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("real");  // the real thing, or the stand-in
    for (const bool real : {true, false}) {
        const char* how = real ? "" : ", stand-in";
        QTest::newRow(qPrintable(QStringLiteral("locked mid-party%1").arg(how))) << "locked mid-party" << real;
        QTest::newRow(qPrintable(QStringLiteral("full disk from the start%1").arg(how))) << "full from the start" << real;
        QTest::newRow(qPrintable(QStringLiteral("full disk in the middle of a line%1").arg(how))) << "full mid-line" << real;
        QTest::newRow(qPrintable(QStringLiteral("full disk in the middle of a void%1").arg(how))) << "full mid-void" << real;
    }
}

// The photo folder's record fails in the middle of a party: the winners
// go on in the fallback. After a kill and a restart no one has won twice,
// no draw is numbered again, and the lists are both records together; a
// draw after the restart is numbered on and goes to the fallback.
void RestartTest::recordUnderFaults() {
    QFETCH(QString, fault);
    QFETCH(bool, real);
    TestFolder folder;
    FolderFault disk(folder, fault.startsWith(QStringLiteral("locked")) ? FolderFault::Kind::Lock
                                                                      : FolderFault::Kind::FullDisk,
                     real);
    if (const QString unavailable = disk.Unavailable(); !unavailable.isEmpty())
        QSKIP(qPrintable(unavailable + QStringLiteral("; the stand-in's row runs instead")));
    WritePeople(folder);
    QTemporaryDir state;
    const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const auto restoreState = qScopeGuard([&] { qputenv("XDG_STATE_HOME", stateBefore); });
    const QString stateFolder = state.filePath(QStringLiteral("photo-raffle"));
    const QByteArray inFolder = folder.Path() + "winners.csv";

    int live = 0;
    {
        RaffleProcess raffle(folder.Path());
        raffle.SetEnvironment(disk.Environment());
        QVERIFY(raffle.Start());
        // Once the program is in the folder, before its first line.
        if (fault == "full from the start")
            QVERIFY(disk.LeaveFree(0));
        QVERIFY(Draw(raffle, &live));
        if (fault == "locked mid-party") {
            QVERIFY(disk.Lock());
        } else if (fault == "full mid-line") {
            QVERIFY(disk.LeaveFree(20));  // inside the next line's time
        } else if (fault == "full mid-void") {
            QVERIFY(Draw(raffle, &live));
            // The void of the second winner is cut where its status begins.
            int cut = 0;
            const PrizeRecord before = PrizesIn(Contents(inFolder), &cut);
            QCOMPARE(before.winners.size(), 2);
            const QByteArray name = before.winners[1].toUtf8();
            const QByteArray voidLine = WinnerRecord::Timestamp(QDateTime::currentDateTime()).toUtf8() + ",2," + name +
                                        "," + name + ".JPG,,";
            QVERIFY(disk.LeaveFree(voidLine.size()));
            QVERIFY(Void(raffle, 1, &live));
        }
        QVERIFY(Draw(raffle, &live));
        // The window says where the record went: red under the button.
        const QImage notice = raffle.GrabWindow().copy(189, 374, 310, 14);
        bool red = false;
        for (int y = 0; y < notice.height() && !red; ++y)
            for (int x = 0; x < notice.width() && !red; ++x)
                red = qRed(notice.pixel(x, y)) > 200 && qGreen(notice.pixel(x, y)) < 80;
        QVERIFY2(red, "no notice of the record's new place");
        raffle.Kill();
        raffle.WaitForExit();
    }

    // The fault as it was meant: the folder's record as the fault left it.
    const QByteArray left = Contents(inFolder);
    if (fault == "full from the start")
        QCOMPARE(left.size(), 0);
    else if (fault == "full mid-line" || fault == "full mid-void")
        QVERIFY2(!left.endsWith("\r\n") && (fault != "full mid-void" || left.endsWith(",,")), left.right(80).constData());
    QVERIFY2(QDir(stateFolder).entryList({QStringLiteral("*-winners.csv")}, QDir::Files).size() == 1,
             "no fallback record");

    int cut = 0;
    const PrizeRecord before = BothRecords(folder, stateFolder, &cut);
    RaffleProcess raffle(folder.Path());
    raffle.SetEnvironment(disk.Environment());
    QVERIFY(raffle.Start({QStringLiteral("--continue")}));
    CheckListsAgainstTheRecords(raffle, before);
    if (QTest::currentTestFailed())
        return;
    live = int(before.winners.size() - before.voided.size());
    QVERIFY(Draw(raffle, &live));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);

    const PrizeRecord after = BothRecords(folder, stateFolder, &cut);
    QCOMPARE(after.winners.size(), before.winners.size() + 1);
    QCOMPARE(after.winners.mid(0, before.winners.size()), before.winners);
    QHash<QString, int> times;
    for (const QString& name : after.winners)
        QVERIFY2(++times[name] == 1, qPrintable(name + QStringLiteral(" won twice")));
    for (qsizetype i = 1; i < after.draws.size(); ++i)
        QVERIFY2(after.draws[i] > after.draws[i - 1], qPrintable(QStringLiteral("draw %1 numbered again").arg(after.draws[i])));
    QCOMPARE(after.draws.last(), before.draws.last() + 1);
    qInfo("%s: %lld wins recorded, %lld voided, draws %s", qPrintable(fault), qlonglong(after.winners.size()),
          qlonglong(after.voided.size()),
          qPrintable([&] { QStringList d; for (int n : after.draws) d << QString::number(n); return d.join(u' '); }()));
}

QTEST_GUILESS_MAIN(RestartTest)
#include "tst_restart.moc"
