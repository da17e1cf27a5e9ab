// Measures the draw: its pace against the limit set by the pause and the
// photo loads, the longest wait for the last photo of a long cycle, and the
// time from Stop to the winner's move.
//
//     bench_draw

#include "JpegWriter.h"
#include "draw/CycleHistory.h"
#include "draw/DrawRandom.h"
#include "draw/DrawWorker.h"
#include "photo/PhotoFile.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

QImage Grainy(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size.width() * 3; ++x)
            line[x] = uchar(qBound(0, (x / 3 + y) % 256 + int(random.bounded(31)) - 15, 255));
    }
    return image;
}

void RunFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Pace and Stop latency, with the real window, worker and photo box.
void MeasureDraw() {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray jpeg = JpegWriter::Encode(Grainy(QSize(720, 540)), JpegWriter::Kind::Colour, 88);
    for (int i = 0; i < 1000; ++i) {
        QFile file(QFile::decodeName(folder) + QStringLiteral("p%1.JPG").arg(i, 4, 10, QChar('0')));
        file.open(QIODevice::WriteOnly);
        file.write(jpeg);
    }
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 1000; ++i)
        PhotoFile::Load(folder + QStringLiteral("p%1.JPG").arg(i, 4, 10, QChar('0')).toUtf8());
    const double loadMs = Ms(Clock::now() - start) / 1000;
    const double limit = 1000.0 / (int(DrawWorker::kPause.count()) + loadMs);

    std::atomic<int> accepted{0};
    DrawWorker::SetObserverForTesting([&](const DrawWorker::Draw&) { ++accepted; });
    RaffleWindow form(folder);
    form.show();
    RunFor(200);
    form.startStopButton->click();
    RunFor(500);  // settle
    const int before = accepted;
    start = Clock::now();
    RunFor(5000);
    const double rate = (accepted - before) / (Ms(Clock::now() - start) / 1000);
    form.startStopButton->click();
    RunFor(200);

    printf("pace: %.0f KB photos, load %.3f ms: %.2f photos/s against the limit %.2f photos/s: %.1f %%\n",
           jpeg.size() / 1024.0, loadMs, rate, limit, 100 * rate / limit);

    std::vector<double> latencies;
    for (int round = 0; round < 15; ++round) {
        form.startStopButton->click();
        RunFor(150 + round * 7);
        const int winners = form.winnerList->Count();
        const Clock::time_point stop = Clock::now();
        form.startStopButton->click();
        while (form.winnerList->Count() == winners)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        latencies.push_back(Ms(Clock::now() - stop));
    }
    std::sort(latencies.begin(), latencies.end());
    printf("stop latency: median %.2f ms, max %.2f ms, against one pass of %.2f ms\n", latencies[latencies.size() / 2],
           latencies.back(), int(DrawWorker::kPause.count()) + loadMs);
    DrawWorker::SetObserverForTesting({});
}

// The draw loop with the loads and pauses left out: the time from one
// accepted index to the next is then all rejected draws.
template <class Shown>
double LongestGapToTheLast(int32_t count, Shown& history) {
    Clock::time_point last = Clock::now();
    double longest = 0;
    while (!history.Full()) {
        ReseedFromCounter();
        const int32_t r = RandomBelow(count);
        if (history.Contains(r))
            continue;
        history.Add(r);
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, Ms(now - last));
        last = now;
    }
    return longest;
}

// The cycle history answered by a scan of all its slots.
class ScannedHistory {
public:
    explicit ScannedHistory(int32_t count) : slotValues(size_t(count), -1) {}
    bool Full() const { return position >= int32_t(slotValues.size()); }
    bool Contains(int32_t index) const { return std::find(slotValues.begin(), slotValues.end(), index) != slotValues.end(); }
    void Add(int32_t index) { slotValues[size_t(position++)] = index; }

private:
    std::vector<int32_t> slotValues;
    int32_t position = 0;
};

template <class History>
void FillAllBut(History& history, int32_t count, int32_t left) {
    for (int32_t i = 0; i < count; ++i)
        if (i != left)
            history.Add(i);
}

void MeasureScale() {
    constexpr int32_t kCount = 100000;
    CycleHistory whole(kCount);
    const double bitmapCycle = LongestGapToTheLast(kCount, whole);
    printf("scale: %d candidates, whole cycle, bitmap: longest gap %.3f ms (+ %d ms pause)\n", kCount, bitmapCycle,
           int(DrawWorker::kPause.count()));

    CycleHistory lastBitmap(kCount);
    FillAllBut(lastBitmap, kCount, 4242);
    ScannedHistory lastScanned(kCount);
    FillAllBut(lastScanned, kCount, 4242);
    const double bitmapLast = LongestGapToTheLast(kCount, lastBitmap);
    const double scannedLast = LongestGapToTheLast(kCount, lastScanned);
    printf("scale: %d candidates, the last index of a cycle: bitmap %.3f ms, full scan %.1f ms\n", kCount,
           bitmapLast, scannedLast);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MeasureScale();
    MeasureDraw();
    return 0;
}
