// Start and Stop, and the draw's model, on real photo files. Most draws
// run on photos the test hands over itself, at a pace of zero: the test
// decides when each photo goes on display, and shows that nothing more
// happens by handing over all that is left.

#include "HeldPhotos.h"
#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "TestFolder.h"
#include "draw/CycleHistory.h"
#include "draw/DrawModel.h"
#include "photo/PhotoFile.h"
#include "photo/PhotoView.h"
#include "widgets/ErrorBox.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <system_error>

namespace {

QColor ColourOf(int i) {
    return QColor::fromHsv((i * 360 / 12) % 360, 255, 255);
}

// A counter that counts up from start, one per reading.
DrawRandom CountingFrom(uint64_t start) {
    auto next = std::make_shared<uint64_t>(start);
    return DrawRandom([next] { return std::optional<uint64_t>((*next)++); });
}

// The readings in turn, the last one for good; the real source when none.
DrawRandom Readings(const QList<quint64>& readings) {
    if (readings.isEmpty())
        return DrawRandom();
    auto next = std::make_shared<qsizetype>(0);
    return DrawRandom([next, readings] {
        return std::optional<uint64_t>(readings[qMin(readings.size() - 1, (*next)++)]);
    });
}

}  // namespace

class DrawTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bitmapAcceptsWhatTheFullScanAccepts();
    void eachCandidateOncePerCycle();
    void winnerIsTheCandidateOnDisplay();
    void paintedPhotoWinsOverANewerOne();
    void drawWithoutWinner_data();
    void drawWithoutWinner();
    void brokenPhotoIsReportedOncePerRun();
    void entriesWithNoPhotoAreReportedOnceAndLeftOut();
    void aPhotoWithNothingToDrawShowsTheNameThatWins();
    void flippingAndWinnerAreTold_data();
    void flippingAndWinnerAreTold();
    void stopAndStartBackToBack();
    void randomPressesConserveTheParticipants_data();
    void randomPressesConserveTheParticipants();
    void closingDuringADrawEndsPromptly();
    void threadCreationFailureIsReported();

private:
    struct Shown {
        int draw;
        int index;
        QByteArray fileName;
    };

    void MakeForm(int photos, DrawModel::Seams seams = {}, PhotoSource* source = nullptr);
    // The window on photos that the test hands over (held), at a pace of zero.
    void MakeHeldForm(int photos, DrawRandom random = {});
    void Press() { form->startStopButton->click(); }
    // Hands over the next photo, which goes on display at once, and waits
    // until the box has painted it.
    void ShowNext();
    // Hands over photos until count more are on display, whatever else
    // comes between, and waits until the box has painted the last.
    void ShowMore(int count);
    // Hands over every photo still asked for and serves the events that
    // follow: afterwards, nothing more can happen until the next press.
    void RunToEnd();
    QString NameOf(ShowTag tag) const;
    QStringList RecordedNames() const;
    QColor OnDisplay() const { return form->photoBox->grab().toImage().pixelColor(104, 96); }
    bool ShowsColourOf(const QString& name) const;
    QStringList Entries(ListBox* list) const;

    TestFolder* folder = nullptr;
    HeldPhotos* held = nullptr;
    RaffleWindow* form = nullptr;
    QStringList rosterAtStart;
    QList<Shown> shown;
    ShowTag painted;
    QStringList boxes;
    const ScopedOverride<ErrorBox::Presenter> presenter =
        ErrorBox::PresentElsewhere([this](const QString&, const QString& text) { boxes << text; });
};

void DrawTest::init() {
    folder = new TestFolder;
    held = new HeldPhotos;
    boxes.clear();
    shown.clear();
    painted = {};
}

void DrawTest::cleanup() {
    delete form;
    form = nullptr;
    delete held;
    delete folder;
}

