// Start and Stop, and the draw worker, on real photo files.

#include "TestFolder.h"
#include "Unit1/CycleHistory.h"
#include "Unit1/TForm1.h"
#include "Unit1/TMyFirstThread.h"
#include "display/PhotoBox.h"
#include "platform/ErrorBox.h"
#include "platform/TButton.h"
#include "platform/TRzListBox.h"
#include "random/DrawRandom.h"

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
    void emptyListHaltsUntilTheNextPress();
    void stopBeforeTheFirstPhotoMovesNobody();
    void deletedPhotoEndsTheDrawWithoutWinner();
    void stopAndStartBackToBack();
    void randomPressesConserveTheParticipants();
    void closingDuringADrawEndsPromptly();
    void threadCreationFailureIsReported();

private:
    void MakeForm(int photos);
    void Press() { form_->Button1->click(); }
    QList<TMyFirstThread::Draw> Draws();
    QStringList Entries(TRzListBox* list) const;

    TestFolder* folder_ = nullptr;
    TForm1* form_ = nullptr;
    QStringList roster_;
    std::mutex mutex_;
    QList<TMyFirstThread::Draw> draws_;
    QStringList boxes_;
};

void DrawTest::initTestCase() {
    ErrorBox::SetPresenterForTesting([this](const QString&, const QString& text) { boxes_ << text; });
    TMyFirstThread::SetObserverForTesting([this](const TMyFirstThread::Draw& draw) {
        std::lock_guard lock(mutex_);
        draws_.append(draw);
    });
}

void DrawTest::cleanupTestCase() {
    TMyFirstThread::SetObserverForTesting({});
    ErrorBox::SetPresenterForTesting({});
}

void DrawTest::init() {
    folder_ = new TestFolder;
    boxes_.clear();
    std::lock_guard lock(mutex_);
    draws_.clear();
}

void DrawTest::cleanup() {
    delete form_;
    form_ = nullptr;
    delete folder_;
    DrawClock::Restore();
}

void DrawTest::MakeForm(int photos) {
    for (int i = 0; i < photos; ++i)
        folder_->SolidPhoto(QByteArray("p") + QByteArray::number(i) + ".JPG", QSize(16, 16), ColourOf(i));
    form_ = new TForm1(folder_->Path());
    roster_ = Entries(form_->RzListBox1);
}

QList<TMyFirstThread::Draw> DrawTest::Draws() {
    std::lock_guard lock(mutex_);
    return draws_;
}

QStringList DrawTest::Entries(TRzListBox* list) const {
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
    QTRY_COMPARE(form_->RzListBox2->Count(), 1);

    const QList<TMyFirstThread::Draw> draws = Draws();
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
        QTRY_VERIFY(Draws().size() >= before + 3);
        Press();
        QTRY_COMPARE(form_->RzListBox2->Count(), round + 1);
        const TMyFirstThread::Draw last = Draws().back();
        const QString winner = form_->RzListBox2->TextAt(round);
        QCOMPARE(winner + ".JPG", QString::fromUtf8(last.fileName));
        QVERIFY(!Entries(form_->RzListBox1).contains(winner));
        // The photo box still shows the winner's photo.
        const int number = winner.mid(1).toInt();
        const QColor shown = form_->Image1->grab().toImage().pixelColor(104, 96);
        QVERIFY2(qAbs(shown.hue() - ColourOf(number).hue()) <= 6, qPrintable(shown.name()));
    }
    QCOMPARE(Entries(form_->RzListBox1).size() + Entries(form_->RzListBox2).size(), roster_.size());
}

void DrawTest::emptyListHaltsUntilTheNextPress() {
    MakeForm(0);
    Press();
    QCOMPARE(form_->Button1->text(), QStringLiteral("停止"));
    QTest::qWait(100);
    QVERIFY(Draws().isEmpty());
    Press();
    QCOMPARE(form_->Button1->text(), QStringLiteral("开始"));
    QVERIFY(form_->StopFlag);
    QCOMPARE(form_->RzListBox2->Count(), 0);
}

void DrawTest::stopBeforeTheFirstPhotoMovesNobody() {
    MakeForm(3);
    // The worker cannot even count the candidates before the window
    // thread serves it, so the Stop comes first.
    Press();
    Press();
    QTest::qWait(200);
    QVERIFY(Draws().isEmpty());
    QCOMPARE(Entries(form_->RzListBox1), roster_);
    QCOMPARE(form_->RzListBox2->Count(), 0);
}

