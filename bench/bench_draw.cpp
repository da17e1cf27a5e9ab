// Measures the draw as the audience sees it, each figure against a baseline
// of the same run:
// - photos painted per second with phone photos (12 and 24 megapixels),
//   against the same with small photos, in the window and in full screen
//   on a 1920 x 1080 and a 3840 x 2160 screen;
// - the window thread's longest busy stretch while flipping;
// - the time from the Stop press to the winner's entry in the winner list;
// - the gaps between photos on display at the end of a cycle of 100,000
//   candidates, the loads stood in for, against cycles of 50;
// - the peak resident memory while flipping, against small photos;
// - with a prize plan in full screen at 3840 x 2160, draw after draw, the
//   band naming a new prize after each Stop: photos painted per second,
//   the window thread's longest busy stretch and the longest Stop to the
//   winner's entry, against the same draws without a plan;
// - with the draw's sounds played to a sound server of the benchmark's
//   own, draw after draw, the window thread's longest busy stretch and
//   photos painted per second, against the same draws with --mute, and
//   with no sound server at all.
// Each flipping runs in a child process of its own, so that its memory is
// its own.
//
//     bench_draw                  all of it but the party
//     bench_draw --party [FILTER] a party's photos: 150 and 500 participants
//                                 with detailed 12 MP photos, 24 of 24 and of
//                                 50 MP, in the window and full screen, the
//                                 rows whose name holds FILTER; long, and
//                                 its photos (several GB) are made once and
//                                 kept beside the executable
//     bench_draw --flip FOLDER S [WxH] [OPENED]  one flipping of S seconds
//                                 (the child), in full screen on a W x H
//                                 screen if given ("window" for none), the
//                                 Start pressed OPENED ms after the window
//                                 opened (300 if not given)
//     bench_draw --stop           the Stop alone
//     bench_draw --prizes         the draws with a plan against without
//     bench_draw --rounds FOLDER WxH plan|none  the draws of one side (the child)
//     bench_draw --sound          the draws with sound against --mute
//     bench_draw --sounding FOLDER on|muted  the draws of one side (the child)

#include "JpegWriter.h"
#include "NullSoundServer.h"
#include "ProcessStatus.h"
#include "PhonePhoto.h"
#include "draw/DrawModel.h"
#include "draw/PrizePlan.h"
#include "photo/PhotoSource.h"
#include "photo/PhotoView.h"
#include "photo/ReadyPhoto.h"
#include "sound/DrawSounds.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"

#include <QDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Serves the event loop for ms, blocking in between as the real program does.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// The window thread's busy stretches: from taking an event to being done
// with it, the events it handles inside that one included.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth;
            return handled;
        }
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        --depth;
        if (timing) {
            longest = std::max(longest, Ms(Clock::now() - start));
            longestCpu = std::max(longestCpu, ThreadCpuMs() - cpuStart);
        }
        if (timing && Ms(Clock::now() - start) > 1 && qEnvironmentVariableIsSet("BENCH_DRAW_SLOW"))
            fprintf(stderr, "slow event: type %d to %s, %.2f ms, %.2f ms processor\n", int(event->type()),
                    receiver->metaObject()->className(), Ms(Clock::now() - start), ThreadCpuMs() - cpuStart);
        return handled;
    }

    bool timing = false;
    double longest = 0;
    // The same stretches in the window thread's own processor time: what
    // the program spends, less what other processes on a busy machine take
    // from it meanwhile.
    double longestCpu = 0;

private:
    int depth = 0;
};

// Counts the photos the box paints.
class Watch : public QObject {
public:
    explicit Watch(PhotoView* box) {
        connect(box, &PhotoView::Painted, this, [this](ShowTag tag) {
            if (counting && tag != last)
                ++painted;
            last = tag;
        });
    }

    bool counting = false;
    ShowTag last;
    long painted = 0;
};

// Stands in for the photo files: every photo is the same small picture,
// ready at once.
class StandInPhotos : public PhotoSource {
public:
    StandInPhotos() {
        auto photo = std::make_shared<ReadyPhoto>();
        photo->image = QImage(4, 4, QImage::Format_RGB32);
        photo->image.fill(Qt::gray);
        photo->naturalSize = QSize(4, 4);
        photo->stretch = false;
        ready = {LoadOutcome::Kind::Ready, std::move(photo), {}};
    }

