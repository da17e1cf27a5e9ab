// The real executable under a virtual X display, used as an operator does.

#include "RaffleProcess.h"
#include "TestFolder.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"
#include "photo/FileIdentity.h"
#include "photo/ReadyPhotoStore.h"

#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "PhonePhoto.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void windowOpensWithTheParticipantsAndClosesCleanly();
    void winnerIsThePhotoOnDisplayAndKept_data();
    void winnerIsThePhotoOnDisplayAndKept();
    void closingDuringADrawExitsWithZero();
    void hostileFolder();
    void phonePhotosTheFaceOnScreenWins();
    void brokenPhotoIsReportedOnceAndNeverLocksTheRaffle();
    void fifosInTheStoreNeverHoldTheRaffle();
    void keptPicturesCutShortWhileFlipping();
    void entriesWithNoPhotoAreSaidOnceAndEveryDrawHasItsWinner();
    void aPhotoTooLargeToShowWinsByItsName();
};

namespace {

// Where things are in the window's client area.
constexpr QPoint kPhotoCentre(240 + 104, 128 + 96);
constexpr int kCandidateRowsLeft = RaffleProcess::kCandidateRowsLeft;
constexpr int kWinnerRowsLeft = RaffleProcess::kWinnerRowsLeft;

const QColor kColours[] = {QColor(230, 20, 20),  QColor(20, 200, 20),  QColor(20, 20, 230),  QColor(230, 230, 20),
                           QColor(20, 220, 220), QColor(220, 20, 220), QColor(240, 140, 0), QColor(120, 60, 20)};
constexpr int kPeople = int(std::size(kColours));

QImage Row(const QImage& window, int left, int row) {
    return RaffleProcess::ListRow(window, left, row);
}

// The colour most of an area shows.
QRgb CommonColour(const QImage& area) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y) & 0xf0f0f0];  // JPEG grain aside
    QRgb common = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(common))
            common = it.key();
    return common | 0x080808;
}

// The participant whose photo shows this colour, or -1.
int PersonOfColour(QRgb shown) {
    for (int i = 0; i < kPeople; ++i) {
        const QRgb c = kColours[i].rgb();
        if (qAbs(qRed(shown) - qRed(c)) <= 12 && qAbs(qGreen(shown) - qGreen(c)) <= 12 &&
            qAbs(qBlue(shown) - qBlue(c)) <= 12)
            return i;
    }
    return -1;
}

// The window once its candidate list shows count rows, within 20 s.
QImage WhenListed(RaffleProcess& raffle, int count) {
    QImage window;
    RaffleProcess::Until([&] { return RaffleProcess::RowsWithText(window = raffle.GrabWindow(), 1) == count; });
    return window;
}

// A photo of one colour for each participant: person0.JPG, person1.JPG, ...
void WritePeople(const TestFolder& folder) {
    for (int i = 0; i < kPeople; ++i)
        folder.SolidPhoto("person" + QByteArray::number(i) + ".JPG", QSize(100, 80), kColours[i]);
}

// The participants as the raffle first shows them: the number in each
// photo's name ("person3.JPG") in the order of the candidate list, and
// each one's row image, which tells a row in the winner list apart.
struct Roster {
    QList<int> people;
    QList<QImage> rows;

    // Read once the candidate list shows everyone.
    Roster(const TestFolder& folder, RaffleProcess& raffle) {
        for (const QByteArray& name : folder.PhotosInDirectoryOrder())
            people << name.mid(6, name.size() - 10).toInt();
        const QImage start = WhenListed(raffle, int(people.size()));
        for (int row = 0; row < people.size(); ++row)
            rows << Row(start, kCandidateRowsLeft, row);
    }

    // Waits for a winner in the winner list's row; the participant, or -1
    // when none came or it was never a candidate. after: the window then.
    int WaitForWinner(RaffleProcess& raffle, int row, QImage* after = nullptr) const {
        QImage now;
        QElapsedTimer waited;
        waited.start();
        do
            now = raffle.GrabWindow();
        while (Row(now, kWinnerRowsLeft, row) == Row(now, kWinnerRowsLeft, 30) && waited.elapsed() < 5000);
        if (after)
            *after = now;
        const qsizetype candidate = rows.indexOf(Row(now, kWinnerRowsLeft, row));
        return candidate < 0 ? -1 : people[candidate];
    }
};