void DrawTest::deletedPhotoEndsTheDrawWithoutWinner() {
    MakeForm(2);
    // Counter 0 draws index 0 of two, counter 16 index 1.
    QCOMPARE(IndexFor(0, 2), 0);
    QCOMPARE(IndexFor(16, 2), 1);
    std::atomic<int> reading{0};
    DrawClock::SetForTesting([&] { return std::optional<uint64_t>(reading++ == 0 ? 0 : 16); });
    folder_->Remove(form_->RzListBox1->FileNameAt(1));
    const QString first = form_->RzListBox1->TextAt(0);

    Press();
    QTRY_COMPARE(Draws().size(), 2);
    QTest::qWait(100);
    QCOMPARE(form_->Button1->text(), QStringLiteral("停止"));
    const QColor shown = form_->Image1->grab().toImage().pixelColor(104, 96);
    QVERIFY(qAbs(shown.hue() - ColourOf(first.mid(1).toInt()).hue()) <= 6);
    Press();
    QTest::qWait(100);
    QCOMPARE(form_->Button1->text(), QStringLiteral("开始"));
    QCOMPARE(Entries(form_->RzListBox1), roster_);
    QCOMPARE(form_->RzListBox2->Count(), 0);
    QVERIFY(boxes_.isEmpty());
}

void DrawTest::stopAndStartBackToBack() {
    MakeForm(6);
    Press();
    QTRY_VERIFY(Draws().size() >= 3);
    Press();
    Press();  // Start again before the first draw has moved its winner
    QTRY_VERIFY(Draws().size() >= 1 && Draws().back().worker != Draws().front().worker);
    QTRY_COMPARE(form_->RzListBox2->Count(), 1);
    Press();
    QTRY_COMPARE(form_->RzListBox2->Count(), 2);

    // The first worker never drew again once the second had begun.
    const QList<TMyFirstThread::Draw> draws = Draws();
    const int second = draws.back().worker;
    const qsizetype firstOfSecond =
        std::find_if(draws.begin(), draws.end(), [&](const auto& d) { return d.worker == second; }) - draws.begin();
    for (qsizetype i = firstOfSecond; i < draws.size(); ++i)
        QCOMPARE(draws[i].worker, second);
    QCOMPARE(form_->RzListBox2->TextAt(1) + ".JPG", QString::fromUtf8(draws.back().fileName));
    QCOMPARE(Entries(form_->RzListBox1).size() + 2, roster_.size());
}

void DrawTest::randomPressesConserveTheParticipants() {
    MakeForm(12);
    QRandomGenerator random(20261212);
    for (int press = 0; press < 60; ++press) {
        Press();
        QTest::qWait(int(random.bounded(60)));
    }
    if (form_->Button1->text() == QStringLiteral("停止"))
        Press();
    // Wait for every draw to end: the winners no longer change.
    int winners = -1;
    for (int settled = 0; settled < 5;) {
        QTest::qWait(60);
        const int now = form_->RzListBox2->Count();
        settled = now == winners ? settled + 1 : 0;
        winners = now;
    }

    QStringList all = Entries(form_->RzListBox1) + Entries(form_->RzListBox2);
    all.sort();
    QStringList roster = roster_;
    roster.sort();
    QCOMPARE(all, roster);

    // One worker flips at a time, and each one that showed a photo moved exactly one winner.
    const QList<TMyFirstThread::Draw> draws = Draws();
    QList<int> order;
    for (const auto& draw : draws) {
        if (order.isEmpty() || order.back() != draw.worker) {
            QVERIFY2(!order.contains(draw.worker), "a previous worker drew again");
            order.append(draw.worker);
        }
    }
    QCOMPARE(form_->RzListBox2->Count(), int(order.size()));
    // The winners are, in order, the last photo each worker showed.
    for (int i = 0; i < order.size(); ++i) {
        const auto last = std::find_if(draws.rbegin(), draws.rend(), [&](const auto& d) { return d.worker == order[i]; });
        QCOMPARE(form_->RzListBox2->TextAt(i) + ".JPG", QString::fromUtf8(last->fileName));
    }
}

void DrawTest::closingDuringADrawEndsPromptly() {
    MakeForm(4);
    Press();
    QTRY_VERIFY(Draws().size() >= 2);
    QElapsedTimer timer;
    timer.start();
    delete form_;
    form_ = nullptr;
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

void DrawTest::threadCreationFailureIsReported() {
    MakeForm(2);
    TMyFirstThread::FailCreationForTesting(EAGAIN);
    Press();
    TMyFirstThread::FailCreationForTesting(0);
    QCOMPARE(boxes_, QStringList{QStringLiteral("Thread creation error: Resource temporarily unavailable.")});
    QCOMPARE(form_->Button1->text(), QStringLiteral("开始"));
    Press();
    QCOMPARE(form_->Button1->text(), QStringLiteral("停止"));
    Press();
}

QTEST_MAIN(DrawTest)
#include "tst_draw.moc"