    void Open() override {}
    int Depth() const override { return 2; }
    Cancel Load(const QByteArray&, Delivery done) override {
        done(ready);
        return [] {};
    }

private:
    LoadOutcome ready;
};

// The child: flips the folder's photos for a while, then prints the photos
// painted per second, the longest busy stretch in ms, the peak memory in kB
// and the longest busy stretch in ms of the thread's own processor time.
int Flip(const QByteArray& folder, int seconds, bool fullScreen, int openedMs) {
    RaffleWindow window(folder);
    if (fullScreen)
        window.EnterFullScreen();
    else
        window.show();
    RunFor(openedMs);
    Watch watch(window.photoBox);
    auto* app = static_cast<TimedApplication*>(qApp);
    watch.counting = app->timing = true;
    const Clock::time_point start = Clock::now();
    window.startStopButton->click();
    RunFor(seconds * 1000);
    const double elapsed = Ms(Clock::now() - start) / 1000;
    watch.counting = app->timing = false;
    window.startStopButton->click();
    RunFor(200);
    printf("%.2f %.2f %ld %.2f\n", watch.painted / elapsed, app->longest, ProcessStatusKb("VmHWM:"), app->longestCpu);
    return 0;
}

struct Flipping {
    double paintedPerSecond = 0;
    double longestBusyMs = 0;
    double peakMb = 0;
    double longestBusyCpuMs = 0;
    // From the child's start, which opens the window, until the store held
    // the party's pictures; negative when it never did before the Start.
    double preparedS = -1;
};

// What the child's store holds while it lives.
struct StoreWatch {
    QString folder;
    int pictures = 0;
};

int PicturesIn(const QString& folder) {
    return int(QDir(folder).entryList({QStringLiteral("*.px")}, QDir::Files).size());
}

// screen: full screen on a screen of that size; empty for the window.
// openedMs: how long the window is open before the Start press.
// watch: when its folder is set, how long the store takes to hold that
// many pictures is looked at while the window stands open.
Flipping FlipInChild(const QString& folder, int seconds, QSize screen = QSize(), int openedMs = 300,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                     const StoreWatch& watch = {}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProcessEnvironment(environment);
    QStringList arguments = {"--flip", folder, QString::number(seconds)};
    arguments << (screen.isEmpty() ? QStringLiteral("window")
                                   : QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    arguments << QString::number(openedMs);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    double preparedS = -1;
    if (!watch.folder.isEmpty() && child.waitForStarted()) {
        const Clock::time_point opened = Clock::now();
        while (preparedS < 0 && Ms(Clock::now() - opened) < openedMs && child.state() == QProcess::Running) {
            if (PicturesIn(watch.folder) >= watch.pictures)
                preparedS = Ms(Clock::now() - opened) / 1000;
            else
                child.waitForFinished(50);
        }
    }
    child.waitForFinished(seconds * 1000 + openedMs + 60000);
    const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
    if (figures.size() != 4)
        return {};
    return {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble() / 1024, figures[3].toDouble(),
            preparedS};
}

QString MakeFolder(QTemporaryDir& dir, QSize size, int count) {
    const QString folder = dir.path() + QStringLiteral("/%1x%2").arg(size.width()).arg(size.height());
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QColor tone = QColor::fromHsv(i * 360 / count, 200, 220);
        QFile file(folder + QStringLiteral("/p%1.JPG").arg(i, 2, 10, QChar('0')));
        file.open(QIODevice::WriteOnly);
        file.write(JpegWriter::Encode(PhonePhoto::Make(size, tone, quint32(i)), JpegWriter::Kind::Colour, 90));
    }
    return folder;
}

