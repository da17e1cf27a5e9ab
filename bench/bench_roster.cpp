// Window creation with the roster of a 20,000-photo folder, against a plain
// listing of the same folder; and a restart going on with a record of 1,000
// winners, against the same folder with no record.

#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"
#include "widgets/ListBox.h"
#include "window/RaffleWindow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kPhotos = 20000;

// A static folder and flag, so the 20,000 empty files are created on the first call only and
// reused by every later call. The folder is removed at exit.
QByteArray Folder() {
    static QTemporaryDir dir;
    static bool made = false;
    const QByteArray path = QFile::encodeName(dir.path()) + '/';
    if (!made) {
        for (int i = 0; i < kPhotos; ++i)
            close(open((path + "participant-" + QByteArray::number(i) + ".JPG").constData(), O_CREAT | O_WRONLY, 0644));
        made = true;
    }
    return path;
}

void BM_PlainListing(benchmark::State& state) {
    const QByteArray folder = Folder();
    for (auto _ : state) {
        int count = 0;
        DIR* dir = opendir(folder.constData());
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}

void BM_WindowWithRoster(benchmark::State& state) {
    const QByteArray folder = Folder();
    for (auto _ : state) {
        auto* form = new RaffleWindow(folder);
        benchmark::DoNotOptimize(form->candidateList->Count());
        // Deletion is paused out, so only construction with its roster is timed. Reading Count
        // keeps the construction from being optimised away.
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
}

// A party of 1,200 photos, 1,000 of them recorded winners when withRecord.
QByteArray PartyFolder(bool withRecord) {
    // One folder per case, indexed by the bool. An existing p0.JPG marks the folder as already
    // made, so repetitions reuse it.
    static QTemporaryDir dirs[2];
    QTemporaryDir& dir = dirs[withRecord];
    const QByteArray path = QFile::encodeName(dir.path()) + '/';
    if (QFile::exists(QFile::decodeName(path) + QStringLiteral("p0.JPG")))
        return path;
    // The record text is built in both cases but written to a file only when withRecord is true.
    QByteArray record = "\xEF\xBB\xBF" + QByteArray(WinnerRecord::kHeader) + "\r\n";
    for (int i = 0; i < 1200; ++i) {
        const QByteArray name = "p" + QByteArray::number(i);
        close(open((path + name + ".JPG").constData(), O_CREAT | O_WRONLY, 0644));
        // Photos p0 to p999 get draw numbers 1 to 1000, while p1000 to p1199 stay unrecorded,
        // leaving 200 not yet drawn.
        if (i < 1000)
            record += "2026-12-13T20:15:03+08:00," + QByteArray::number(i + 1) + "," + name + "," + name + ".JPG\r\n";
    }
    if (withRecord) {
        QFile file(QFile::decodeName(path) + QStringLiteral("winners.csv"));
        file.open(QIODevice::WriteOnly);
        file.write(record);
    }
    return path;
}

// What a start does before its window shows: the record found and read, the
// window made, and the raffle gone on with.
void Restart(benchmark::State& state, bool withRecord) {
    const QByteArray folder = PartyFolder(withRecord);
    for (auto _ : state) {
        // With no record the reading has no winners and ContinueFrom is skipped, so the no-record
        // case times only the lookup, the reading and the window.
        const RecordReading reading = RecordReader::ReadTogether(WinnerRecord::Existing(folder));
        auto* form = new RaffleWindow(folder);
        if (!reading.winners.empty())
            form->ContinueFrom(reading.winners, WinnerRecord::GoesOnIn(folder, reading.winners));
        benchmark::DoNotOptimize(form->winnerList->Count());
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
}

void BM_StartWithNoRecord(benchmark::State& state) {
    Restart(state, false);
}

void BM_StartWith1000Winners(benchmark::State& state) {
    Restart(state, true);
}

// Five repetitions each, reported only as aggregates (mean, median and standard deviation).
BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_WindowWithRoster)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_StartWithNoRecord)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_StartWith1000Winners)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
