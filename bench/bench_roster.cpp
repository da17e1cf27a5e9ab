// Window creation with the roster of a 20,000-photo folder, against a plain
// listing of the same folder.

#include "widgets/ListBox.h"
#include "window/RaffleWindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kPhotos = 20000;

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
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_WindowWithRoster)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