void MeasurePace() {
    constexpr int kPhotos = 24;
    constexpr int kSeconds = 10;
    QTemporaryDir dir;
    const QString small = MakeFolder(dir, QSize(200, 150), kPhotos);
    const QString twelve = MakeFolder(dir, QSize(4000, 3000), kPhotos);
    const QString twentyFour = MakeFolder(dir, QSize(6000, 4000), kPhotos);
    printf("pace: %d photos each, flipped for %d s from the Start press (the first cycle decodes every photo)\n",
           kPhotos, kSeconds);
    const auto report = [](const char* name, const Flipping& flipping, const Flipping& base) {
        printf("  %s: %.2f photos painted/s = %.1f %% of the baseline, longest busy stretch %.2f ms, peak %.1f MB\n",
               name, flipping.paintedPerSecond, 100 * flipping.paintedPerSecond / base.paintedPerSecond,
               flipping.longestBusyMs, flipping.peakMb);
    };
    const Flipping base = FlipInChild(small, kSeconds);
    printf("  window, small 200 x 150: %.2f photos painted/s, longest busy stretch %.2f ms, peak %.1f MB (baseline)\n",
           base.paintedPerSecond, base.longestBusyMs, base.peakMb);
    report("window, 12 MP 4000 x 3000", FlipInChild(twelve, kSeconds), base);
    report("window, 24 MP 6000 x 4000", FlipInChild(twentyFour, kSeconds), base);
    for (const QSize screen : {QSize(1920, 1080), QSize(3840, 2160)}) {
        const Flipping fullBase = FlipInChild(small, kSeconds, screen);
        printf("  full screen %d x %d, small 200 x 150: %.2f photos painted/s, longest busy stretch %.2f ms, peak "
               "%.1f MB (baseline)\n",
               screen.width(), screen.height(), fullBase.paintedPerSecond, fullBase.longestBusyMs, fullBase.peakMb);
        const QByteArray name = QStringLiteral("full screen %1 x %2, 12 MP 4000 x 3000")
                                    .arg(screen.width()).arg(screen.height()).toUtf8();
        report(name.constData(), FlipInChild(twelve, kSeconds, screen), fullBase);
    }
}

// Eight places, so that the band names a prize anew after every Stop, the
// last time with every place taken.
PrizePlan BenchPlan() {
    return {{{QStringLiteral("三等奖"), 3, QStringLiteral("蓝牙音箱")},
             {QStringLiteral("二等奖"), 3, QStringLiteral("扫地机器人")},
             {QStringLiteral("一等奖"), 2, QStringLiteral("笔记本电脑")}}};
}

constexpr int kPrizeRounds = 8;
constexpr int kPrizeRoundSeconds = 3;

// The child: draws kPrizeRounds times in full screen, with the plan or
// without, each draw flipping for kPrizeRoundSeconds; prints the photos
// painted per second of flipping, the window thread's longest busy stretch
// from the first Start to the last winner's band painted, and the longest
// time from a Stop to the winner's entry, in ms.
int DrawRounds(const QByteArray& folder, bool withPlan) {
    RaffleWindow window(folder);
    if (withPlan)
        window.UsePlan(BenchPlan());
    window.EnterFullScreen();
    RunFor(300);
    Watch watch(window.photoBox);
    auto* app = static_cast<TimedApplication*>(qApp);
    double flipping = 0, stopLongest = 0;
    app->timing = true;
    for (int round = 0; round < kPrizeRounds; ++round) {
        watch.counting = true;
        const Clock::time_point start = Clock::now();
        window.startStopButton->click();
        RunFor(kPrizeRoundSeconds * 1000);
        // A Stop before the draw's first photo is painted moves nobody.
        while (watch.last.draw != round + 1)
            RunFor(10);
        flipping += Ms(Clock::now() - start) / 1000;
        watch.counting = false;
        const int rows = window.winnerList->Count();
        const Clock::time_point stop = Clock::now();
        window.startStopButton->click();
        while (window.winnerList->Count() == rows) {
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
            if (Ms(Clock::now() - stop) > 5000) {
                fprintf(stderr, "rounds: no winner in round %d\n", round);
                break;
            }
        }
        stopLongest = std::max(stopLongest, Ms(Clock::now() - stop));
        // The band's new text is painted meanwhile.
        RunFor(200);
    }
    app->timing = false;
    printf("%.2f %.2f %.2f %.2f\n", watch.painted / flipping, app->longest, stopLongest, app->longestCpu);
    return 0;
}

