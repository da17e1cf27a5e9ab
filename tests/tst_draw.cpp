// Start and Stop, and the draw worker, on real photo files.

#include "TestFolder.h"
#include "draw/CycleHistory.h"
#include "draw/DrawRandom.h"
#include "draw/DrawWorker.h"
#include "photo/PhotoBox.h"
#include "widgets/ErrorBox.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"

#include <QFile>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

int IndexFor(uint64_t counter, int32_t range) {
    const uint32_t state = uint32_t(counter) * 134775813u + 1u;
    return int((uint64_t(uint32_t(range)) * state) >> 32);
}

QColor ColourOf(int i) {
    return QColor::fromHsv((i * 360 / 12) % 360, 255, 255);
}

}  // namespace

class DrawTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void bitmapAcceptsWhatTheFullScanAccepts();
    void eachCandidateOncePerCycle();
    void winnerIsTheCandidateOnDisplay();
    void paintedPhotoWinsOverANewerOne();
    void emptyListHaltsUntilTheNextPress();
    void stopBeforeTheFirstPhotoMovesNobody();
    void deletedPhotoEndsTheDrawWithoutWinner();
    void stopAndStartBackToBack();
    void randomPressesConserveTheParticipants();
    void closingDuringADrawEndsPromptly();
    void threadCreationFailureIsReported();

private:
    void MakeForm(int photos);
    void Press() { form->startStopButton->click(); }
    QList<DrawWorker::Draw> Draws();
    QString NameOf(PhotoBox::ShowTag tag);
    QStringList RecordedNames() const;
    QColor OnDisplay() const { return form->photoBox->grab().toImage().pixelColor(104, 96); }
    QStringList Entries(ListBox* list) const;

    TestFolder* folder = nullptr;
    RaffleWindow* form = nullptr;
    QStringList rosterAtStart;
    std::mutex mutex;
    QList<DrawWorker::Draw> observed;
    QStringList boxes;
};

void DrawTest::initTestCase() {
    ErrorBox::SetPresenterForTesting([this](const QString&, const QString& text) { boxes << text; });
    DrawWorker::SetObserverForTesting([this](const DrawWorker::Draw& draw) {
        std::lock_guard lock(mutex);
        observed.append(draw);
    });
}

void DrawTest::cleanupTestCase() {
    DrawWorker::SetObserverForTesting({});
    ErrorBox::SetPresenterForTesting({});
}

void DrawTest::init() {
    folder = new TestFolder;
    boxes.clear();
    std::lock_guard lock(mutex);
    observed.clear();
}

void DrawTest::cleanup() {
    delete form;
    form = nullptr;
    delete folder;
    DrawClock::Restore();
}

