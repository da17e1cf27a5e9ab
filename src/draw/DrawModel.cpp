#include "DrawModel.h"

#include "RecordReader.h"
#include "base/PreciseTimer.h"
#include "base/ThreadCheck.h"
#include "desktop/FolderListing.h"
#include "photo/ReadyPhoto.h"

#include <QHash>

#include <algorithm>
#include <functional>

using Clock = std::chrono::steady_clock;

DrawModel::DrawModel(const QByteArray& photoFolder, PhotoSource& photos, Seams seams, QObject* parent)
    : QObject(parent), photoFolder(photoFolder), photos(photos), random(std::move(seams.random)),
      pace(std::move(seams.pace)), startThread(std::move(seams.startThread)), record(photoFolder) {
    dueTimer = new PreciseTimer(this);
    connect(dueTimer, &PreciseTimer::Fired, this, &DrawModel::Advance);
}

DrawModel::~DrawModel() {
    CheckOnOwnThread(this, "DrawModel");
    // A draw still running is abandoned: no winner. Winners already decided
    // are written to the end before the record goes.
    EndFlipping();
    recordThread.reset();
}

bool DrawModel::StretchesOverBox(int photoWidth, int photoHeight, int boxWidth, int boxHeight) {
    return photoWidth > boxWidth || photoHeight > boxHeight;
}

void DrawModel::UsePlan(PrizePlan prizePlan) {
    CheckOnOwnThread(this, "DrawModel");
    plan = std::move(prizePlan);
    taken.assign(plan.prizes.size(), 0);
}

int DrawModel::PlanIndexOf(const QString& prize) const {
    for (size_t i = 0; i < plan.prizes.size(); ++i)
        if (plan.prizes[i].name == prize)
            return int(i);
    return -1;
}

std::optional<int> DrawModel::CurrentPrize() const {
    for (size_t i = 0; i < plan.prizes.size(); ++i)
        if (taken[i] < plan.prizes[i].places)
            return int(i);
    return std::nullopt;
}

void DrawModel::AddCandidate(const Entry& entry) {
    CheckOnOwnThread(this, "DrawModel");
    // Listed first: a candidate that a view cannot take (it raises) is no
    // candidate, so that the model never holds one that is not shown.
    emit CandidateAdded(entry.name, entry.fileName);
    candidates.push_back(entry);
}

DrawModel::Continuation DrawModel::ContinueFrom(const std::vector<RecordedWinner>& recorded,
                                                const QByteArray& recordPath) {
    CheckOnOwnThread(this, "DrawModel");
    QHash<QString, int> rowOfFile;
    for (int row = 0; row < int(candidates.size()); ++row)
        rowOfFile.insert(FolderListing::DecodeName(candidates[size_t(row)].fileName), row);
    const QHash<QString, int> inFolder = rowOfFile;
    Continuation continuation;
    std::vector<int> takenRows;
    const size_t before = winners.size();
    int lastDraw = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        const RecordedWinner& line = recorded[i];
        lastDraw = std::max(lastDraw, line.draw);
        if (line.Voids()) {
            // The latest winner of that draw, by the same photo, not yet voided.
            for (size_t w = winners.size(); w-- > before;) {
                Winner& winner = winners[w];
                if (winner.draw == line.draw && !winner.voided &&
                    FolderListing::DecodeName(winner.entry.fileName) == line.fileName) {
                    winner.voided = true;
                    break;
                }
            }
            continue;
        }
        const int row = rowOfFile.value(line.fileName, -1);
        if (row >= 0) {
            takenRows.push_back(row);
            rowOfFile.remove(line.fileName);
        } else if (!inFolder.contains(line.fileName)) {
            continuation.photosGone.push_back(i);
        }
        const QByteArray fileName = row >= 0 ? candidates[size_t(row)].fileName : line.fileName.toUtf8();
        winners.push_back({{line.name, fileName}, line.draw, line.prize, false});
    }
    for (size_t w = before; w < winners.size(); ++w)
        if (const int prize = PlanIndexOf(winners[w].prize); prize >= 0 && !winners[w].voided)
            ++taken[size_t(prize)];
    std::sort(takenRows.begin(), takenRows.end(), std::greater<>());
    for (const int row : takenRows) {
        candidates.erase(candidates.begin() + row);
        emit CandidateRemoved(row);
    }
    for (size_t w = before; w < winners.size(); ++w) {
        emit WinnerMoved(-1, int(w));
        if (winners[w].voided)
            emit WinnerVoided(int(w));
    }
    drawNumber = std::max(drawNumber, lastDraw);
    record.ContinueIn(recordPath);
    return continuation;
}