void MeasurePrizes() {
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, QSize(4000, 3000), 24);
    printf("prizes: full screen 3840 x 2160, 12 MP 4000 x 3000, %d draws of %d s each, the band naming the next "
           "prize after every Stop; each side twice, alternating\n",
           kPrizeRounds, kPrizeRoundSeconds);
    struct Side {
        double pace = 0, busyLongest = 0, stopLongest = 0, busyLongestCpu = 0;
        int runs = 0;
    } sides[2];
    for (int run = 0; run < 4; ++run) {
        const bool withPlan = run % 2 == 1;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--rounds", folder, "3840x2160", withPlan ? "plan" : "none"});
        child.waitForFinished(kPrizeRounds * (kPrizeRoundSeconds + 6) * 1000 + 60000);
        const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        if (figures.size() != 4) {
            fprintf(stderr, "prizes: run %d gave no figures\n", run);
            continue;
        }
        Side& side = sides[withPlan];
        side.pace += figures[0].toDouble();
        side.busyLongest = std::max(side.busyLongest, figures[1].toDouble());
        side.stopLongest = std::max(side.stopLongest, figures[2].toDouble());
        side.busyLongestCpu = std::max(side.busyLongestCpu, figures[3].toDouble());
        ++side.runs;
    }
    for (const bool withPlan : {false, true}) {
        const Side& side = sides[withPlan];
        const double pace = side.runs ? side.pace / side.runs : 0;
        const double base = sides[0].runs ? sides[0].pace / sides[0].runs : 0;
        printf("  %s: %.2f photos painted/s = %.1f %% of without, longest busy stretch %.2f ms (%.2f ms of the "
               "thread's processor time), longest Stop to winner %.2f ms%s\n",
               withPlan ? "with the plan" : "without a plan (baseline)", pace, base > 0 ? 100 * pace / base : 0,
               side.busyLongest, side.busyLongestCpu, side.stopLongest, side.runs == 2 ? "" : " (runs missing)");
    }
}

constexpr int kSoundRounds = 5;
constexpr int kSoundFlipMs = 2000;
constexpr int kSoundFanfareMs = 2600;

// The child: draws kSoundRounds times in the window with the draw's sounds
// (PULSE_SERVER names the server), muted or not, each draw flipping for
// kSoundFlipMs and its fanfare let ring to its end; prints the photos
// painted per second of flipping, the window thread's longest busy stretch
// from the first Start to the last fanfare's end, in ms, and the same in
// the thread's processor time.
int DrawSounding(const QByteArray& folder, bool muted) {
    DrawSounds sounds(folder, muted, qgetenv("PULSE_SERVER"));
    RaffleWindow window(folder);
    window.UseSounds(sounds);
    window.show();
    // Ready, or said that there is no sound.
    RunFor(1500);
    Watch watch(window.photoBox);
    auto* app = static_cast<TimedApplication*>(qApp);
    double flipping = 0;
    app->timing = true;
    for (int round = 0; round < kSoundRounds; ++round) {
        watch.counting = true;
        const Clock::time_point start = Clock::now();
        window.startStopButton->click();
        RunFor(kSoundFlipMs);
        flipping += Ms(Clock::now() - start) / 1000;
        watch.counting = false;
        window.startStopButton->click();
        RunFor(kSoundFanfareMs);
    }
    app->timing = false;
    printf("%.2f %.2f %.2f\n", watch.painted / flipping, app->longest, app->longestCpu);
    return 0;
}