// The program's prepared pictures go to a folder of the test's own while it
// lives: the real executable takes XDG_CACHE_HOME from the test.
class CacheOfItsOwn {
public:
    CacheOfItsOwn() : before(qgetenv("XDG_CACHE_HOME")) { qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path())); }
    ~CacheOfItsOwn() { qputenv("XDG_CACHE_HOME", before); }
    QString Store() const { return dir.filePath(QStringLiteral("photo-raffle")); }

private:
    QTemporaryDir dir;
    QByteArray before;
};

// Starts a draw and stops it once the box shows something else than
// before: whether a winner then joins the winner list, winners more rows
// of it showing text. Error boxes on the way are closed and counted.
bool DrawAWinner(RaffleProcess& raffle, int* winners, int* boxes) {
    const QRgb before = raffle.GrabWindow().pixel(kPhotoCentre);
    *boxes += raffle.DismissErrorBoxes();
    raffle.PressButton();  // Start
    RaffleProcess::Watch(raffle.Geometry().topLeft() + kPhotoCentre, [&](QRgb now) { return now == before; }, 10000);
    *boxes += raffle.DismissErrorBoxes();
    raffle.PressButton();  // Stop
    const bool listed = RaffleProcess::Until([&] {
        *boxes += raffle.DismissErrorBoxes();
        return RaffleProcess::RowsWithText(raffle.GrabWindow(), 503 + 1) == *winners + 1;
    });
    *winners += listed;
    return listed;
}

}  // namespace

