// Start and Stop, and the draw's model, on real photo files.

#include "TestFolder.h"
#include "draw/CycleHistory.h"
#include "draw/DrawModel.h"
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
    void emptyListHaltsUntilTheNextPress();
    void stopBeforeTheFirstPhotoMovesNobody();
    void deletedPhotoEndsTheDrawWithoutWinner();
    void brokenPhotoIsReportedOncePerRun();
    void stopAndStartBackToBack();
    void randomPressesConserveTheParticipants();
    void closingDuringADrawEndsPromptly();
    void threadCreationFailureIsReported();

private:
    struct Shown {
        int draw;
        int index;
        QByteArray fileName;
    };

    void MakeForm(int photos, DrawModel::Seams seams = {});
    void Press() { form->startStopButton->click(); }
    QString NameOf(ShowTag tag) const;
    QStringList RecordedNames() const;
    QColor OnDisplay() const { return form->photoBox->grab().toImage().pixelColor(104, 96); }
    bool ShowsColourOf(const QString& name) const;
    QStringList Entries(ListBox* list) const;

    TestFolder* folder = nullptr;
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
    boxes.clear();
    shown.clear();
    painted = {};
}

void DrawTest::cleanup() {
    delete form;
    form = nullptr;
    delete folder;
}

void DrawTest::MakeForm(int photos, DrawModel::Seams seams) {
    for (int i = 0; i < photos; ++i)
        folder->SolidPhoto(QByteArray("p") + QByteArray::number(i) + ".JPG", QSize(16, 16), ColourOf(i));
    form = new RaffleWindow(folder->Path(), std::move(seams));
    rosterAtStart = Entries(form->candidateList);
    connect(&form->Model(), &DrawModel::PhotoShown, this,
            [this](int draw, int index, const QByteArray& fileName) { shown.append({draw, index, fileName}); });
    connect(form->photoBox, &PhotoView::Painted, this, [this](ShowTag tag) { painted = tag; });
    // The winner is what the window painted: it must be on a screen.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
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
    MakeForm(5, {CountingFrom(1000)});
    Press();
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 16, 10000);
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 1);

    // The first draw is always accepted: counter 1000 gives index 1 of 5.
    QCOMPARE(shown.front().index, 1);
    for (int cycle = 0; cycle + 5 <= shown.size(); cycle += 5) {
        QSet<int> indexes;
        for (int i = cycle; i < cycle + 5; ++i)
            indexes.insert(shown[i].index);
        QCOMPARE(indexes.size(), 5);
    }
}

void DrawTest::winnerIsTheCandidateOnDisplay() {
    MakeForm(6);
    for (int round = 0; round < 3; ++round) {
        const qsizetype before = shown.size();
        Press();
        QTRY_VERIFY(shown.size() >= before + 3 && painted.draw == shown.back().draw);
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
    }
    QCOMPARE(Entries(form->candidateList).size() + Entries(form->winnerList).size(), rosterAtStart.size());
}

void DrawTest::paintedPhotoWinsOverANewerOne() {
    MakeForm(6);
    // Stop is pressed the moment a photo is put on display, before the box
    // has painted it: the photo painted before it wins and stays.
    ShowTag paintedAtStop;
    ShowTag shownAtStop;
    connect(&form->Model(), &DrawModel::PhotoShown, this, [&](int draw, int index) {
        if (shown.size() == 4) {
            paintedAtStop = painted;
            shownAtStop = {draw, index};
            Press();
        }
    });
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 1);
    QVERIFY(paintedAtStop.draw == 1 && paintedAtStop != shownAtStop);
    QCOMPARE(form->winnerList->TextAt(0), NameOf(paintedAtStop));
    QTest::qWait(50);
    QCOMPARE(shown.size(), 4);  // nothing shown after the Stop
    QCOMPARE(painted, paintedAtStop);
    QVERIFY2(ShowsColourOf(NameOf(paintedAtStop)), qPrintable(OnDisplay().name()));
}

void DrawTest::emptyListHaltsUntilTheNextPress() {
    MakeForm(0);
    Press();
    QCOMPARE(form->startStopButton->text(), QStringLiteral("停止"));
    QVERIFY(form->Model().Drawing());
    QTest::qWait(100);
    QVERIFY(shown.isEmpty());
    Press();
    QCOMPARE(form->startStopButton->text(), QStringLiteral("开始"));
    QVERIFY(!form->Model().Drawing());
    QCOMPARE(form->winnerList->Count(), 0);
}

