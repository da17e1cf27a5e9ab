#pragma once

#include "CandidateListModel.h"
#include "CycleHistory.h"
#include "DrawRandom.h"
#include "PrizePlan.h"
#include "WinnerListModel.h"
#include "WinnerRecord.h"
#include "base/TaskPool.h"
#include "photo/LoadOutcome.h"
#include "photo/PhotoSource.h"
#include "photo/ShowTag.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class PreciseTimer;
struct ReadyPhoto;
struct RecordedWinner;

// The raffle itself: who is still a candidate and who has won, and the draw
// between Start and Stop. A draw flips the candidates' photos in random
// order, each once per cycle, at most one every kPause; on Stop, the
// candidate whose photo the box painted last wins (DecideWinner).
//
// Threads: the model and everything in it belong to the window thread,
// which makes, uses and destroys it (asserted). The photos are made ready on
// the photo source's pool and come back to the window thread; each winner
// and each void is written to the record, and synced, on a thread of the
// record's own, and the lists change once it is on disk.
//
// The lists are views of its item models, CandidateItems() and
// WinnerItems(), which hold the raffle as recorded: a winner leaves the
// candidates and joins the winners there once the record holds the win. The
// prize being drawn and whether Start is possible are properties with change
// signals.
//
// With a prize plan, each draw is for the current prize, the first in the
// plan with a place still free; a void frees its winner's place again, so
// that the next draw redraws it.
class DrawModel : public QObject {
    Q_OBJECT
public:
    // The shortest time a photo stays on display.
    static constexpr std::chrono::milliseconds kPause{20};

    // How long the shown-th photo of a draw stays on display.
    using Pace = std::function<std::chrono::nanoseconds(long shown)>;

    // What the model works with: by default the real clocks and threads.
    struct Seams {
        DrawRandom random;
        Pace pace;  // kPause for every photo when empty
        TaskPool::ThreadStarter startThread = TaskPool::StartThread;
    };

    struct Entry {
        QString name;
        QByteArray fileName;  // in the photo folder
        bool operator==(const Entry&) const = default;
    };

    // photoFolder ends in '/'. photos outlives the model.
    DrawModel(const QByteArray& photoFolder, PhotoSource& photos, Seams seams, QObject* parent = nullptr);
    ~DrawModel() override;

    // The prizes drawn for, in order; none (the default) draws without
    // prizes. Set before the first Start and before ContinueFrom.
    void UsePlan(PrizePlan prizePlan);
    const PrizePlan& Plan() const { return plan; }

    // Appends a candidate; raises "Unable to insert a line" and adds
    // nothing when the candidate list takes no more rows.
    void AddCandidate(const Entry& entry);

    struct Winner {
        Entry entry;
        int draw = 0;
        QString prize;  // empty without a plan
        bool voided = false;
    };

    struct Continuation {
        // The places in recorded of the winners whose photos are not in
        // the folder, in order.
        std::vector<size_t> photosGone;
    };
    // Goes on with the raffle recorded (its records read together): its
    // winners become the winners, in its order, with the prizes they won,
    // and each whose photo is a candidate stops being one (matched by the
    // file name's bytes where the record holds them, else by the name as
    // the folder listing reads it); a winner whose photo is gone is a
    // winner all the same. A void line voids the winner of its draw. Places
    // taken count the winners not voided; a recorded prize the plan no
    // longer has stays with its winners and takes no place. Draws are
    // numbered on from the highest recorded, and winners go on into the
    // record at recordPath (WinnerRecord::GoesOnIn).
    Continuation ContinueFrom(const std::vector<RecordedWinner>& recorded, const QByteArray& recordPath);
    const std::vector<Entry>& Candidates() const { return candidates; }
    const std::vector<Winner>& Winners() const { return winners; }

    // The candidates and the winners as the lists show them: as recorded.
    CandidateListModel& CandidateItems() { return candidateItems; }
    WinnerListModel& WinnerItems() { return winnerItems; }

    // The plan's prize the next draw is for: the first with a place free;
    // nothing without a plan, or when every place is taken. It changes
    // between draws only (CurrentPrizeChanged).
    std::optional<int> CurrentPrize() const;
    // The winners not voided of the plan's prize-th prize.
    int PlacesTaken(int prize) const { return taken[size_t(prize)]; }
    // With a plan, every place is taken: there is nothing to draw for.
    bool AllPrizesDrawn() const { return !plan.Empty() && !CurrentPrize(); }
    // A Start would draw: there is a prize to draw for, or no plan
    // (StartPossibleChanged).
    bool StartPossible() const { return !AllPrizesDrawn(); }
    // Between draws, a winner not voided yet may be voided.
    bool MayVoid(int winner) const;
    // Voids the winner-th winner: its place is free again and the next draw
    // redraws it; the person is not a candidate again. The void goes to the
    // record, synced, before VoidRecorded. Does nothing where !MayVoid.
    void Void(int winner);

