#include "DrawModel.h"

#include "RecordReader.h"
#include "base/PreciseTimer.h"
#include "base/ThreadCheck.h"
#include "desktop/FolderListing.h"
#include "photo/ReadyPhoto.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <functional>

using Clock = std::chrono::steady_clock;

namespace {

// Off unless asked for (QT_LOGGING_RULES="photo-raffle.draw.info=true"):
// each draw started, each photo painted and each reported, and the one on
// display when Stop came, on stderr. The end-to-end tests read it to know
// what the program did and showed.
Q_LOGGING_CATEGORY(drawLog, "photo-raffle.draw", QtWarningMsg)

}  // namespace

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
    SayPrizeChanges();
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
    // Listed first: a candidate that the list cannot take (it raises) is
    // no candidate, so that the model never holds one that is not shown.
    candidateItems.Append(entry.name, entry.fileName);
    candidates.push_back(entry);
}

DrawModel::Continuation DrawModel::ContinueFrom(const std::vector<RecordedWinner>& recorded,
                                                const QByteArray& recordPath) {
    CheckOnOwnThread(this, "DrawModel");
    // Two files whose names differ only in bytes that are no UTF-8 may read
    // as one text: a line that holds the bytes is matched by them, one
    // without first by its text's own bytes, then by the text as the folder
    // listing reads names.
    QHash<QByteArray, int> rowOfBytes;
    QHash<QString, int> rowOfText;
    for (int row = 0; row < int(candidates.size()); ++row) {
        const QByteArray& fileName = candidates[size_t(row)].fileName;
        rowOfBytes.insert(fileName, row);
        const QString text = FolderListing::DecodeName(fileName);
        if (!rowOfText.contains(text))
            rowOfText.insert(text, row);
    }
    const QHash<QByteArray, int> bytesInFolder = rowOfBytes;
    const QHash<QString, int> textInFolder = rowOfText;
    const auto rowOf = [&](const RecordedWinner& line) {
        if (!line.fileNameBytes.isEmpty())
            return rowOfBytes.value(line.fileNameBytes, -1);
        const int row = rowOfBytes.value(line.fileName.toUtf8(), -1);
        return row >= 0 ? row : rowOfText.value(line.fileName, -1);
    };
    const auto sameFile = [](const Entry& entry, const RecordedWinner& line) {
        return line.fileNameBytes.isEmpty() ? FolderListing::DecodeName(entry.fileName) == line.fileName
                                            : entry.fileName == line.fileNameBytes;
    };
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
                if (winner.draw == line.draw && !winner.voided && sameFile(winner.entry, line)) {
                    winner.voided = true;
                    break;
                }
            }
            continue;
        }
        const int row = rowOf(line);
        if (row >= 0) {
            takenRows.push_back(row);
            const QByteArray& fileName = candidates[size_t(row)].fileName;
            rowOfBytes.remove(fileName);
            if (const QString text = FolderListing::DecodeName(fileName); rowOfText.value(text, -1) == row)
                rowOfText.remove(text);
        } else if (line.fileNameBytes.isEmpty() ? !textInFolder.contains(line.fileName)
                                                : !bytesInFolder.contains(line.fileNameBytes)) {
            continuation.photosGone.push_back(i);
        }
        const QByteArray fileName = row >= 0                        ? candidates[size_t(row)].fileName
                                    : line.fileNameBytes.isEmpty() ? line.fileName.toUtf8()
                                                                   : line.fileNameBytes;
        winners.push_back({{line.name, fileName}, line.draw, line.prize, false});
    }
    for (size_t w = before; w < winners.size(); ++w)
        if (const int prize = PlanIndexOf(winners[w].prize); prize >= 0 && !winners[w].voided)
            ++taken[size_t(prize)];
    std::sort(takenRows.begin(), takenRows.end(), std::greater<>());
    QByteArrayList leaving;
    for (const int row : takenRows) {
        leaving.push_back(candidates[size_t(row)].fileName);
        candidates.erase(candidates.begin() + row);
    }
    ListRecorded(int(before), int(winners.size() - before), leaving, VoidsToo::Listed);
    for (size_t w = before; w < winners.size(); ++w)
        if (winners[w].voided)
            emit VoidRecorded(int(w));
    drawNumber = std::max(drawNumber, lastDraw);
    record.ContinueIn(recordPath);
    SayPrizeChanges();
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
    SayPrizeChanges();
    OpenRecordThread();
    recordThread->RunThenReply(
        this,
        [this, voided] {
            return record.Append(voided.draw, voided.entry.name, voided.entry.fileName, voided.prize,
                                 QString::fromUtf8(WinnerRecord::kVoided));
        },
        [this, winner, number = voided.draw](const Result<WinnerRecord::Written>& recorded) {
            NoteWhereRecorded(recorded, "void of the winner of draw " + QByteArray::number(number));
            winnerItems.MarkVoided(winner);
            emit VoidRecorded(winner);
        });
}

