#include "DrawWorker.h"

#include "CycleHistory.h"
#include "DrawRandom.h"
#include "DrawSignals.h"
#include "photo/PhotoBox.h"
#include "widgets/Failure.h"
#include "widgets/ListBox.h"

#include <atomic>
#include <cstring>
#include <sys/prctl.h>
#include <system_error>

namespace {

std::function<void(const DrawWorker::Draw&)>& Observer() {
    static std::function<void(const DrawWorker::Draw&)> observer;
    return observer;
}

std::atomic<int>& WorkerCount() {
    static std::atomic<int> count{0};
    return count;
}

int& CreationError() {
    static int error = 0;
    return error;
}

// Strictly larger than the box in either direction: stretch over the box.
bool FitRule(int photoWidth, int photoHeight, int boxWidth, int boxHeight) {
    return photoWidth > boxWidth || photoHeight > boxHeight;
}

}  // namespace

DrawWorker::DrawWorker(DrawStage stage, std::shared_ptr<DrawSignals> predecessor)
    : number(++WorkerCount()), stage(std::move(stage)), drawSignals(std::make_shared<DrawSignals>()), predecessor(std::move(predecessor)) {
    try {
        if (CreationError() != 0)
            throw std::system_error(CreationError(), std::generic_category());
        thread = std::thread([this] { Execute(); });
    } catch (const std::system_error& e) {
        throw Failure(QStringLiteral("Thread creation error: %1").arg(QString::fromLocal8Bit(strerror(e.code().value()))));
    }
}

DrawWorker::~DrawWorker() {
    if (thread.joinable())
        thread.join();
}

void DrawWorker::SetObserverForTesting(std::function<void(const Draw&)> observer) {
    Observer() = std::move(observer);
}

void DrawWorker::FailCreationForTesting(int error) {
    CreationError() = error;
}

void DrawWorker::RequestStop() {
    drawSignals->RequestStop();
}

void DrawWorker::Abort() {
    drawSignals->Abort();
}

bool DrawWorker::Finished() const {
    return drawSignals->Finished();
}

// The edge of the worker's thread: a failure ends the draw silently, with
// no winner moved.
void DrawWorker::Execute() {
    // The default 50 us timer slack is added to every 20 ms pause; the
    // flipping pace is the pause plus the load, so keep it small.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    try {
        Body();
    } catch (...) {
    }
    drawSignals->MarkFinished();
}

void DrawWorker::Body() {
    DrawSignals& draw = *drawSignals;
    // Two workers never draw at once: the previous draw may still be moving
    // its winner, and the candidate count must be read after that.
    if (predecessor && !predecessor->WaitFinished(draw))
        return;
    predecessor.reset();

    ListBox* candidates = stage.candidates;
    const int32_t count = draw.CallOnWindowThread(candidates, [candidates] { return int32_t(candidates->Count()); });
    if (count <= 0)
        return;

    CycleHistory history(count);
    int32_t shown = -1;
    while (!draw.StopRequested()) {
        if (history.Full())
            history.Reset();
        ReseedFromCounter();
        const int32_t r = RandomBelow(count);
        if (history.Contains(r))
            continue;
        history.Add(r);
        shown = r;

        const QByteArray fileName = draw.CallOnWindowThread(candidates, [candidates, r] {
            if (r >= candidates->Count())
                throw Failure(QStringLiteral("List index out of bounds (%1)").arg(r));
            return candidates->FileNameAt(r);
        });
        if (Observer())
            Observer()({number, r, fileName});
        stage.photoBox->LoadPhoto(stage.photoFolder + fileName, FitRule);
        draw.Pause(std::chrono::milliseconds(kPauseMs));
    }

    // Closed meanwhile, or stopped before any photo of this draw was shown:
    // nobody has won.
    if (draw.Aborted() || shown < 0)
        return;
    ListBox* winners = stage.winners;
    draw.CallOnWindowThread(candidates, [candidates, winners, shown] {
        if (shown >= candidates->Count())
            throw Failure(QStringLiteral("List index out of bounds (%1)").arg(shown));
        winners->Append(candidates->TextAt(shown), candidates->FileNameAt(shown));
        candidates->DeleteAt(shown);
        return 0;
    });
}
