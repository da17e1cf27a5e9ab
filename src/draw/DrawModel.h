#pragma once

#include "CycleHistory.h"
#include "DrawRandom.h"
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

// The raffle itself: who is still a candidate and who has won, and the draw
// between Start and Stop. A draw flips the candidates' photos in random
// order, each once per cycle, at most one every kPause; on Stop, the
// candidate whose photo the box painted last wins (DecideWinner).
//
// Threads: the model and everything in it belong to the window thread,
// which makes, uses and destroys it (asserted). The photos are made ready on
// the photo source's pool and come back to the window thread; each winner
// is written to the record, and synced, on a thread of the record's own,
// and moves in the lists once it is on disk.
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

    void AddCandidate(const Entry& entry);

    // A winner as the record on disk has it: the photo's file name as text.
    struct RecordedEntry {
        QString name;
        QString fileName;
    };
    struct Continuation {
        // The candidate rows taken out, from the last to the first.
        std::vector<int> takenRows;
        // The places in recorded of the winners whose photos are not in
        // the folder, in order.
        std::vector<size_t> photosGone;
    };
    // Goes on with the raffle recorded at recordPath: its winners become
    // the winners, in its order, and each whose photo is a candidate stops
    // being one (matched by the file name as the folder listing reads it);
    // a winner whose photo is gone is a winner all the same. Draws are
    // numbered on from lastDraw, and winners go on into the same record.
    Continuation ContinueFrom(const std::vector<RecordedEntry>& recorded, int lastDraw, const QByteArray& recordPath);
    const std::vector<Entry>& Candidates() const { return candidates; }
    const std::vector<Entry>& Winners() const { return winners; }

    // Starts the next draw; with no candidates it shows nothing until its
    // Stop. Raises "Thread creation error: %s" and changes nothing when the
    // threads it needs cannot be made.
    void Start();
    // Ends the draw: the photo painted last stays on display, and its
    // candidate wins.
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
    // The winner, at candidateRow of the candidate list as the views show
    // it, is in the record and goes to the end of the winner list.
    void WinnerMoved(int candidateRow, const QString& name, const QByteArray& fileName);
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

    const QByteArray photoFolder;
    PhotoSource& photos;
    DrawRandom random;
    const Pace pace;
    const TaskPool::ThreadStarter startThread;
    std::vector<Entry> candidates;
    std::vector<Entry> winners;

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

    WinnerRecord record;
    // After the record: its destructor finishes the winners still being written.
    std::unique_ptr<TaskPool> recordThread;
};