void DrawTest::MakeForm(int photos, DrawModel::Seams seams, PhotoSource* source) {
    for (int i = 0; i < photos; ++i)
        folder->SolidPhoto(QByteArray("p") + QByteArray::number(i) + ".JPG", QSize(16, 16), ColourOf(i));
    form = new RaffleWindow(folder->Path(), std::move(seams), source);
    rosterAtStart = Entries(form->candidateList);
    connect(&form->Model(), &DrawModel::PhotoShown, this,
            [this](int draw, int index, const QByteArray& fileName) { shown.append({draw, index, fileName}); });
    connect(form->photoBox, &PhotoView::Painted, this, [this](ShowTag tag) { painted = tag; });
    // The winner is what the window painted: it must be on a screen.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void DrawTest::MakeHeldForm(int photos, DrawRandom random) {
    MakeForm(photos, {std::move(random), [](long) { return std::chrono::nanoseconds(0); }}, held);
}

void DrawTest::ShowNext() {
    const qsizetype before = shown.size();
    QVERIFY(held->DeliverNext());
    QCOMPARE(shown.size(), before + 1);
    const ShowTag tag{shown.back().draw, shown.back().index};
    QTRY_VERIFY_WITH_TIMEOUT(painted == tag, 5000);
}

void DrawTest::ShowMore(int count) {
    const qsizetype target = shown.size() + count;
    for (int handed = 0; shown.size() < target; ++handed) {
        QVERIFY2(handed < 1000, "the draw shows nothing more");
        QVERIFY(held->DeliverNext());
    }
    const ShowTag tag{shown.back().draw, shown.back().index};
    QTRY_VERIFY_WITH_TIMEOUT(painted == tag, 5000);
}

void DrawTest::RunToEnd() {
    QVERIFY2(held->DeliverAll() < 1000, "the draw never ends");
    QCoreApplication::processEvents();
    QCOMPARE(held->Waiting(), 0);
}

// The candidate a shown photo belongs to, by its file.
QString DrawTest::NameOf(ShowTag tag) const {
    for (const Shown& photo : shown)
        if (photo.draw == tag.draw && photo.index == tag.index)
            return QString::fromUtf8(photo.fileName).chopped(4);
    return QString();
}

bool DrawTest::ShowsColourOf(const QString& name) const {
    const QColor colour = OnDisplay();
    return qAbs(colour.hue() - ColourOf(name.mid(1).toInt()).hue()) <= 6;
}

