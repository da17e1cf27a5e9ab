#include "DrawWorker.h"

#include "CycleHistory.h"
#include "DecodePool.h"
#include "DrawRandom.h"
#include "DrawSignals.h"
#include "WinnerRecord.h"
#include "photo/BoxPicture.h"
#include "photo/PhotoBox.h"
#include "widgets/Failure.h"
#include "widgets/ListBox.h"

#include <QScopeGuard>

#include <atomic>
#include <deque>
#include <cstring>
#include <sys/prctl.h>
#include <system_error>

using Clock = std::chrono::steady_clock;

struct DrawWorker::Ahead {
    int32_t index = -1;
    QByteArray fileName;
    std::atomic<bool> cancelled{false};
    // Under the draw signals' lock:
    bool ready = false;
    std::shared_ptr<const BoxPicture> picture;
    std::exception_ptr failure;
};

namespace {

std::function<void(const DrawWorker::Draw&)>& Observer() {
    static std::function<void(const DrawWorker::Draw&)> observer;
    return observer;
}

DrawWorker::Prepare& StandInPrepare() {
    static DrawWorker::Prepare prepare;
    return prepare;
}

DrawWorker::Pace& StandInPace() {
    static DrawWorker::Pace pace;
    return pace;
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
    : number(++WorkerCount()), stage(std::move(stage)), drawSignals(std::make_shared<DrawSignals>()),
      predecessor(std::move(predecessor)) {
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

void DrawWorker::SetStandInsForTesting(Prepare prepare, Pace pace) {
    StandInPrepare() = std::move(prepare);
    StandInPace() = std::move(pace);
}

void DrawWorker::RequestStop(int winner) {
    drawSignals->RequestStop(winner);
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
    // The default 50 us timer slack is added to every wait for the next
    // photo's turn; keep the pace close to the pause.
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
    // its winner, and the candidates must be read after that.
    if (predecessor && !predecessor->WaitFinished(draw))
        return;
    predecessor.reset();

    // Only a draw's end changes the candidate list, and draws run one at a
    // time: what is read now holds for the whole draw.
    ListBox* candidates = stage.candidates;
    const std::vector<QByteArray> fileNames = draw.CallOnWindowThread(candidates, [candidates] {
        std::vector<QByteArray> names(size_t(qMax(0, candidates->Count())));
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = candidates->FileNameAt(int(i));
        return names;
    });
    if (fileNames.empty() || !Flip(fileNames) || draw.Aborted())
        return;
    // The window names the winner: the candidate whose photo it painted
    // last before it took the Stop. None when it painted none of this draw.
    const int winner = draw.Winner();
    if (winner >= 0)
        MoveWinner(winner);
}

// Shows photos until the Stop. False when a photo could not be loaded: the
// draw ends there, with the photo before it on display and no winner.
bool DrawWorker::Flip(const std::vector<QByteArray>& fileNames) {
    DrawSignals& draw = *drawSignals;
    const int32_t count = int32_t(fileNames.size());
    const int depth = stage.pool->Threads() + 1;
    CycleHistory history(count);
    std::deque<std::shared_ptr<Ahead>> ahead;
    // Photos drawn ahead but never shown are dropped, unmade if not begun.
    const auto dropAhead = qScopeGuard([&] {
        for (const std::shared_ptr<Ahead>& photo : ahead)
            photo->cancelled = true;
    });
    std::optional<Clock::time_point> due;  // when the photo on display may be replaced
    long shown = 0;
    while (!draw.StopRequested()) {
        while (int(ahead.size()) < depth) {
            const std::optional<int32_t> index = DrawIndex(history, count, ahead.empty() ? std::nullopt : due);
            if (!index)
                break;
            ahead.push_back(MakeReady(*index, fileNames[size_t(*index)]));
        }
        if (ahead.empty())
            continue;
        const std::shared_ptr<Ahead> next = ahead.front();
        if (!draw.WaitUntil([&] { return next->ready; }, Clock::time_point::max()))
            break;
        if (due)
            draw.WaitUntil([] { return false; }, *due);
        if (draw.StopRequested())
            break;
        ahead.pop_front();
        if (next->failure)
            return false;
        if (!stage.photoBox->Show(next->picture, {number, next->index}))
            break;  // the window has taken the Stop meanwhile
        ++shown;
        due = Clock::now() + (StandInPace() ? StandInPace()(shown) : kPause);
        if (Observer())
            Observer()({number, next->index, next->fileName});
    }
    return true;
}

// Draws until an index not yet in this cycle comes up. Rejected draws run
// back to back; near the end of a long cycle they are many, so now and
// then the clock is asked whether the next photo is due, which comes first.
std::optional<int32_t> DrawWorker::DrawIndex(CycleHistory& history, int32_t count,
                                             std::optional<Clock::time_point> due) {
    for (unsigned attempt = 1;; ++attempt) {
        if (history.Full())
            history.Reset();
        ReseedFromCounter();
        const int32_t r = RandomBelow(count);
        if (!history.Contains(r)) {
            history.Add(r);
            return r;
        }
        if (attempt % 256 == 0 && (drawSignals->StopRequested() || (due && Clock::now() >= *due)))
            return std::nullopt;
    }
}

std::shared_ptr<DrawWorker::Ahead> DrawWorker::MakeReady(int32_t index, const QByteArray& fileName) {
    auto photo = std::make_shared<Ahead>();
    photo->index = index;
    photo->fileName = fileName;
    stage.pool->Submit([photo, shared = drawSignals, box = stage.photoBox, path = stage.photoFolder + fileName] {
        if (photo->cancelled)
            return;
        std::shared_ptr<const BoxPicture> picture;
        std::exception_ptr failure;
        try {
            picture = StandInPrepare() ? StandInPrepare()(path) : box->Prepare(path, FitRule);
        } catch (...) {
            failure = std::current_exception();
        }
        shared->Notify([&] {
            photo->picture = std::move(picture);
            photo->failure = failure;
            photo->ready = true;
        });
    });
    return photo;
}

void DrawWorker::MoveWinner(int32_t winner) {
    ListBox* candidates = stage.candidates;
    ListBox* winners = stage.winners;
    const std::pair<QString, QByteArray> entry = drawSignals->CallOnWindowThread(candidates, [candidates, winner] {
        if (winner >= candidates->Count())
            throw Failure(QStringLiteral("List index out of bounds (%1)").arg(winner));
        return std::pair(candidates->TextAt(winner), candidates->FileNameAt(winner));
    });
    const QString& name = entry.first;
    const QByteArray& fileName = entry.second;
    // On disk first, here and not on the window thread: a winner that has
    // reached the list survives whatever comes next, a crash included.
    if (stage.record)
        stage.record->Append(number, name, fileName);
    drawSignals->CallOnWindowThread(candidates, [candidates, winners, winner, name, fileName] {
        winners->Append(name, fileName);
        candidates->DeleteAt(winner);
        return 0;
    });
}