void MeasureSound() {
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, QSize(200, 150), 24);
    NullSoundServer server;
    if (!server.Running()) {
        printf("sound: no sound server could be started; not measured\n");
        return;
    }
    printf("sound: the window, small 200 x 150, %d draws of %d s each, every fanfare to its end, played to a "
           "PulseAudio null sink; each side twice, in turn\n",
           kSoundRounds, kSoundFlipMs / 1000);
    struct Side {
        const char* name;
        const char* mode;
        QByteArray server;
        double pace = 0, busyLongest = 0, busyLongestCpu = 0;
        int runs = 0;
    } sides[] = {{"--mute (baseline)", "muted", server.Address()},
                 {"sound on", "on", server.Address()},
                 {"no sound server", "on", "unix:" + QFile::encodeName(dir.filePath("no-server"))}};
    for (int run = 0; run < 6; ++run) {
        Side& side = sides[run % 3];
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", QString::fromLocal8Bit(side.server));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--sounding", folder, side.mode});
        child.waitForFinished(kSoundRounds * (kSoundFlipMs + kSoundFanfareMs) + 60000);
        const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        if (figures.size() != 3) {
            fprintf(stderr, "sound: run %d gave no figures\n", run);
            continue;
        }
        side.pace += figures[0].toDouble();
        side.busyLongest = std::max(side.busyLongest, figures[1].toDouble());
        side.busyLongestCpu = std::max(side.busyLongestCpu, figures[2].toDouble());
        ++side.runs;
    }
    const double base = sides[0].runs ? sides[0].pace / sides[0].runs : 0;
    for (const Side& side : sides) {
        const double pace = side.runs ? side.pace / side.runs : 0;
        printf("  %s: %.2f photos painted/s = %.1f %% of the baseline, longest busy stretch %.2f ms (%.2f ms of "
               "the thread's processor time)%s\n",
               side.name, pace, base > 0 ? 100 * pace / base : 0, side.busyLongest, side.busyLongestCpu,
               side.runs == 2 ? "" : " (runs missing)");
    }
}

// The photos of a party, made once and kept beside the executable: making
// 500 photos of 12 MP takes minutes. A folder counts as made when its
// last file is there.
QString PartyFolder(const QString& name, QSize size, int count, PhonePhoto::Middle middle, int quality = 90) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/party-photos/") + name;
    const auto fileName = [&](int i) { return folder + QStringLiteral("/p%1.JPG").arg(i, 3, 10, QChar('0')); };
    if (QFile::exists(fileName(count - 1)))
        return folder;
    QDir().mkpath(folder);
    fprintf(stderr, "making %d photos of %d x %d in %s\n", count, size.width(), size.height(), qPrintable(folder));
    for (int i = 0; i < count; ++i) {
        if (QFile::exists(fileName(i)))
            continue;
        const QColor tone = QColor::fromHsv(i * 360 / count, 200, 220);
        const QImage photo = PhonePhoto::Make(size, tone, quint32(i), middle);
        // Written whole under another name first, so that a run cut short
        // leaves no half photo under the photo's own.
        QFile file(fileName(i) + QStringLiteral(".part"));
        file.open(QIODevice::WriteOnly);
        file.write(JpegWriter::Encode(photo, JpegWriter::Kind::Colour, quality));
        file.close();
        QFile::rename(file.fileName(), fileName(i));
    }
    return folder;
}

// A party's first count photos of another folder, as links to the same files.
QString PartySubset(const QString& name, const QString& from, int count) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/party-photos/") + name;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString file = QStringLiteral("/p%1.JPG").arg(i, 3, 10, QChar('0'));
        if (!QFile::exists(folder + file))
            QFile::link(QDir(folder).relativeFilePath(from + file), folder + file);
    }
    return folder;
}