// The names in winners.csv, in order (the test's names need no quoting).
QStringList DrawTest::RecordedNames() const {
    QFile file(QString::fromUtf8(folder->Path()) + QStringLiteral("winners.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst();  // the header
    QStringList names;
    for (const QString& line : lines)
        names << line.section(u',', 2, 2);
    return names;
}

QStringList DrawTest::Entries(ListBox* list) const {
    QStringList entries;
    for (int i = 0; i < list->Count(); ++i)
        entries << list->TextAt(i);
    return entries;
}

void DrawTest::bitmapAcceptsWhatTheFullScanAccepts() {
    // The same indexes through the cycle history and through a scan of all
    // its slots are accepted alike and in the same order.
    QRandomGenerator random(20261213);
    for (const int32_t count : {1, 2, 7, 50}) {
        CycleHistory history(count);
        std::vector<int32_t> scanned(size_t(count), -1);
        int32_t scannedPosition = 0;
        for (int draw = 0; draw < 7000; ++draw) {
            if (history.Full())
                history.Reset();
            if (scannedPosition >= count) {
                std::fill(scanned.begin(), scanned.end(), -1);
                scannedPosition = 0;
            }
            const int32_t r = int32_t(random.bounded(count));
            const bool seen = std::find(scanned.begin(), scanned.end(), r) != scanned.end();
            QCOMPARE(history.Contains(r), seen);
            if (!seen) {
                history.Add(r);
                scanned[size_t(scannedPosition++)] = r;
            }
            QCOMPARE(history.Slots(), scanned);
        }
    }
}

void DrawTest::eachCandidateOncePerCycle() {
    MakeHeldForm(5, CountingFrom(1000));
    Press();
    for (int i = 0; i < 16; ++i)
        ShowNext();
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 1);
    RunToEnd();
    QCOMPARE(shown.size(), 16);

    // The first draw is always accepted: counter 1000 gives index 1 of 5.
    QCOMPARE(shown.front().index, 1);
    for (int cycle = 0; cycle + 5 <= shown.size(); cycle += 5) {
        QSet<int> indexes;
        for (int i = cycle; i < cycle + 5; ++i)
            indexes.insert(shown[i].index);
        QCOMPARE(indexes.size(), 5);
    }
    // The sixteenth photo begins the fourth cycle, and won.
    QCOMPARE(form->winnerList->TextAt(0), NameOf({1, shown.back().index}));
}

void DrawTest::winnerIsTheCandidateOnDisplay() {
    MakeHeldForm(6);
    for (int round = 0; round < 3; ++round) {
        Press();
        for (int i = 0; i < 3; ++i)
            ShowNext();
        const ShowTag seen = painted;
        Press();
        QTRY_COMPARE(form->winnerList->Count(), round + 1);
        const QString winner = form->winnerList->TextAt(round);
        QCOMPARE(winner, NameOf(seen));
        QVERIFY(!Entries(form->candidateList).contains(winner));
        // On disk as soon as it is listed.
        QCOMPARE(RecordedNames(), Entries(form->winnerList));
        // The photo box still shows the winner's photo.
        QVERIFY2(ShowsColourOf(winner), qPrintable(OnDisplay().name()));
        RunToEnd();
        QCOMPARE(shown.size(), 3 * (round + 1));
    }
    QCOMPARE(Entries(form->candidateList).size() + Entries(form->winnerList).size(), rosterAtStart.size());
}

void DrawTest::paintedPhotoWinsOverANewerOne() {
    MakeHeldForm(6);
    // Stop is pressed the moment a photo is put on display, before the box
    // has painted it: the photo painted before it wins and stays.
    Press();
    for (int i = 0; i < 3; ++i)
        ShowNext();
    const ShowTag paintedAtStop = painted;
    QVERIFY(held->DeliverNext());
    const ShowTag shownAtStop{shown.back().draw, shown.back().index};
    Press();
    QVERIFY(paintedAtStop.draw == 1 && paintedAtStop != shownAtStop);
    QTRY_COMPARE(form->winnerList->Count(), 1);
    QCOMPARE(form->winnerList->TextAt(0), NameOf(paintedAtStop));
    RunToEnd();
    QCOMPARE(shown.size(), 4);  // nothing shown after the Stop
    QCOMPARE(painted, paintedAtStop);
    QVERIFY2(ShowsColourOf(NameOf(paintedAtStop)), qPrintable(OnDisplay().name()));
}

void DrawTest::drawWithoutWinner_data() {
    QTest::addColumn<int>("photos");
    QTest::addColumn<QList<quint64>>("readings");  // the random source's; the real one when empty
    QTest::addColumn<int>("removed");               // the candidate whose file is gone, or -1
    QTest::addColumn<int>("handedOver");            // photos handed over before the Stop
    QTest::addColumn<int>("expectShown");

    // The draw halts until its Stop, showing nothing.
    QTest::newRow("no candidates") << 0 << QList<quint64>() << -1 << 0 << 0;
    // No event is served between the two presses: the first photo is still
    // being made when the Stop comes.
    QTest::newRow("Stop before the first photo") << 3 << QList<quint64>() << -1 << 0 << 0;
    // Counter 0 draws index 0 of two, counter 16 index 1: the first photo
    // shows, and the deleted one's turn ends the draw; it stays at Stop
    // until pressed, the first photo on display. The file is named once.
    QTest::newRow("deleted photo") << 2 << QList<quint64>{0, 16} << 1 << 2 << 1;
}

void DrawTest::drawWithoutWinner() {
    QFETCH(int, photos);
    QFETCH(QList<quint64>, readings);
    QFETCH(int, removed);
    QFETCH(int, handedOver);
    QFETCH(int, expectShown);
    MakeHeldForm(photos, Readings(readings));
    const QByteArray removedFile = removed >= 0 ? form->Model().Candidates()[size_t(removed)].fileName : QByteArray();
    if (removed >= 0)
        folder->Remove(removedFile);

    Press();
    for (int i = 0; i < handedOver; ++i)
        QVERIFY(held->DeliverNext());
    QCOMPARE(shown.size(), expectShown);
    if (expectShown > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(painted.draw == 1, 5000);
        QVERIFY2(ShowsColourOf(NameOf(painted)), qPrintable(OnDisplay().name()));
    }
    QCOMPARE(form->startStopButton->text(), QStringLiteral("停止"));
    QVERIFY(form->Model().Drawing());
    if (photos == 0 || removed >= 0) {
        // Flipping is over before the Stop: nothing more is asked for.
        RunToEnd();
        QCOMPARE(shown.size(), expectShown);
    }
    Press();
    QCOMPARE(form->startStopButton->text(), QStringLiteral("开始"));
    QVERIFY(!form->Model().Drawing());
    QVERIFY(form->Model().Winners().empty());
    RunToEnd();
    QCOMPARE(shown.size(), expectShown);
    QCOMPARE(Entries(form->candidateList), rosterAtStart);
    QCOMPARE(form->winnerList->Count(), 0);
    QVERIFY(!QFile::exists(QString::fromUtf8(folder->Path()) + QStringLiteral("winners.csv")));
    QCOMPARE(boxes.size(), removed >= 0 ? 1 : 0);
    if (removed >= 0)
        QVERIFY2(boxes[0].contains(QString::fromUtf8(folder->Path() + removedFile)), qPrintable(boxes[0]));
}

void DrawTest::flippingAndWinnerAreTold_data() {
    QTest::addColumn<QList<quint64>>("readings");  // the random source's; the real one when empty
    QTest::addColumn<int>("removed");               // the candidate whose file is gone, or -1
    QTest::addColumn<int>("handedOver");            // photos handed over before the Stop
    QTest::addColumn<QStringList>("told");

    QTest::newRow("a winner") << QList<quint64>() << -1 << 2
                              << QStringList{"started", "ended", "decided", "moved"};
    QTest::newRow("Stop before the first photo") << QList<quint64>() << -1 << 0 << QStringList{"started", "ended"};
    // Counter 0 draws index 0 of two, counter 16 index 1, whose file is gone.
    QTest::newRow("a photo gone ends the flipping") << QList<quint64>{0, 16} << 1 << 2
                                                    << QStringList{"started", "ended"};
}

// What the draw's sounds follow: the flipping from its start to its end,
// and a winner decided, the moment the Stop shows them, before the record
// has them; a void tells none of these.
void DrawTest::flippingAndWinnerAreTold() {
    QFETCH(QList<quint64>, readings);
    QFETCH(int, removed);
    QFETCH(int, handedOver);
    QFETCH(QStringList, told);
    MakeHeldForm(2, Readings(readings));
    if (removed >= 0)
        folder->Remove(form->Model().Candidates()[size_t(removed)].fileName);
    DrawModel& model = form->Model();
    QStringList heard;
    connect(&model, &DrawModel::FlippingStarted, this, [&] { heard << "started"; });
    connect(&model, &DrawModel::FlippingEnded, this, [&] { heard << "ended"; });
    connect(&model, &DrawModel::WinnerDecided, this, [&](int winner) {
        heard << "decided";
        QCOMPARE(winner, 0);
        QCOMPARE(model.Winners().size(), size_t(1));
    });
    connect(&model, &DrawModel::WinnersRecorded, this, [&] { heard << "moved"; });
    connect(&model, &DrawModel::VoidRecorded, this, [&] { heard << "voided"; });

    Press();
    for (int i = 0; i < handedOver; ++i)
        QVERIFY(held->DeliverNext());
    if (handedOver > 0)
        QTRY_VERIFY_WITH_TIMEOUT(painted.draw == 1, 5000);
    Press();
    RunToEnd();
    QTRY_COMPARE(heard.size(), told.size());
    if (told.contains(QStringLiteral("moved"))) {
        model.Void(0);
        told << "voided";
        QTRY_COMPARE(heard.size(), told.size());
    }
    QCOMPARE(heard, told);
}

void DrawTest::brokenPhotoIsReportedOncePerRun() {
    folder->File("broken.JPG");  // empty: it loads, and its decode fails
    MakeHeldForm(4);
    // Three draws, each through several cycles, every photo painted: the
    // broken photo comes round again and again.
    int brokenPainted = 0;
    for (int draw = 1; draw <= 3; ++draw) {
        Press();
        for (int i = 0; i < 15; ++i) {
            ShowNext();
            brokenPainted += shown.back().fileName == "broken.JPG";
        }
        Press();
        QTRY_COMPARE(form->winnerList->Count(), draw);
        RunToEnd();
    }
    // Fifteen photos of five are three whole cycles: the first draw alone
    // painted it three times.
    QVERIFY2(brokenPainted >= 3, qPrintable(QString::number(brokenPainted)));
    QCOMPARE(boxes, QStringList{QStringLiteral("JPEG error #42.")});
}

// A FIFO, a link into a loop and a file too large to be a photo among the
// photos: each is named once, its turn goes to the next photo, and later
// cycles and draws no longer ask for it. Every draw has its winner.
void DrawTest::entriesWithNoPhotoAreReportedOnceAndLeftOut() {
    folder->Fifo("fifo.JPG");
    folder->Link("loop.JPG", "loop.JPG");
    QVERIFY(QFile(QString::fromUtf8(folder->File("huge.JPG"))).resize(PhotoFile::kLargestPhotoBytes + 1));
    const QByteArrayList bad = {"fifo.JPG", "loop.JPG", "huge.JPG"};
    MakeHeldForm(4);
    qsizetype askedInFirstDraw = 0;
    for (int draw = 1; draw <= 3; ++draw) {
        Press();
        ShowMore(10);  // two and a half cycles of the four photos
        Press();
        QTRY_COMPARE(form->winnerList->Count(), draw);
        RunToEnd();
        if (draw == 1)
            askedInFirstDraw = held->AskedPaths().size();
    }
    for (const Shown& photo : shown)
        QVERIFY2(!bad.contains(photo.fileName), photo.fileName.constData());
    for (qsizetype i = askedInFirstDraw; i < held->AskedPaths().size(); ++i)
        QVERIFY2(!bad.contains(held->AskedPaths()[i].mid(folder->Path().size())), held->AskedPaths()[i].constData());
    QCOMPARE(boxes.size(), bad.size());
    for (const QByteArray& name : bad) {
        const QString path = QString::fromUtf8(folder->Path() + name);
        QCOMPARE(boxes.filter(QStringLiteral("\"%1\"").arg(path)).size(), 1);
    }
}

// A photo whose decode leaves nothing to draw shows its candidate's name
// on a card; when Stop comes while the card is on display, its candidate
// wins: the room saw who it was.
void DrawTest::aPhotoWithNothingToDrawShowsTheNameThatWins() {
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::gray);
    folder->File("huge.JPG", WithClaimedSize(JpegWriter::Encode(small), 60000, 60000));
    MakeHeldForm(3);
    Press();
    for (int handed = 0; shown.isEmpty() || shown.back().fileName != "huge.JPG"; ++handed) {
        QVERIFY2(handed < 100, "the photo never came up");
        ShowNext();
    }
    const QImage box = form->photoBox->grab().toImage();
    const QRgb face = box.pixel(0, 0);
    int written = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            written += box.pixel(x, y) != face;
    QVERIFY2(written > 100, qPrintable(QString::number(written)));
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 1);
    QCOMPARE(form->winnerList->TextAt(0), QStringLiteral("huge"));
    QCOMPARE(boxes, QStringList{QStringLiteral("Out of memory: a photo of 60000 x 60000 pixels is too large to show.")});
}