void DrawModel::Start() {
    CheckOnOwnThread(this, "DrawModel");
    if (AllPrizesDrawn() || !stopRequested)
        return;
    photos.Open();
    OpenRecordThread();
    ++drawNumber;
    qCInfo(drawLog, "started draw %d", drawNumber);
    stopRequested = false;
    endedByFailure = false;
    drawPrize = CurrentPrize();
    // Only a Stop changes the candidates, and a draw runs until its Stop:
    // the count holds for the whole draw.
    history = CycleHistory(int32_t(candidates.size()));
    leftOutRows.clear();
    for (int32_t row = 0; row < int32_t(candidates.size()); ++row)
        if (leftOut.contains(candidates[size_t(row)].fileName))
            leftOutRows.push_back(row);
    LeaveOutOfCycle();
    shown = 0;
    due.reset();
    flipping = !history.Full();
    if (flipping)
        emit FlippingStarted();
    Advance();
}

// The candidates left out count as shown already in every cycle.
void DrawModel::LeaveOutOfCycle() {
    for (const int32_t row : leftOutRows)
        if (!history.Contains(row))
            history.Add(row);
}

void DrawModel::LeaveOut(int32_t index, const Failure& failure) {
    const QByteArray& fileName = candidates[size_t(index)].fileName;
    if (!leftOut.contains(fileName)) {
        leftOut.insert(fileName);
        leftOutRows.push_back(index);
    }
    const QByteArray path = photoFolder + fileName;
    if (reportedFiles.contains(path))
        return;
    reportedFiles.insert(path);
    // Named, since the room never saw it: the text names the file already
    // where the file could not be opened.
    const QString where = QFile::decodeName(path);
    emit FailureToReport(failure.text.contains(where) ? failure.text : where + QStringLiteral(": ") + failure.text);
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
        if (next.outcome->kind == LoadOutcome::Kind::PassedOver) {
            // Its turn goes to the next photo; it is said once, and later
            // cycles go around it.
            LeaveOut(next.index, next.outcome->failure);
            continue;
        }
        if (next.outcome->kind == LoadOutcome::Kind::EndsDraw) {
            // The photo before it stays on display, and nobody wins. Later
            // draws go around it.
            LeaveOut(next.index, next.outcome->failure);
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
        if (history.Full()) {
            history.Reset();
            LeaveOutOfCycle();
            // Every candidate left out: nothing more to show.
            if (history.Full())
                return std::nullopt;
        }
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
    // A photo that left nothing to draw shows its candidate's name instead:
    // whoever wins is someone the room saw.
    if (outcome.photo && outcome.photo->image.isNull()) {
        auto card = std::make_shared<ReadyPhoto>(*outcome.photo);
        card->card = candidates[size_t(index)].name;
        lastShown.outcome.photo = std::move(card);
    }
    const LoadOutcome& shownOutcome = lastShown.outcome;
    emit PhotoChosen(shownOutcome.photo, lastShown.tag);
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
    // This draw's photo: its index is one of the candidates as they are.
    if (!stopRequested && tag.draw == drawNumber && tag.index >= 0)
        qCInfo(drawLog, "painted %s", candidates[size_t(tag.index)].fileName.constData());
    // A broken photo is reported the first time it is painted, once per
    // file for the whole run: it comes round again in every cycle, and a
    // box each time would bury the raffle under boxes.
    const LoadOutcome& outcome = painted.outcome;
    if (outcome.kind == LoadOutcome::Kind::ReportOnce && !reportedFiles.contains(outcome.photo->path)) {
        reportedFiles.insert(outcome.photo->path);
        qCInfo(drawLog, "reported %s", outcome.photo->path.constData());
        emit FailureToReport(outcome.failure.text);
    }
}

void DrawModel::Stop() {
    CheckOnOwnThread(this, "DrawModel");
    if (stopRequested)
        return;
    stopRequested = true;
    if (painted.tag.draw == drawNumber && painted.tag.index >= 0)
        qCInfo(drawLog, "stopped draw %d with %s on display", drawNumber,
               candidates[size_t(painted.tag.index)].fileName.constData());
    else
        qCInfo(drawLog, "stopped draw %d with nothing on display", drawNumber);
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
// them again, and takes the prize's place; the item models move the entry
// once the record on disk has it, so that a winner listed survives
// whatever comes next, a crash included.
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
    SayPrizeChanges();
    // A winner not recorded is listed all the same: the room saw them win.
    recordThread->RunThenReply(
        this,
        [this, number = drawNumber, winner, prize] {
            return record.Append(number, winner.name, winner.fileName, prize);
        },
        [this, number = drawNumber, index, fileName = winner.fileName](const Result<WinnerRecord::Written>& recorded) {
            NoteWhereRecorded(recorded, "winner of draw " + QByteArray::number(number));
            ListRecorded(index, 1, {fileName}, VoidsToo::WhenRecorded);
        });
    emit WinnerDecided(index);
}

// Without prizes, neither planned nor recorded, the winner list has no
// headings. The winners join the winner list before they leave the
// candidate list.
void DrawModel::ListRecorded(int first, int count, const QByteArrayList& leaving, VoidsToo voids) {
    if (count == 0)
        return;
    const bool headed = !plan.Empty() || std::any_of(winners.begin(), winners.end(), [](const Winner& winner) {
                            return !winner.prize.isEmpty();
                        });
    std::vector<WinnerListModel::Row> rows;
    for (int w = first; w < first + count; ++w) {
        const Winner& winner = winners[size_t(w)];
        rows.push_back({w, winner.entry.name, winner.entry.fileName, winner.prize,
                        voids == VoidsToo::Listed && winner.voided});
    }
    winnerItems.Insert(rows, headed);
    candidateItems.Remove(leaving);
    emit WinnersRecorded(first, count);
}

void DrawModel::SayPrizeChanges() {
    const std::optional<int> current = CurrentPrize();
    const std::pair<std::optional<int>, int> prize{current, current ? taken[size_t(*current)] : 0};
    if (prize != saidPrize) {
        saidPrize = prize;
        emit CurrentPrizeChanged();
    }
    if (StartPossible() != saidStartPossible) {
        saidStartPossible = StartPossible();
        emit StartPossibleChanged(saidStartPossible);
    }
}

// The operator hears, once, where the record went when the photo folder
// took no more: on stderr with the path, and in the window.
void DrawModel::NoteWhereRecorded(const Result<WinnerRecord::Written>& recorded, const QByteArray& what) {
    if (!recorded.Ok()) {
        SayOnStderr(what + " not recorded: " + recorded.Error().text.toUtf8());
        return;
    }
    const WinnerRecord::Written& written = recorded.Value();
    if (recordElsewhere || !WinnerRecord::IsFallback(written.path))
        return;
    recordElsewhere = true;
    const QByteArray inFolder = photoFolder + WinnerRecord::kFileName;
    SayOnStderr(written.folderFailure.isEmpty()
                    ? "the winners go on in " + written.path + ", where they went when " + inFolder + " took no more"
                    : inFolder + ": " + written.folderFailure + "; the winners are recorded in " + written.path);
    emit RecordElsewhere(QFile::decodeName(written.path));
}