bool DrawModel::MayVoid(int winner) const {
    return stopRequested && winner >= 0 && winner < int(winners.size()) && !winners[size_t(winner)].voided;
}

// The place is free at once, so that the next Start redraws it; the lists
// show the void once the record on disk has it.
void DrawModel::Void(int winner) {
    CheckOnOwnThread(this, "DrawModel");
    if (!MayVoid(winner))
        return;
    Winner& voided = winners[size_t(winner)];
    voided.voided = true;
    if (const int prize = PlanIndexOf(voided.prize); prize >= 0)
        --taken[size_t(prize)];
    OpenRecordThread();
    recordThread->RunThenReply(
        this,
        [this, voided] {
            return record.Append(voided.draw, voided.entry.name, voided.entry.fileName, voided.prize,
                                 QString::fromUtf8(WinnerRecord::kVoided));
        },
        [this, winner, number = voided.draw](const Result<void>& recorded) {
            if (!recorded.Ok())
                SayOnStderr("void of the winner of draw " + QByteArray::number(number) +
                            " not recorded: " + recorded.Error().text.toUtf8());
            emit WinnerVoided(winner);
        });
}

void DrawModel::Start() {
    CheckOnOwnThread(this, "DrawModel");
    if (AllPrizesDrawn() || !stopRequested)
        return;
    photos.Open();
    OpenRecordThread();
    ++drawNumber;
    stopRequested = false;
    endedByFailure = false;
    drawPrize = CurrentPrize();
    // Only a Stop changes the candidates, and a draw runs until its Stop:
    // the count holds for the whole draw.
    history = CycleHistory(int32_t(candidates.size()));
    shown = 0;
    due.reset();
    flipping = !candidates.empty();
    if (flipping)
        emit FlippingStarted();
    Advance();
}

void DrawModel::OpenRecordThread() {
    if (!recordThread)
        recordThread = std::make_unique<TaskPool>("winner record", 1, TaskPool::Priority::Normal,
                                                  TaskPool::AtClose::FinishWaiting, startThread);
}

// Shows the next photo once it is ready and the one on display has had its
// time, and draws the photos after it, until one of the two is still to come.
void DrawModel::Advance() {
    // A photo source may hand a photo over while it is being asked for it.
    if (advancing)
        return;
    advancing = true;
    while (flipping) {
        DrawAhead();
        if (ahead.empty() || !ahead.front().outcome)
            break;  // Delivered comes back here
        if (due && Clock::now() < *due) {
            dueTimer->StartAt(*due);
            break;
        }
        const Ahead next = std::move(ahead.front());
        ahead.pop_front();
        if (next.outcome->kind == LoadOutcome::Kind::EndsDraw) {
            // The photo before it stays on display, and nobody wins.
            endedByFailure = true;
            EndFlipping();
            emit FlippingEnded();
            break;
        }
        Show(next.index, *next.outcome);
    }
    advancing = false;
}

void DrawModel::DrawAhead() {
    while (int(ahead.size()) < photos.Depth()) {
        const std::optional<int32_t> index = DrawIndex(!ahead.empty());
        if (!index)
            return;
        const uint64_t serial = nextSerial++;
        ahead.push_back(Ahead{serial, *index, {}, std::nullopt});
        PhotoSource::Cancel cancel = photos.Load(photoFolder + candidates[size_t(*index)].fileName,
                                                 [this, serial](const LoadOutcome& outcome) { Delivered(serial, outcome); });
        // The source may have delivered already, and Delivered left it in place.
        for (Ahead& photo : ahead)
            if (photo.serial == serial)
                photo.cancel = std::move(cancel);
    }
}