// Pace, peak memory and longest busy stretch of a party's photos against
// small photos, for the number of participants the raffle really meets.
// Each set is flipped twice: started 300 ms after the window opened, on a
// cold store of prepared pictures, then after the window stood open for
// `prepareMs`, as an operator opens it before the party.
void MeasureParty(const QString& filter) {
    constexpr int kSeconds = 8;
    const QString smallFolder = PartyFolder("small-150", QSize(200, 150), 150, PhonePhoto::Middle::Detailed);
    // Each set's photos are made when a row first needs them.
    const auto twelve500 = [] { return PartyFolder("12mp-500", QSize(4000, 3000), 500, PhonePhoto::Middle::Detailed); };
    const auto twelve150 = [&] { return PartySubset("12mp-150", twelve500(), 150); };
    const auto twentyFour = [] { return PartyFolder("24mp-24", QSize(6000, 4000), 24, PhonePhoto::Middle::Detailed); };
    const auto fifty = [] { return PartyFolder("50mp-24", QSize(8160, 6120), 24, PhonePhoto::Middle::Detailed); };
    // The prepared pictures go to a folder of the benchmark's own.
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/party-cache");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache);
    struct Set {
        const char* name;
        std::function<QString()> folder;
        int count;
        int prepareMs;  // long enough for two busy cores to prepare them all at 3840 x 2160
    };
    const Set sets[] = {{"12 MP x 150", twelve150, 150, 30000},
                        {"12 MP x 500", twelve500, 500, 90000},
                        {"24 MP x 24", twentyFour, 24, 6000},
                        {"50 MP x 24", fifty, 24, 10000}};
    printf("party: detailed photos over the whole frame, flipped for %d s from the Start press, against 150 "
           "small photos\n", kSeconds);
    for (const QSize screen : {QSize(), QSize(1920, 1080), QSize(3840, 2160)}) {
        const QString where = screen.isEmpty() ? QStringLiteral("window")
                                               : QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height());
        if (!filter.isEmpty() && !where.contains(filter) &&
            std::none_of(std::begin(sets), std::end(sets), [&](const Set& set) {
                return (where + ", " + set.name).contains(filter);
            }))
            continue;
        QDir(cache).removeRecursively();
        const Flipping base = FlipInChild(smallFolder, kSeconds, screen, 300, environment);
        printf("  %s, small 200 x 150 x 150: %.2f photos painted/s, longest busy stretch %.2f ms (%.2f ms on the "
               "processor), peak %.1f MB (baseline)\n",
               qPrintable(where), base.paintedPerSecond, base.longestBusyMs, base.longestBusyCpuMs, base.peakMb);
        fflush(stdout);
        for (const Set& set : sets) {
            const QString name = where + ", " + set.name;
            if (!filter.isEmpty() && !where.contains(filter) && !name.contains(filter))
                continue;
            for (const bool prepared : {false, true}) {
                if (prepared && qEnvironmentVariableIsSet("BENCH_PARTY_COLD_ONLY"))
                    continue;
                QDir(cache).removeRecursively();
                const int opened = prepared ? set.prepareMs : 300;
                const StoreWatch watch = {prepared ? cache + QStringLiteral("/photo-raffle") : QString(), set.count};
                const Flipping flipping = FlipInChild(set.folder(), kSeconds, screen, opened, environment, watch);
                QString preparedIn;
                if (prepared && flipping.preparedS < 0)
                    preparedIn = QStringLiteral(", not all prepared by the Start");
                else if (prepared)
                    preparedIn = QStringLiteral(", all prepared %1 s after the window opened")
                                     .arg(flipping.preparedS, 0, 'f', 1);
                printf("  %s, %s: %.2f photos painted/s = %.1f %% of the baseline, longest busy stretch %.2f ms "
                       "(%.2f ms on the processor), peak %.1f MB%s\n",
                       qPrintable(name),
                       prepared ? qPrintable(QStringLiteral("open %1 s before Start").arg(opened / 1000))
                                : "cold, Start at once",
                       flipping.paintedPerSecond, 100 * flipping.paintedPerSecond / base.paintedPerSecond,
                       flipping.longestBusyMs, flipping.longestBusyCpuMs, flipping.peakMb, qPrintable(preparedIn));
                fflush(stdout);
            }
        }
    }
    QDir(cache).removeRecursively();
}

// From the Stop press to the winner's entry in the winner list.
void MeasureStop() {
    QTemporaryDir dir;
    const QString folder = MakeFolder(dir, QSize(4000, 3000), 30);
    RaffleWindow window(QFile::encodeName(folder) + '/');
    window.show();
    RunFor(300);
    ShowTag painted;
    QObject::connect(window.photoBox, &PhotoView::Painted, [&](ShowTag tag) { painted = tag; });
    std::vector<double> latencies;
    for (int round = 0; round < 15; ++round) {
        window.startStopButton->click();
        RunFor(300 + round * 17);
        // A Stop before the draw's first photo is painted moves nobody.
        while (painted.draw != round + 1)
            RunFor(10);
        const int winners = window.winnerList->Count();
        const Clock::time_point stop = Clock::now();
        window.startStopButton->click();
        while (window.winnerList->Count() == winners) {
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
            if (Ms(Clock::now() - stop) > 5000) {
                fprintf(stderr, "stop: no winner in round %d\n", round);
                break;
            }
        }
        latencies.push_back(Ms(Clock::now() - stop));
    }
    std::sort(latencies.begin(), latencies.end());
    printf("stop: from the press to the winner's entry, 12 MP photos: median %.2f ms, max %.2f ms, against the "
           "shortest showing of a photo, %lld ms\n",
           latencies[latencies.size() / 2], latencies.back(), static_cast<long long>(DrawModel::kPause.count()));
}

