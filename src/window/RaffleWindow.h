#pragma once

#include <QByteArray>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class BevelPanel;
class DecodePool;
class DrawWorker;
class ListBox;
class PhotoBox;
class PictureBox;
class PushButton;
class TextLabel;
class WinnerRecord;

// The program's one window: the candidate list on the left, the winner list
// on the right, and between them the greeting banner, the photo box, the
// Start/Stop button, the credits and the link.
class RaffleWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 688;
    static constexpr int kClientHeight = 453;

    // Builds the window from its layout and fills the candidate list from
    // programFolder (which ends in '/'); does not show it.
    explicit RaffleWindow(const QByteArray& programFolder, QWidget* parent = nullptr);
    ~RaffleWindow() override;

    PhotoBox* photoBox = nullptr;
    PushButton* startStopButton = nullptr;
    BevelPanel* candidateColumn = nullptr;
    ListBox* candidateList = nullptr;
    TextLabel* candidateHeading = nullptr;
    BevelPanel* winnerColumn = nullptr;
    TextLabel* winnerHeading = nullptr;
    ListBox* winnerList = nullptr;
    TextLabel* greetingStart = nullptr;
    PictureBox* oxPicture = nullptr;
    TextLabel* greetingEnd = nullptr;
    TextLabel* credits = nullptr;
    TextLabel* makerLink = nullptr;
    // True when no draw is wanted. Written by StartOrStop only.
    std::atomic<bool> stopRequested{false};

    void ListCandidates(QObject* sender);
    void StartOrStop(QObject* sender);
    void OpenMakerLink(QObject* sender);

    const QByteArray& ProgramFolder() const { return programFolder; }

    static QString StartCaption();
    static QString StopCaption();
    static QString MakerAddress();
    static QString CreditsLine();

    // Where the window's outer frame goes on a desktop of the given size.
    static QPoint CentredPosition(const QSize& desktop, const QSize& outer);

    // Workers started and not yet reaped, for tests.
    int WorkerCountForTesting() const { return int(workers.size()); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadLayout();
    void PlaceOnDesktop();
    bool PlaceByWindowManagerFrame(QPoint origin);
    void ReapFinishedWorkers();

    QByteArray programFolder;
    bool placed = false;
    // Declared before the workers: they use them until they are joined.
    std::unique_ptr<DecodePool> pool;
    std::unique_ptr<WinnerRecord> record;
    std::vector<std::unique_ptr<DrawWorker>> workers;
};
