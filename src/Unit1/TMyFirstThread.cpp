#include "TMyFirstThread.h"

#include "CycleHistory.h"
#include "DrawSignals.h"
#include "TForm1.h"
#include "display/PhotoBox.h"
#include "platform/Failure.h"
#include "platform/TRzListBox.h"
#include "random/DrawRandom.h"

#include <atomic>
#include <cstring>
#include <sys/prctl.h>
#include <system_error>

namespace {

std::function<void(const TMyFirstThread::Draw&)>& Observer() {
    static std::function<void(const TMyFirstThread::Draw&)> observer;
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

TMyFirstThread::TMyFirstThread(std::shared_ptr<DrawSignals> predecessor)
    : number_(++WorkerCount()), signals_(std::make_shared<DrawSignals>()), predecessor_(std::move(predecessor)) {
    try {
        if (CreationError() != 0)
            throw std::system_error(CreationError(), std::generic_category());
        thread_ = std::thread([this] { Execute(); });
    } catch (const std::system_error& e) {
        throw Failure(QStringLiteral("Thread creation error: %1").arg(QString::fromLocal8Bit(strerror(e.code().value()))));
    }
}

TMyFirstThread::~TMyFirstThread() {
    if (thread_.joinable())
        thread_.join();
}

void TMyFirstThread::SetObserverForTesting(std::function<void(const Draw&)> observer) {
    Observer() = std::move(observer);
}

void TMyFirstThread::FailCreationForTesting(int error) {
    CreationError() = error;
}

void TMyFirstThread::RequestStop() {
    signals_->RequestStop();
}

void TMyFirstThread::Abort() {
    signals_->Abort();
}

bool TMyFirstThread::Finished() const {
    return signals_->Finished();
}

// The edge of the worker's thread: a failure ends the draw silently, with
// no winner moved.
void TMyFirstThread::Execute() {
    // The default 50 us timer slack is added to every 20 ms pause; the
    // flipping pace is the pause plus the load, so keep it small.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    try {
        Body();
    } catch (...) {
    }
    signals_->MarkFinished();
}

void TMyFirstThread::Body() {
    DrawSignals& draw = *signals_;
    // Two workers never draw at once: the previous draw may still be moving
    // its winner, and the candidate count must be read after that.
    if (predecessor_ && !predecessor_->WaitFinished(draw))
        return;
    predecessor_.reset();

    TForm1* form = Form1;
    const int32_t count = draw.CallOnWindowThread(form, [form] { return int32_t(form->RzListBox1->Count()); });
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

        const QByteArray fileName = draw.CallOnWindowThread(form, [form, r] {
            if (r >= form->RzListBox1->Count())
                throw Failure(QStringLiteral("List index out of bounds (%1)").arg(r));
            return form->RzListBox1->FileNameAt(r);
        });
        if (Observer())
            Observer()({number_, r, fileName});
        form->Image1->LoadPhoto(form->ProgramFolder() + fileName, FitRule);
        draw.Pause(std::chrono::milliseconds(kPauseMs));
    }

    // Closed meanwhile, or stopped before any photo of this draw was shown:
    // nobody has won.
    if (draw.Aborted() || shown < 0)
        return;
    draw.CallOnWindowThread(form, [form, shown] {
        TRzListBox* candidates = form->RzListBox1;
        if (shown >= candidates->Count())
            throw Failure(QStringLiteral("List index out of bounds (%1)").arg(shown));
        form->RzListBox2->Append(candidates->TextAt(shown), candidates->FileNameAt(shown));
        candidates->DeleteAt(shown);
        return 0;
    });
}