void DrawTest::stopAndStartBackToBack() {
    MakeHeldForm(6);
    Press();
    for (int i = 0; i < 3; ++i)
        ShowNext();
    const ShowTag firstSeen = painted;
    Press();
    Press();  // Start again before the first winner has reached the list
    QCOMPARE(form->winnerList->Count(), 0);
    ShowNext();
    QTRY_COMPARE(form->winnerList->Count(), 1);
    QCOMPARE(form->winnerList->TextAt(0), NameOf(firstSeen));
    ShowNext();
    const ShowTag seen = painted;
    QCOMPARE(seen.draw, 2);
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 2);
    RunToEnd();

    // The first draw showed three photos, the second two, and never one of
    // the first's.
    QCOMPARE(shown.size(), 5);
    for (qsizetype i = 0; i < shown.size(); ++i)
        QCOMPARE(shown[i].draw, i < 3 ? 1 : 2);
    QCOMPARE(form->winnerList->TextAt(1), NameOf(seen));
    QVERIFY(NameOf(seen) != NameOf(firstSeen));
    QCOMPARE(Entries(form->candidateList).size() + 2, rosterAtStart.size());
    QCOMPARE(RecordedNames(), Entries(form->winnerList));
}

void DrawTest::randomPressesConserveTheParticipants_data() {
    QTest::addColumn<bool>("handedOver");
    // The test decides every photo's moment.
    QTest::newRow("photos handed over") << true;
    // The loader's threads make the photos ready while the presses cancel
    // them: what ThreadSanitizer watches.
    QTest::newRow("photos from the loader's threads") << false;
}

