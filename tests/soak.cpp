// A bounded soak of the draw: thousands of draws over a few hundred photos
// of mixed sizes, Start and Stop pressed at random intervals, resident
// memory sampled. Not part of the test suite; run by scripts/soak.sh.
//
//     soak [SECONDS]

#include "JpegWriter.h"
#include "draw/DrawModel.h"
#include "photo/PhotoCache.h"
#include "photo/PhotoView.h"
#include "widgets/ErrorBox.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

// Reads the VmRSS line of the process's own status file, in kilobytes. atol skips the padding
// after the label. Returns 0 if no such line is found.
long ResidentKb() {
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (fgets(line, sizeof line, status))
        if (strncmp(line, "VmRSS:", 6) == 0)
            kb = atol(line + 6);
    fclose(status);
    return kb;
}

// Spins the event loop for ms milliseconds, handing it at most 5 ms per pass, so timers and paints
// run while the clock advances.
void RunFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Deterministic stripes: byte x of row y is (x·(seed%7+1) + y·(seed%5+1)) mod 256. E.g. seed 8
// gives the factors 2 and 4, so neighbouring seeds give different pictures.
QImage Photo(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size.width() * 3; ++x)
            line[x] = uchar((x * (seed % 7 + 1) + y * (seed % 5 + 1)) % 256);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 180;
    int boxes = 0;
    // Error boxes go to this callback, which only counts them for the final report.
    const auto presenter = ErrorBox::PresentElsewhere([&](const QString&, const QString&) { ++boxes; });

    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QSize sizes[] = {QSize(100, 80), QSize(209, 193), QSize(640, 480), QSize(2000, 1500)};
    for (int i = 0; i < 300; ++i) {
        // Every tenth photo (i%10 == 9) is the 2000x1500 one, and the rest cycle by i%3 through
        // the small sizes. E.g. i=9 is large, i=10 is 100x80, i=11 is 209x193.
        const QSize size = sizes[i % 10 == 9 ? 3 : i % 3];
        JpegWriter::Write(QFile::decodeName(folder) + QStringLiteral("p%1.JPG").arg(i), Photo(size, i));
    }

    long accepted = 0;

    // A fixed seed makes the press intervals repeat from run to run.
    QRandomGenerator random(1212);
    QElapsedTimer clock;
    clock.start();
    std::vector<long> samples;
    qint64 nextSample = 0;
    int presses = 0, forms = 0, winnersTotal = 0, stoppedWithDraws = 0, faults = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        // A fresh window on the same folder is opened whenever the previous one has drawn all its
        // candidates.
        auto form = std::make_unique<RaffleWindow>(folder);
        QObject::connect(&form->Model(), &DrawModel::PhotoShown, [&] { ++accepted; });
        ShowTag seen;
        QObject::connect(form->photoBox, &PhotoView::Painted, [&](ShowTag tag) { seen = tag; });
        form->show();
        ++forms;
        const int roster = form->candidateList->Count();
        // Draw numbers restart at 1 in each window. The loop ends when the candidate list is empty
        // or the time is up.
        for (int draw = 1; form->candidateList->Count() > 0 && clock.elapsed() < seconds * 1000LL; ++draw) {
            form->startStopButton->click();  // Start
            ++presses;
            RunFor(20 + int(random.bounded(280)));
            const int winners = form->winnerList->Count();
            // Every Stop after a photo of its draw was painted moves exactly
            // one entry.
            const bool seenThisDraw = seen.draw == draw;
            form->startStopButton->click();  // Stop
            ++presses;
            const int expected = winners + (seenThisDraw ? 1 : 0);
            QElapsedTimer settle;
            settle.start();
            // Waits up to 2 s for the expected winner, then a random 0 to 59 ms more, so that an
            // extra, late move would still be caught.
            while (form->winnerList->Count() < expected && settle.elapsed() < 2000)
                RunFor(2);
            RunFor(int(random.bounded(60)));
            // Two checks: the exact winner count, and no entry lost or doubled between the two
            // lists, whose counts must add up to the roster.
            if (form->winnerList->Count() != expected ||
                form->candidateList->Count() + form->winnerList->Count() != roster) {
                ++faults;
                fprintf(stderr, "fault: draw %d, %d winners, expected %d\n", draw, form->winnerList->Count(),
                        expected);
            }
            stoppedWithDraws += seenThisDraw;
            // Samples memory every 5 s of elapsed time, the first sample at the first draw.
            if (clock.elapsed() >= nextSample) {
                samples.push_back(ResidentKb());
                nextSample += 5000;
            }
        }
        winnersTotal += form->winnerList->Count();
    }
    // A quarter of the samples, but at least one. A 180 s run gives about 36 samples, so the first
    // and last 9 are compared.
    const size_t quarter = std::max<size_t>(1, samples.size() / 4);
    const long early = *std::max_element(samples.begin(), samples.begin() + quarter);
    const long late = *std::max_element(samples.end() - quarter, samples.end());
    printf("soak: %d s, %d windows, %d presses, %ld photos shown, %d winners (%d stops after a painted photo), "
           "%d decode error boxes, %d faults\n",
           seconds, forms, presses, accepted, winnersTotal, stoppedWithDraws, boxes, faults);
    printf("resident memory, sampled every 5 s: first %ld KB, max of the first quarter %ld KB, "
           "max of the last quarter %ld KB, overall max %ld KB\n",
           samples.front(), early, late, *std::max_element(samples.begin(), samples.end()));
    // Pictures are kept for their next showing up to the cache's budget;
    // beyond that, nothing may grow.
    const bool flat = late <= early + PhotoCache::kBudgetBytes / 1024 + 20 * 1024;
    printf("%s\n", faults == 0 && flat ? "soak passed" : "soak FAILED");
    return faults == 0 && flat ? 0 : 1;
}