// Gaps between photos on display at the real pace, the photos stood in for:
// a draw over count candidates shows its first `unpaced` photos without
// pause and the rest, up to `total`, at the real pace.
std::vector<double> PacedGaps(long count, long unpaced, long total) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    for (long i = 0; i < count; ++i)
        QFile(QString::fromUtf8(folder) + QString::number(i) + QStringLiteral(".JPG")).open(QIODevice::WriteOnly);
    StandInPhotos photos;
    DrawModel::Seams seams;
    seams.pace = [unpaced](long shown) {
        return shown < unpaced ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(DrawModel::kPause);
    };
    RaffleWindow window(folder, std::move(seams), &photos);
    window.show();
    std::vector<Clock::time_point> shows;
    shows.reserve(size_t(total));
    QObject::connect(&window.Model(), &DrawModel::PhotoShown, [&] { shows.push_back(Clock::now()); });
    window.startStopButton->click();
    while (long(shows.size()) < total)
        RunFor(50);
    window.startStopButton->click();
    RunFor(200);

    std::vector<double> gaps;
    for (long i = unpaced + 1; i < total; ++i)
        gaps.push_back(Ms(shows[size_t(i)] - shows[size_t(i - 1)]));
    return gaps;
}

// The end of a cycle of 100,000 candidates, where nearly every draw is
// rejected, against cycles of 50, where none takes long: what remains in
// the baseline is the machine's own jitter in waking threads on time.
void MeasureLongCycle() {
    constexpr long kCount = 100000;
    const auto report = [](const char* name, std::vector<double> gaps) {
        std::sort(gaps.begin(), gaps.end());
        printf("  %s: %zu gaps, median %.3f ms, 99th percentile %.3f ms, longest %.3f ms\n", name, gaps.size(),
               gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back());
    };
    printf("long cycle: gaps between photos on display at the end of a cycle and into the next, pause %lld ms\n",
           static_cast<long long>(DrawModel::kPause.count()));
    report("100000 candidates, the last 400 of the cycle and the first 100 of the next",
           PacedGaps(kCount, kCount - 400, kCount + 100));
    report("50 candidates (baseline), 10 cycles", PacedGaps(50, 0, 500));
}

}  // namespace

int main(int argc, char** argv) {
    // Full screen flips on an offscreen screen of the size asked for.
    const bool flip = argc >= 4 && strcmp(argv[1], "--flip") == 0;
    const bool fullScreen = flip && argc >= 5 && strcmp(argv[4], "window") != 0;
    const bool rounds = argc == 5 && strcmp(argv[1], "--rounds") == 0;
    QTemporaryDir configDir;
    if (fullScreen || rounds) {
        const QStringList size = QString::fromLatin1(argv[rounds ? 3 : 4]).split(u'x');
        QFile config(configDir.filePath(QStringLiteral("screens.json")));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral(R"({"screens": [{"name": "projector", "x": 0, "y": 0, "width": %1, "height": %2,
                                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                         .arg(size.value(0), size.value(1))
                         .toUtf8());
        config.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TimedApplication app(argc, argv);
    if (flip)
        return Flip(QFile::encodeName(QString::fromLocal8Bit(argv[2])) + '/', atoi(argv[3]), fullScreen,
                    argc >= 6 ? atoi(argv[5]) : 300);
    if (rounds)
        return DrawRounds(QFile::encodeName(QString::fromLocal8Bit(argv[2])) + '/', strcmp(argv[4], "plan") == 0);
    if (argc >= 2 && strcmp(argv[1], "--party") == 0) {
        MeasureParty(argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--stop") == 0) {
        MeasureStop();
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--prizes") == 0) {
        MeasurePrizes();
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "--sounding") == 0)
        return DrawSounding(QFile::encodeName(QString::fromLocal8Bit(argv[2])) + '/', strcmp(argv[3], "muted") == 0);
    if (argc == 2 && strcmp(argv[1], "--sound") == 0) {
        MeasureSound();
        return 0;
    }
    MeasureLongCycle();
    MeasureStop();
    MeasurePace();
    MeasurePrizes();
    MeasureSound();
    return 0;
}