// Draws until an index not yet in this cycle comes up. Rejected draws run
// back to back; near the end of a long cycle they are many, so now and then
// the clock is asked whether the photo on display has had its time: if it
// has, the photo ready next goes first, and the search goes on after it.
std::optional<int32_t> DrawModel::DrawIndex(bool mayGiveUp) {
    const int32_t count = int32_t(candidates.size());
    for (unsigned attempt = 1;; ++attempt) {
        if (history.Full())
            history.Reset();
        random.ReseedFromCounter();
        const int32_t r = random.Below(count);
        if (!history.Contains(r)) {
            history.Add(r);
            return r;
        }
        if (mayGiveUp && attempt % 256 == 0 && due && Clock::now() >= *due)
            return std::nullopt;
    }
}

void DrawModel::Delivered(uint64_t serial, const LoadOutcome& outcome) {
    CheckOnOwnThread(this, "DrawModel");
    for (Ahead& photo : ahead) {
        if (photo.serial == serial) {
            photo.outcome = outcome;
            Advance();
            return;
        }
    }
}

void DrawModel::Show(int32_t index, const LoadOutcome& outcome) {
    lastShown = {ShowTag{drawNumber, index}, outcome};
    emit PhotoChosen(outcome.photo, lastShown.tag);
    ++shown;
    due = Clock::now() + (pace ? pace(shown) : std::chrono::nanoseconds(kPause));
    emit PhotoShown(drawNumber, index, candidates[size_t(index)].fileName);
}

void DrawModel::EndFlipping() {
    flipping = false;
    // Photos drawn ahead but never shown are dropped, unmade if not begun.
    for (Ahead& photo : ahead)
        if (photo.cancel)
            photo.cancel();
    ahead.clear();
    dueTimer->Stop();
}

void DrawModel::Painted(ShowTag tag) {
    CheckOnOwnThread(this, "DrawModel");
    if (tag != lastShown.tag)
        return;
    painted = lastShown;
    // A broken photo is reported the first time it is painted, once per
    // file for the whole run: it comes round again in every cycle, and a
    // box each time would bury the raffle under boxes.
    const LoadOutcome& outcome = painted.outcome;
    if (outcome.kind == LoadOutcome::Kind::ReportOnce && !reportedFiles.contains(outcome.photo->path)) {
        reportedFiles.insert(outcome.photo->path);
        emit FailureToReport(outcome.failure.text);
    }
}

void DrawModel::Stop() {
    CheckOnOwnThread(this, "DrawModel");
    if (stopRequested)
        return;
    stopRequested = true;
    const bool wasFlipping = flipping;
    EndFlipping();
    if (wasFlipping)
        emit FlippingEnded();
    // What the audience saw stays: a photo shown but not yet painted is
    // taken back.
    if (lastShown.tag != painted.tag) {
        lastShown = painted;
        emit PhotoChosen(painted.outcome.photo, painted.tag);
    }
    if (!endedByFailure)
        DecideWinner();
}

// The winner is the candidate whose photo the box painted last before the
// Stop: what the audience saw. Nobody wins when this draw painted none. The
// winner leaves the candidates at once, so that the next draw cannot show
// them again; the views move the entry once the record on disk has it, so
// that a winner listed survives whatever comes next, a crash included.
void DrawModel::DecideWinner() {
    if (painted.tag.draw != drawNumber || painted.tag.index < 0)
        return;
    const int row = painted.tag.index;
    const Entry winner = candidates[size_t(row)];
    const QString prize = drawPrize ? plan.prizes[size_t(*drawPrize)].name : QString();
    if (drawPrize)
        ++taken[size_t(*drawPrize)];
    candidates.erase(candidates.begin() + row);
    const int index = int(winners.size());
    winners.push_back({winner, drawNumber, prize, false});
    // A winner not recorded is listed all the same: the room saw them win.
    recordThread->RunThenReply(
        this,
        [this, number = drawNumber, winner, prize] {
            return record.Append(number, winner.name, winner.fileName, prize);
        },
        [this, number = drawNumber, row, index](const Result<void>& recorded) {
            if (!recorded.Ok())
                SayOnStderr("winner of draw " + QByteArray::number(number) +
                            " not recorded: " + recorded.Error().text.toUtf8());
            emit WinnerMoved(row, index);
        });
    emit WinnerDecided(index);
}