void DrawTest::MakeForm(int photos) {
    for (int i = 0; i < photos; ++i)
        folder->SolidPhoto(QByteArray("p") + QByteArray::number(i) + ".JPG", QSize(16, 16), ColourOf(i));
    form = new RaffleWindow(folder->Path());
    rosterAtStart = Entries(form->candidateList);
    // The winner is what the window painted: it must be on a screen.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

QList<DrawWorker::Draw> DrawTest::Draws() {
    std::lock_guard lock(mutex);
    return observed;
}

// The candidate a shown photo belongs to, by its file.
QString DrawTest::NameOf(PhotoBox::ShowTag tag) {
    for (const DrawWorker::Draw& draw : Draws())
        if (draw.worker == tag.draw && draw.index == tag.index)
            return QString::fromUtf8(draw.fileName).chopped(4);
    return QString();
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
    // The same counter readings through the cycle history and through a
    // scan of all its slots accept the same indexes in the same order.
    for (const int32_t count : {1, 2, 7, 50}) {
        CycleHistory history(count);
        std::vector<int32_t> scanned(size_t(count), -1);
        int32_t scannedPosition = 0;
        for (uint64_t counter = 0; counter < 20000; counter += 3) {
            if (history.Full())
                history.Reset();
            if (scannedPosition >= count) {
                std::fill(scanned.begin(), scanned.end(), -1);
                scannedPosition = 0;
            }
            const int32_t r = IndexFor(counter, count);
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
    MakeForm(5);
    std::atomic<uint64_t> counter{1000};
    DrawClock::SetForTesting([&] { return std::optional<uint64_t>(counter.fetch_add(1)); });
    Press();
    QTRY_VERIFY_WITH_TIMEOUT(Draws().size() >= 16, 10000);
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 1);

    const QList<DrawWorker::Draw> draws = Draws();
    // The worker's first draw is always accepted: it used the first reading.
    QCOMPARE(draws.front().index, IndexFor(1000, 5));
    for (int cycle = 0; cycle + 5 <= draws.size(); cycle += 5) {
        QSet<int> shown;
        for (int i = cycle; i < cycle + 5; ++i)
            shown.insert(draws[i].index);
        QCOMPARE(shown.size(), 5);
    }
}

void DrawTest::winnerIsTheCandidateOnDisplay() {
    MakeForm(6);
    for (int round = 0; round < 3; ++round) {
        const int before = int(Draws().size());
        Press();
        QTRY_VERIFY(Draws().size() >= before + 3 && form->photoBox->PaintedTag().draw == Draws().back().worker);
        const PhotoBox::ShowTag seen = form->photoBox->PaintedTag();
        Press();
        QTRY_COMPARE(form->winnerList->Count(), round + 1);
        const QString winner = form->winnerList->TextAt(round);
        QCOMPARE(winner, NameOf(seen));
        QVERIFY(!Entries(form->candidateList).contains(winner));
        // On disk as soon as it is listed.
        QCOMPARE(RecordedNames(), Entries(form->winnerList));
        // The photo box still shows the winner's photo.
        const QColor shown = OnDisplay();
        QVERIFY2(qAbs(shown.hue() - ColourOf(winner.mid(1).toInt()).hue()) <= 6, qPrintable(shown.name()));
    }
    QCOMPARE(Entries(form->candidateList).size() + Entries(form->winnerList).size(), rosterAtStart.size());
}

void DrawTest::paintedPhotoWinsOverANewerOne() {
    MakeForm(6);
    Press();
    QTRY_VERIFY(!Draws().isEmpty() && form->photoBox->PaintedTag().draw == Draws().front().worker);
    const PhotoBox::ShowTag painted = form->photoBox->PaintedTag();
    // The event loop is not served now, so the window paints nothing while
    // the worker puts newer photos on display.
    const qsizetype shown = Draws().size();
    QElapsedTimer waited;
    waited.start();
    while (Draws().size() < shown + 2 && waited.elapsed() < 5000)
        QThread::msleep(1);
    QVERIFY(Draws().size() >= shown + 2);
    QCOMPARE(form->photoBox->PaintedTag(), painted);

    Press();  // Stop, taken before any of the newer photos was painted
    QTRY_COMPARE(form->winnerList->Count(), 1);
    QCOMPARE(form->winnerList->TextAt(0), NameOf(painted));
    // The painted photo stayed on display; the newer ones never showed.
    QCOMPARE(form->photoBox->PaintedTag(), painted);
    const QColor onDisplay = OnDisplay();
    QVERIFY2(qAbs(onDisplay.hue() - ColourOf(NameOf(painted).mid(1).toInt()).hue()) <= 6, qPrintable(onDisplay.name()));
}

void DrawTest::emptyListHaltsUntilTheNextPress() {
    MakeForm(0);
    Press();
    QCOMPARE(form->startStopButton->text(), QStringLiteral("停止"));
    QTest::qWait(100);
    QVERIFY(Draws().isEmpty());
    Press();
    QCOMPARE(form->startStopButton->text(), QStringLiteral("开始"));
    QVERIFY(form->stopRequested);
    QCOMPARE(form->winnerList->Count(), 0);
}

void DrawTest::stopBeforeTheFirstPhotoMovesNobody() {
    MakeForm(3);
    // The worker cannot even count the candidates before the window
    // thread serves it, so the Stop comes first.
    Press();
    Press();
    QTest::qWait(200);
    QVERIFY(Draws().isEmpty());
    QCOMPARE(Entries(form->candidateList), rosterAtStart);
    QCOMPARE(form->winnerList->Count(), 0);
}

void DrawTest::deletedPhotoEndsTheDrawWithoutWinner() {
    MakeForm(2);
    // Counter 0 draws index 0 of two, counter 16 index 1.
    QCOMPARE(IndexFor(0, 2), 0);
    QCOMPARE(IndexFor(16, 2), 1);
    std::atomic<int> reading{0};
    DrawClock::SetForTesting([&] { return std::optional<uint64_t>(reading++ == 0 ? 0 : 16); });
    folder->Remove(form->candidateList->FileNameAt(1));
    const QString first = form->candidateList->TextAt(0);

    Press();
    QTRY_COMPARE(Draws().size(), 1);
    QTest::qWait(100);
    QCOMPARE(Draws().size(), 1);  // the deleted photo's turn ended the draw
    QCOMPARE(form->startStopButton->text(), QStringLiteral("停止"));
    const QColor shown = OnDisplay();
    QVERIFY(qAbs(shown.hue() - ColourOf(first.mid(1).toInt()).hue()) <= 6);
    Press();
    QTest::qWait(100);
    QCOMPARE(form->startStopButton->text(), QStringLiteral("开始"));
    QCOMPARE(Entries(form->candidateList), rosterAtStart);
    QCOMPARE(form->winnerList->Count(), 0);
    QVERIFY(boxes.isEmpty());
}

void DrawTest::stopAndStartBackToBack() {
    MakeForm(6);
    Press();
    QTRY_VERIFY(Draws().size() >= 3);
    Press();
    Press();  // Start again before the first draw has moved its winner
    QTRY_VERIFY(Draws().size() >= 1 && Draws().back().worker != Draws().front().worker);
    QTRY_COMPARE(form->winnerList->Count(), 1);
    QTRY_COMPARE(form->photoBox->PaintedTag().draw, Draws().back().worker);
    const PhotoBox::ShowTag seen = form->photoBox->PaintedTag();
    Press();
    QTRY_COMPARE(form->winnerList->Count(), 2);

    // The first worker never drew again once the second had begun.
    const QList<DrawWorker::Draw> draws = Draws();
    const int second = draws.back().worker;
    const qsizetype firstOfSecond =
        std::find_if(draws.begin(), draws.end(), [&](const auto& d) { return d.worker == second; }) - draws.begin();
    for (qsizetype i = firstOfSecond; i < draws.size(); ++i)
        QCOMPARE(draws[i].worker, second);
    QCOMPARE(form->winnerList->TextAt(1), NameOf(seen));
    QCOMPARE(Entries(form->candidateList).size() + 2, rosterAtStart.size());
}

void DrawTest::randomPressesConserveTheParticipants() {
    MakeForm(12);
    QRandomGenerator random(20261212);
    // Each Stop's winner is the photo painted last, if its draw painted one
    // (a draw once stopped never paints again).
    QList<PhotoBox::ShowTag> expected;
    int stoppedDraw = 0;
    const auto stop = [&] {
        const PhotoBox::ShowTag seen = form->photoBox->PaintedTag();
        if (seen.draw > stoppedDraw)
            expected << seen;
        stoppedDraw = qMax(stoppedDraw, seen.draw);
        Press();
    };
    for (int press = 0; press < 60; ++press) {
        if (form->startStopButton->text() == QStringLiteral("停止"))
            stop();
        else
            Press();
        QTest::qWait(int(random.bounded(60)));
    }
    if (form->startStopButton->text() == QStringLiteral("停止"))
        stop();
    // Wait for every draw to end: the winners no longer change.
    int winners = -1;
    for (int settled = 0; settled < 5;) {
        QTest::qWait(60);
        const int now = form->winnerList->Count();
        settled = now == winners ? settled + 1 : 0;
        winners = now;
    }

    QStringList all = Entries(form->candidateList) + Entries(form->winnerList);
    all.sort();
    QStringList roster = rosterAtStart;
    roster.sort();
    QCOMPARE(all, roster);

    // One worker flips at a time.
    QList<int> order;
    for (const auto& draw : Draws()) {
        if (order.isEmpty() || order.back() != draw.worker) {
            QVERIFY2(!order.contains(draw.worker), "a previous worker drew again");
            order.append(draw.worker);
        }
    }
    // The winners are, in order, the photos painted last before each Stop.
    QStringList names;
    for (const PhotoBox::ShowTag& tag : expected)
        names << NameOf(tag);
    QCOMPARE(Entries(form->winnerList), names);
    QCOMPARE(RecordedNames(), names);
}

void DrawTest::closingDuringADrawEndsPromptly() {
    MakeForm(4);
    Press();
    QTRY_VERIFY(Draws().size() >= 2);
    QElapsedTimer timer;
    timer.start();
    delete form;
    form = nullptr;
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

void DrawTest::threadCreationFailureIsReported() {
    MakeForm(2);
    DrawWorker::FailCreationForTesting(EAGAIN);
    Press();
    DrawWorker::FailCreationForTesting(0);
    QCOMPARE(boxes, QStringList{QStringLiteral("Thread creation error: Resource temporarily unavailable.")});
    QCOMPARE(form->startStopButton->text(), QStringLiteral("开始"));
    Press();
    QCOMPARE(form->startStopButton->text(), QStringLiteral("停止"));
    Press();
}

QTEST_MAIN(DrawTest)
#include "tst_draw.moc"