void DrawTest::randomPressesConserveTheParticipants() {
    QFETCH(bool, handedOver);
    if (handedOver)
        MakeHeldForm(12);
    else
        MakeForm(12);
    QRandomGenerator random(20261212);
    // Each Stop's winner is the photo painted last, if its draw painted one.
    // Between the presses, none to three photos go on display; then the box
    // has painted one of them, or not yet when Stop comes at once.
    QList<ShowTag> expected;
    int draw = 0;
    const auto stop = [&] {
        if (painted.draw == draw)
            expected << painted;
        Press();
    };
    for (int press = 0; press < 60; ++press) {
        if (form->startStopButton->text() == QStringLiteral("停止")) {
            stop();
            continue;
        }
        ++draw;
        Press();
        const int photos = int(random.bounded(4));
        const bool paint = random.bounded(2);
        const qsizetype before = shown.size();
        if (handedOver) {
            for (int i = 0; i < photos && held->DeliverNext(); ++i) {
            }
        } else if (photos > 0 && !form->Model().Candidates().empty()) {
            QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= before + photos, 5000);
        }
        if (paint && shown.size() > before)
            QTRY_VERIFY_WITH_TIMEOUT(painted.draw == draw, 5000);
    }
    if (form->startStopButton->text() == QStringLiteral("停止"))
        stop();
    QTRY_COMPARE(form->winnerList->Count(), int(expected.size()));
    RunToEnd();
    // Enough draws painted a photo that the rule was put to work.
    QVERIFY2(expected.size() >= 8, qPrintable(QString::number(expected.size())));

    QStringList all = Entries(form->candidateList) + Entries(form->winnerList);
    all.sort();
    QStringList roster = rosterAtStart;
    roster.sort();
    QCOMPARE(all, roster);

    // One draw flips at a time, in the order of the presses.
    for (qsizetype i = 1; i < shown.size(); ++i)
        QVERIFY(shown[i].draw >= shown[i - 1].draw);
    // The winners are, in order, the photos painted last before each Stop.
    QStringList names;
    for (const ShowTag& tag : expected)
        names << NameOf(tag);
    QCOMPARE(Entries(form->winnerList), names);
    QCOMPARE(RecordedNames(), names);
}

void DrawTest::closingDuringADrawEndsPromptly() {
    MakeForm(4);
    Press();
    QTRY_VERIFY(shown.size() >= 2);
    QElapsedTimer timer;
    timer.start();
    delete form;
    form = nullptr;
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

void DrawTest::threadCreationFailureIsReported() {
    auto fail = std::make_shared<bool>(true);
    DrawModel::Seams seams;
    seams.startThread = [fail](std::function<void()> body) {
        if (*fail)
            throw std::system_error(EAGAIN, std::generic_category());
        return std::thread(std::move(body));
    };
    MakeForm(2, std::move(seams));
    Press();
    QCOMPARE(boxes, QStringList{QStringLiteral("Thread creation error: Resource temporarily unavailable.")});
    QCOMPARE(form->startStopButton->text(), QStringLiteral("开始"));
    QVERIFY(!form->Model().Drawing());
    *fail = false;
    Press();
    QCOMPARE(form->startStopButton->text(), QStringLiteral("停止"));
    QTRY_VERIFY(!shown.isEmpty());
    Press();
}

QTEST_MAIN(DrawTest)
#include "tst_draw.moc"