void DrawTest::stopBeforeTheFirstPhotoMovesNobody() {
    MakeForm(3);
    // No event is served between the two presses: the first photo is still
    // being made when the Stop comes.
    Press();
    Press();
    QTest::qWait(200);
    QVERIFY(shown.isEmpty());
    QCOMPARE(Entries(form->candidateList), rosterAtStart);
    QCOMPARE(form->winnerList->Count(), 0);
    QVERIFY(form->Model().Winners().empty());
}

void DrawTest::deletedPhotoEndsTheDrawWithoutWinner() {
    // Counter 0 draws index 0 of two, counter 16 index 1.
    auto readings = std::make_shared<int>(0);
    MakeForm(2, {DrawRandom([readings] { return std::optional<uint64_t>((*readings)++ == 0 ? 0 : 16); })});
    folder->Remove(form->candidateList->FileNameAt(1));
    const QString first = form->candidateList->TextAt(0);

    Press();
    QTRY_COMPARE(shown.size(), 1);
    QTest::qWait(100);
    QCOMPARE(shown.size(), 1);  // the deleted photo's turn ended the draw
    QCOMPARE(form->startStopButton->text(), QStringLiteral("停止"));
    QVERIFY(ShowsColourOf(first));
    Press();
    QTest::qWait(100);
    QCOMPARE(form->startStopButton->text(), QStringLiteral("开始"));
    QCOMPARE(Entries(form->candidateList), rosterAtStart);
    QCOMPARE(form->winnerList->Count(), 0);
    QVERIFY(boxes.isEmpty());
}

void DrawTest::brokenPhotoIsReportedOncePerRun() {
    folder->File("broken.JPG");  // empty: it loads, and its decode fails
    MakeForm(4, {DrawRandom(), [](long) { return std::chrono::milliseconds(5); }});
    // Three draws, each through several cycles: the broken photo comes
    // round again and again.
    for (int draw = 1; draw <= 3; ++draw) {
        const qsizetype before = shown.size();
        Press();
        QTRY_VERIFY(shown.size() >= before + 15 && painted.draw == draw);
        Press();
        QTRY_COMPARE(form->winnerList->Count(), draw);
    }
    QCOMPARE(boxes, QStringList{QStringLiteral("JPEG error #42.")});
}

void DrawTest::stopAndStartBackToBack() {
    MakeForm(6);
    Press();
    QTRY_VERIFY(shown.size() >= 3 && painted.draw == 1);
    const ShowTag firstSeen = painted;
    Press();
    Press();  // Start again before the first winner has reached the list
    QTRY_COMPARE(form->winnerList->Count(), 1);
    QCOMPARE(form->winnerList->TextAt(0), NameOf(firstSeen));
    QTRY_COMPARE(painted.draw, 2);
    const ShowTag seen = painted;
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 2);

    // The first draw never showed a photo once the second had begun.
    const qsizetype firstOfSecond =
        std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.draw == 2; }) - shown.begin();
    for (qsizetype i = firstOfSecond; i < shown.size(); ++i)
        QCOMPARE(shown[i].draw, 2);
    QCOMPARE(form->winnerList->TextAt(1), NameOf(seen));
    QVERIFY(NameOf(seen) != NameOf(firstSeen));
    QCOMPARE(Entries(form->candidateList).size() + 2, rosterAtStart.size());
    QCOMPARE(RecordedNames(), Entries(form->winnerList));
}

void DrawTest::randomPressesConserveTheParticipants() {
    MakeForm(12);
    QRandomGenerator random(20261212);
    // Each Stop's winner is the photo painted last, if its draw painted one.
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
        } else {
            ++draw;
            Press();
        }
        QTest::qWait(int(random.bounded(60)));
    }
    if (form->startStopButton->text() == QStringLiteral("停止"))
        stop();
    // Most draws ran long enough to paint a photo: the rule was put to work.
    QVERIFY2(expected.size() >= 10, qPrintable(QString::number(expected.size())));
    QTRY_COMPARE(form->winnerList->Count(), int(expected.size()));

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