void EndToEndTest::windowOpensWithTheParticipantsAndClosesCleanly() {
    TestFolder folder;
    for (const char* name : {"甲.JPG", "乙.jpg", "丙.JPG", "Dora.JPG", "Emil.JPG"})
        folder.SolidPhoto(name, QSize(50, 50), Qt::red);
    folder.File("notes.txt", "not a photo");

    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    QCOMPARE(raffle.Title(), QStringLiteral("墨枢照片自动抽奖"));
    // Centred on the 1280 x 800 virtual screen; no window manager, no frame.
    QCOMPARE(raffle.Geometry(), QRect(296, 173, 688, 453));

    const QImage window = WhenListed(raffle, 5);
    QCOMPARE(RaffleProcess::RowsWithText(window, 1), 5);
    QCOMPARE(RaffleProcess::RowsWithText(window, 503 + 1), 0);

    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

void EndToEndTest::winnerIsThePhotoOnDisplayAndKept_data() {
    QTest::addColumn<bool>("killed");  // at the end: killed the moment the last winner shows, or closed
    QTest::newRow("closed") << false;
    QTest::newRow("killed right after the last Stop") << true;
}

void EndToEndTest::winnerIsThePhotoOnDisplayAndKept() {
    QFETCH(bool, killed);
    TestFolder folder;
    WritePeople(folder);
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    const Roster roster(folder, raffle);

    constexpr int kRounds = 3;
    const QPoint photoCentre = raffle.Geometry().topLeft() + kPhotoCentre;  // on the screen
    QList<int> winners;
    for (int round = 0; round < kRounds; ++round) {
        raffle.Key(QStringLiteral("space"));  // Start
        // While flipping, every candidate shows, and no earlier winner ever.
        QSet<int> seen;
        int shownAgain = -1;
        RaffleProcess::Watch(photoCentre, [&](QRgb colour) {
            const int person = PersonOfColour(colour);
            if (person >= 0 && seen.isEmpty() && !winners.isEmpty() && person == winners.last())
                return true;  // the last winner, on screen until the first face of this draw
            if (person >= 0 && winners.contains(person))
                shownAgain = person;
            else if (person >= 0)  // not the window colour, nor a mix of two faces
                seen.insert(person);
            return shownAgain < 0 && seen.size() < kPeople - round;
        });
        QVERIFY2(shownAgain < 0, qPrintable(QStringLiteral("winner %1 shown again").arg(shownAgain)));
        QCOMPARE(seen.size(), kPeople - round);
        raffle.Key(QStringLiteral("space"));  // Stop

        QImage after;
        const int winner = roster.WaitForWinner(raffle, round, &after);
        QVERIFY2(winner >= 0, "no winner, or one that was never a candidate");
        QCOMPARE(PersonOfColour(after.pixel(kPhotoCentre)), winner);
        winners << winner;
    }
    if (killed) {
        // The moment the last winner shows: no chance to save anything more.
        raffle.Kill();
        raffle.WaitForExit();
    } else {
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(), 0);
    }

    QFile record(QString::fromUtf8(folder.Path()) + QStringLiteral("winners.csv"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray content = record.readAll();
    QVERIFY(content.startsWith("\xEF\xBB\xBF"));
    QStringList lines = QString::fromUtf8(content.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QString::fromUtf8(WinnerRecord::kHeader));
    QStringList recorded;
    for (const QString& line : lines)
        recorded << line.section(u',', 2, 2);
    QStringList onScreen;
    for (const int winner : winners)
        onScreen << QStringLiteral("person%1").arg(winner);
    QCOMPARE(recorded, onScreen);
}

void EndToEndTest::closingDuringADrawExitsWithZero() {
    // Photos large enough that the window thread spends a while decoding
    // each, so that closes also find the worker waiting for it or loading.
    TestFolder folder;
    QImage big(3000, 2000, QImage::Format_RGB888);
    QRandomGenerator random(6);
    for (int i = 0; i < 4; ++i) {
        for (int y = 0; y < big.height(); ++y) {
            uchar* line = big.scanLine(y);
            for (int x = 0; x < big.width() * 3; ++x)
                line[x] = uchar((x + y * (i + 1)) % 256 ^ random.bounded(16));
        }
        folder.Photo("big" + QByteArray::number(i) + ".JPG", big);
    }
    for (int i = 0; i < kPeople; ++i)
        folder.SolidPhoto("person" + QByteArray::number(i) + ".JPG", QSize(400, 300), kColours[i]);

    for (int close = 0; close < 50; ++close) {
        RaffleProcess raffle(folder.Path());
        QVERIFY(raffle.Start());
        raffle.Key(QStringLiteral("space"));
        QTest::qWait(int(random.bounded(400)));
        QElapsedTimer closing;
        closing.start();
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(5000), 0);
        QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
    }
}

void EndToEndTest::hostileFolder() {
    TestFolder folder;
    QImage scene(300, 240, QImage::Format_RGB888);
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x)
            scene.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const QByteArray whole = JpegWriter::Encode(scene);
    const QByteArray huge = WithClaimedSize(whole, 60000, 60000);
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QBuffer pngBytes;
    pngBytes.open(QIODevice::WriteOnly);
    png.save(&pngBytes, "PNG");

    folder.Fifo("fifo.JPG");
    folder.Link("zero.JPG", "/dev/zero");
    folder.Link("dangling.JPG", "/nonexistent/photo.JPG");
    folder.Folder("folder.JPG");
    folder.File("empty.JPG");
    folder.File("cut.JPG", whole.left(whole.size() / 2));
    folder.File("png.JPG", pngBytes.data());
    folder.File("cmyk.JPG", JpegWriter::Encode(scene, JpegWriter::Kind::AdobeCmyk));
    folder.File("gray.JPG", JpegWriter::Encode(scene, JpegWriter::Kind::Grayscale));
    folder.File("progressive.JPG", JpegWriter::Encode(scene, JpegWriter::Kind::Progressive));
    folder.File("huge.JPG", huge);
    folder.File("\xd5\xc5\xc8\xfd.JPG", whole);
    // Among plenty of plain photos, so that many short draws end on one.
    for (int i = 0; i < 16; ++i)
        folder.File("plain" + QByteArray::number(i) + ".JPG", whole);
    const QByteArrayList cannotLoad = {"fifo.JPG", "zero.JPG", "dangling.JPG", "png.JPG"};

    const QByteArrayList listed = folder.PhotosInDirectoryOrder();
    QCOMPARE(listed.size(), 27);

    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    const QImage start = WhenListed(raffle, int(listed.size()));
    QList<QImage> rows;
    for (int row = 0; row < listed.size(); ++row)
        rows << Row(start, kCandidateRowsLeft, row);
    const QImage idleButton = start.copy(304, 344, 75, 25);

    int boxes = 0;
    int winners = 0;
    for (int round = 0; round < 24; ++round) {
        raffle.PressButton();  // Start
        // Short draws: at 50 photos a second, one of the four files that
        // cannot be loaded soon comes up and ends the draw without a winner.
        // About half the draws of 40 ms have one.
        for (int wait = 0; wait < round % 3; ++wait) {
            QTest::qWait(40);
            boxes += raffle.DismissErrorBoxes();
        }
        raffle.PressButton();  // Stop

        // Whoever moved was a photo that loaded; everyone is still listed once.
        // The window is read with no box over it: a broken photo painted
        // just before the Stop reports itself a moment later, later still
        // on a slow machine, and a dismissed box takes a moment to go and
        // the window a moment more to draw itself where it was.
        QImage now;
        int shown = 0;
        RaffleProcess::Until([&] {
            boxes += raffle.DismissErrorBoxes();
            now = raffle.GrabWindow();
            shown = RaffleProcess::RowsWithText(now, 1) + RaffleProcess::RowsWithText(now, 503 + 1);
            return shown == listed.size() && raffle.ErrorBoxes().isEmpty();
        }, 5000);
        QVERIFY(raffle.Running());
        while (winners < listed.size() && Row(now, kWinnerRowsLeft, winners) != Row(now, kWinnerRowsLeft, 34)) {
            const qsizetype row = rows.indexOf(Row(now, kWinnerRowsLeft, winners));
            QVERIFY2(row >= 0, "a winner that was never a candidate");
            QVERIFY2(!cannotLoad.contains(listed[row]), listed[row].constData());
            ++winners;
        }
        QCOMPARE(shown, listed.size());
        // A draw that ended on a file it could not load leaves the caption
        // at Stop; one more press brings it back.
        if (now.copy(304, 344, 75, 25) != idleButton)
            raffle.PressButton();
    }
    qInfo("%d winners, %d error boxes dismissed", winners, boxes);
    // Draws long enough to paint a photo that loads had winners; the two
    // photos that fail to decode and the four that cannot be loaded were
    // reported once each at most.
    QVERIFY2(winners >= 2, qPrintable(QString::number(winners)));
    QVERIFY2(boxes <= 2 + int(cannotLoad.size()), qPrintable(QString::number(boxes)));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

void EndToEndTest::phonePhotosTheFaceOnScreenWins() {
    // Photos as a phone takes them: 12 megapixels, about 2.5 MB, with
    // detail that costs what a real photo costs to decode.
    QList<QByteArray> photos;
    for (int i = 0; i < kPeople; ++i)
        photos << JpegWriter::Encode(PhonePhoto::Make(QSize(4000, 3000), kColours[i], quint32(i)),
                                     JpegWriter::Kind::Colour, 90);
    // Three parties of seven draws each, every draw stopped just as a new
    // face comes up. The program says which photos it painted and which
    // was on display when the press came: that one wins, and it is the face
    // the press was sent on, or, on a busy machine where the press reached
    // the program a moment late, the one painted right after it.
    constexpr int kParties = 3;
    constexpr int kRounds = kPeople - 1;
    // "painted person3.JPG", "stopped draw 2 with person3.JPG on display".
    const QRegularExpression paintedLine(QStringLiteral("^painted person(\\d+)\\.JPG$"));
    const QRegularExpression stoppedLine(QStringLiteral("^stopped draw \\d+ with person(\\d+)\\.JPG on display$"));
    QRandomGenerator random(12);
    int late = 0;
    for (int party = 0; party < kParties; ++party) {
        TestFolder folder;
        for (int i = 0; i < kPeople; ++i)
            folder.File("person" + QByteArray::number(i) + ".JPG", photos[i]);
        RaffleProcess raffle(folder.Path());
        raffle.Tell("draw");
        QVERIFY(raffle.Start());
        const Roster roster(folder, raffle);
        const QRect window = raffle.Geometry();
        // The middle of the photo box, where each photo shows its own tone.
        const QRect middle(window.topLeft() + kPhotoCentre - QPoint(10, 10), QSize(20, 20));
        for (int round = 0; round < kRounds; ++round) {
            raffle.Told("draw");
            raffle.Key(QStringLiteral("space"));  // Start
            // A moment to stop at, not a wait for anything.
            QTest::qWait(500 + int(random.bounded(700)));
            const int seen = PersonOfColour(CommonColour(raffle.PressSeeing(middle)));  // Stop
            QList<int> painted;
            int onDisplay = -1;
            QVERIFY2(RaffleProcess::Until([&] {
                         for (const QString& line : raffle.Told("draw")) {
                             if (const auto match = paintedLine.match(line); match.hasMatch())
                                 painted << match.captured(1).toInt();
                             if (const auto match = stoppedLine.match(line); match.hasMatch())
                                 onDisplay = match.captured(1).toInt();
                         }
                         return onDisplay >= 0;
                     }),
                     "the program never told the photo on display at the Stop");
            QImage after;
            const int winner = roster.WaitForWinner(raffle, round, &after);
            QVERIFY2(winner >= 0, "no winner, or one that was never a candidate");
            QCOMPARE(winner, onDisplay);
            QVERIFY(!painted.isEmpty() && painted.last() == onDisplay);
            const bool pressedOnIt = seen == onDisplay;
            const bool oneLate = painted.size() >= 2 && seen == painted[painted.size() - 2];
            QVERIFY2(pressedOnIt || oneLate,
                     qPrintable(QStringLiteral("pressed on %1, but %2 won").arg(seen).arg(winner)));
            late += !pressedOnIt;
            // The face that stays on screen is the one that won.
            QCOMPARE(PersonOfColour(CommonColour(after.copy(QRect(kPhotoCentre - QPoint(10, 10), QSize(20, 20))))),
                     winner);
        }
        raffle.Close();
        QCOMPARE(raffle.WaitForExit(), 0);
    }
    qInfo("%d of %d presses reached the program after the next face", late, kParties * kRounds);
}

void EndToEndTest::brokenPhotoIsReportedOnceAndNeverLocksTheRaffle() {
    TestFolder folder;
    WritePeople(folder);
    folder.File("empty.JPG");
    RaffleProcess raffle(folder.Path());
    raffle.Tell("draw");
    QVERIFY(raffle.Start());
    WhenListed(raffle, kPeople + 1);  // as the operator sees them
    raffle.Key(QStringLiteral("space"));  // Start
    // The empty photo comes round in every cycle of nine photos, several
    // times a second: one box, and only while nobody has dismissed it. The
    // program says each photo it paints and each it reports; the boxes on
    // screen are watched until the empty one has come round three times
    // more, before and after the box is dismissed.
    int painted = 0, reported = 0, mostOpen = 0;
    const auto comesRound = [&](int times) {
        const int until = painted + times;
        return RaffleProcess::Until([&] {
            for (const QString& line : raffle.Told("draw")) {
                painted += line.startsWith(QLatin1String("painted empty.JPG"));
                reported += line.startsWith(QLatin1String("reported "));
            }
            mostOpen = qMax(mostOpen, raffle.ErrorBoxes().size());
            return painted >= until;
        });
    };
    QVERIFY(RaffleProcess::Until([&] { return (mostOpen = raffle.ErrorBoxes().size()) > 0; }));
    QVERIFY2(comesRound(3), "the empty photo did not come round again");
    QCOMPARE(reported, 1);
    QCOMPARE(mostOpen, 1);
    QCOMPARE(raffle.DismissErrorBoxes(), 1);
    QVERIFY(RaffleProcess::Until([&] { return raffle.ErrorBoxes().isEmpty(); }));
    mostOpen = 0;
    QVERIFY2(comesRound(3), "the empty photo did not come round again");
    QCOMPARE(reported, 1);  // once per file
    QCOMPARE(mostOpen, 0);
    raffle.Key(QStringLiteral("space"));  // Stop, reachable again
    QImage now;
    QVERIFY(RaffleProcess::Until([&] { return RaffleProcess::RowsWithText(now = raffle.GrabWindow(), 503 + 1) == 1; }));
    QCOMPARE(RaffleProcess::RowsWithText(now, 1), kPeople);
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

// A FIFO in the place of every photo's prepared picture: the draws go on,
// each with its winner, and closing the window ends the program at once.
void EndToEndTest::fifosInTheStoreNeverHoldTheRaffle() {
    const CacheOfItsOwn cache;
    TestFolder folder;
    WritePeople(folder);
    // Each photo's picture for the window's box, as the program names it.
    QVERIFY(QDir().mkpath(cache.Store()));
    const ReadyPhotoStore store(cache.Store());
    const QByteArray photoFolder = QFileInfo(QFile::decodeName(folder.Path())).canonicalFilePath().toUtf8() + '/';
    for (const QByteArray& name : folder.PhotosInDirectoryOrder()) {
        const QByteArray path = photoFolder + name;
        const FileIdentity identity = *FileIdentity::Of(path);
        const ReadyPhotoStore::Key key{path, identity, QSize(209, 193), QSize(209, 193), false,
                                       ReadyPhotoStore::SampleOf(path, identity).value()};
        QCOMPARE(mkfifo(QFile::encodeName(store.FileFor(key)).constData(), 0600), 0);
    }
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    WhenListed(raffle, kPeople);
    int winners = 0, boxes = 0;
    for (int draw = 0; draw < 3; ++draw)
        QVERIFY2(DrawAWinner(raffle, &winners, &boxes), qPrintable(QStringLiteral("draw %1 had no winner").arg(draw + 1)));
    QCOMPARE(boxes, 0);
    QElapsedTimer closing;
    closing.start();
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(2000), 0);
    QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
}

// Another program rewrites the prepared pictures in place and cuts them to
// 64 bytes, over and over, while the raffle flips them full screen for a
// minute: no crash, and every draw has its winner.
void EndToEndTest::keptPicturesCutShortWhileFlipping() {
    const CacheOfItsOwn cache;
    TestFolder folder;
    constexpr int kPhotos = 40;
    for (int i = 0; i < kPhotos; ++i)
        folder.File("p" + QByteArray::number(i) + ".JPG",
                    JpegWriter::Encode(PhonePhoto::Make(QSize(800, 600), QColor::fromHsv(i * 9, 200, 220), quint32(i))));
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start({QStringLiteral("--full-screen")}));
    // Prepared while the window stands open.
    QVERIFY2(RaffleProcess::Until(
                 [&] { return QDir(cache.Store()).entryList({QStringLiteral("*.px")}, QDir::Files).size() >= kPhotos; },
                 60000),
             "the pictures were never prepared");

    std::atomic<bool> stop = false;
    std::atomic<long> cuts = 0;
    std::thread cutter([&] {
        QHash<QString, QByteArray> whole;
        while (!stop) {
            for (const QFileInfo& file : QDir(cache.Store()).entryInfoList({QStringLiteral("*.px")}, QDir::Files)) {
                if (stop)
                    break;
                const QByteArray name = QFile::encodeName(file.filePath());
                if (!whole.contains(file.fileName())) {
                    QFile read(file.filePath());
                    if (!read.open(QIODevice::ReadOnly) || read.size() <= 64)
                        continue;
                    whole.insert(file.fileName(), read.readAll());
                }
                const QByteArray& bytes = whole[file.fileName()];
                const int fd = open(name.constData(), O_WRONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                if (write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size()) && ftruncate(fd, 64) == 0)
                    ++cuts;
                close(fd);
            }
            // A breath between rounds, for the other tests on the machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Full screen, the lists are where the scale puts them: the winners
    // are counted in the record, which has each before the list does.
    const auto recorded = [&] {
        const Result<RecordReading> reading = RecordReader::Read(folder.Path() + "winners.csv");
        return reading.Ok() ? int(reading.Value().winners.size()) : -1;
    };
    int winners = 0;
    QElapsedTimer flipping;
    flipping.start();
    while (flipping.elapsed() < 60000 && winners < kPhotos - 1) {
        raffle.PressButton();  // Start
        QTest::qWait(2000);    // flipping, while the pictures are cut short under it
        QVERIFY2(raffle.Running(), "the raffle ended while its pictures were cut short");
        raffle.PressButton();  // Stop
        QVERIFY2(RaffleProcess::Until([&] { return !raffle.Running() || recorded() == winners + 1; }),
                 qPrintable(QStringLiteral("draw %1 had no winner").arg(winners + 1)));
        ++winners;
    }
    stop = true;
    cutter.join();
    qInfo("%d draws over %lld s, %ld pictures cut short under them", winners, qlonglong(flipping.elapsed() / 1000),
          cuts.load());
    QVERIFY(cuts > 0);
    QVERIFY(raffle.Running());
    QCOMPARE(raffle.DismissErrorBoxes(), 0);
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

// A FIFO, a link into a loop and a sparse file of 3 GiB named .JPG among
// the photos: each is named once, in a box, and ten draws give ten winners.
void EndToEndTest::entriesWithNoPhotoAreSaidOnceAndEveryDrawHasItsWinner() {
    TestFolder folder;
    constexpr int kGood = 12;
    for (int i = 0; i < kGood; ++i)
        folder.SolidPhoto("g" + QByteArray::number(i) + ".JPG", QSize(100, 80), QColor::fromHsv(i * 30, 230, 230));
    folder.Fifo("fifo.JPG");
    folder.Link("loop.JPG", "loop.JPG");
    QVERIFY(QFile(QString::fromUtf8(folder.File("huge.JPG"))).resize(qint64(3) << 30));
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    WhenListed(raffle, kGood + 3);
    // The first draw flips until each has come up and been said.
    int winners = 0, boxes = 0;
    raffle.PressButton();  // Start
    QVERIFY2(RaffleProcess::Until([&] { return (boxes += raffle.DismissErrorBoxes()) >= 3; }),
             qPrintable(QStringLiteral("%1 boxes").arg(boxes)));
    raffle.PressButton();  // Stop
    QVERIFY(RaffleProcess::Until([&] { return RaffleProcess::RowsWithText(raffle.GrabWindow(), 503 + 1) == 1; }));
    winners = 1;
    for (int draw = 1; draw < 10; ++draw)
        QVERIFY2(DrawAWinner(raffle, &winners, &boxes), qPrintable(QStringLiteral("draw %1 had no winner").arg(draw + 1)));
    QCOMPARE(winners, 10);
    boxes += raffle.DismissErrorBoxes();
    QCOMPARE(boxes, 3);  // once each
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

// A photo whose header claims 65,500 x 65,500 pixels cannot be shown: its
// turns show its name on a card, and a Stop while the card is on display
// makes the name on screen the winner.
void EndToEndTest::aPhotoTooLargeToShowWinsByItsName() {
    TestFolder folder;
    QImage small(64, 64, QImage::Format_RGB888);
    small.fill(Qt::gray);
    folder.File("huge.JPG", WithClaimedSize(JpegWriter::Encode(small), 65500, 65500));
    RaffleProcess raffle(folder.Path());
    QVERIFY(raffle.Start());
    const QImage before = WhenListed(raffle, 1);
    raffle.PressButton();  // Start
    // Said once, in a box, when first on display.
    QVERIFY(RaffleProcess::Until([&] { return !raffle.ErrorBoxes().isEmpty(); }));
    QCOMPARE(raffle.DismissErrorBoxes(), 1);
    raffle.PressButton();  // Stop
    QImage after;
    QVERIFY(RaffleProcess::Until([&] { return RaffleProcess::RowsWithText(after = raffle.GrabWindow(), 503 + 1) == 1; }));
    // The winner's row is the candidate's row as it was: the same name.
    QCOMPARE(Row(after, kWinnerRowsLeft, 0), Row(before, kCandidateRowsLeft, 0));
    // The box shows the name, not the plain window colour.
    const QImage box = after.copy(240, 128, 209, 193);
    int written = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            written += box.pixel(x, y) != box.pixel(0, 0);
    QVERIFY2(written > 100, qPrintable(QString::number(written)));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_e2e.moc"