    // Starts the next draw; with no candidates it shows nothing until its
    // Stop. Does nothing when every prize is drawn. Raises "Thread creation error: %s" and changes nothing when the
    // threads it needs cannot be made.
    void Start();
    // Ends the draw: the photo painted last stays on display, and its
    // candidate wins the draw's prize.
    void Stop();
    bool Drawing() const { return !stopRequested; }

    // The photo box painted the photo tagged tag.
    void Painted(ShowTag tag);

    // The fit rule: a photo larger than the box in either direction is
    // stretched over the box; any other is shown at its natural size.
    static bool StretchesOverBox(int photoWidth, int photoHeight, int boxWidth, int boxHeight);

signals:
    // Put photo on display.
    void PhotoChosen(std::shared_ptr<const ReadyPhoto> photo, ShowTag tag);
    // A photo was put on display: which draw, which candidate, which file.
    void PhotoShown(int draw, int index, const QByteArray& fileName);
    // The photos began to flip: a draw started with candidates to show.
    void FlippingStarted();
    // The photos stopped flipping: at Stop, or when a photo ended the draw.
    void FlippingEnded();
    // Winners()[winner] won the draw just stopped, their photo on display;
    // the record and the lists follow (WinnersRecorded).
    void WinnerDecided(int winner);
    // Winners()[first] to Winners()[first + count - 1] are in the record
    // (or a restart's record had them): the item models list them as
    // winners, and no longer as candidates.
    void WinnersRecorded(int first, int count);
    // Winners()[winner]'s void is in the record (or a restart's record had
    // it), and the winner list shows it.
    void VoidRecorded(int winner);
    // CurrentPrize(), or the places taken of it, changed.
    void CurrentPrizeChanged();
    void StartPossibleChanged(bool possible);
    // The record goes on at path, not in the photo folder, which took no
    // more: said once a run, at the first line that goes there.
    void RecordElsewhere(const QString& path);
    // A failure for the operator to read.
    void FailureToReport(const QString& text);

private:
    // A photo drawn ahead: the source makes it ready, Advance shows it.
    struct Ahead {
        uint64_t serial = 0;
        int32_t index = -1;
        PhotoSource::Cancel cancel;
        std::optional<LoadOutcome> outcome;
    };
    struct OnDisplay {
        ShowTag tag;
        LoadOutcome outcome;
    };

    void Advance();
    void DrawAhead();
    std::optional<int32_t> DrawIndex(bool mayGiveUp);
    void Delivered(uint64_t serial, const LoadOutcome& outcome);
    void Show(int32_t index, const LoadOutcome& outcome);
    void EndFlipping();
    void DecideWinner();
    void OpenRecordThread();
    void NoteWhereRecorded(const Result<WinnerRecord::Written>& recorded, const QByteArray& what);
    // Reports the failure of the photo of candidate index once for the
    // whole run, and leaves the candidate out of the draws from now on.
    void LeaveOut(int32_t index, const Failure& failure);
    void LeaveOutOfCycle();
    int PlanIndexOf(const QString& prize) const;
    // Whether the voids of winners listed are listed with them (the record
    // held them already) or once their own lines are on disk.
    enum class VoidsToo { Listed, WhenRecorded };
    // The item models take Winners()[first] to [first + count - 1], which
    // the record now holds, and leave out the candidates of leaving.
    void ListRecorded(int first, int count, const QByteArrayList& leaving, VoidsToo voids);
    // Says what changed of the current prize and of StartPossible.
    void SayPrizeChanges();

    const QByteArray photoFolder;
    PhotoSource& photos;
    DrawRandom random;
    const Pace pace;
    const TaskPool::ThreadStarter startThread;
    std::vector<Entry> candidates;  // those the draws choose from
    std::vector<Winner> winners;     // recorded or being recorded
    CandidateListModel candidateItems;
    WinnerListModel winnerItems;
    PrizePlan plan;
    std::vector<int> taken;     // per prize of the plan
    std::optional<int> drawPrize;  // the prize of the draw running or last run
    // What the change signals said last.
    std::pair<std::optional<int>, int> saidPrize;  // the current prize, its places taken
    bool saidStartPossible = true;

    int drawNumber = 0;
    bool stopRequested = true;    // no draw is wanted: before the first Start, and after each Stop
    bool flipping = false;        // photos are being shown
    bool endedByFailure = false;  // a photo could not be loaded: no winner this draw
    bool advancing = false;
    CycleHistory history{0};
    std::deque<Ahead> ahead;
    uint64_t nextSerial = 0;
    long shown = 0;
    std::optional<std::chrono::steady_clock::time_point> due;  // when the photo on display may go
    PreciseTimer* dueTimer = nullptr;

    OnDisplay lastShown;
    OnDisplay painted;
    QSet<QByteArray> reportedFiles;
    QSet<QByteArray> leftOut;  // the file names of candidates whose photos cannot be read
    std::vector<int32_t> leftOutRows;  // their rows, for the draw running
    bool recordElsewhere = false;

    WinnerRecord record;
    // After the record: its destructor finishes the winners still being written.
    std::unique_ptr<TaskPool> recordThread;
};
