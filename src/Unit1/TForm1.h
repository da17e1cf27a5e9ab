#pragma once

#include <QByteArray>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class PhotoBox;
class PngPictureBox;
class TButton;
class TLabel;
class TMyFirstThread;
class TPanel;
class TRzListBox;

// The program's one window: the candidate list on the left, the winner list
// on the right, and between them the greeting banner, the photo box, the
// Start/Stop button, the credits and the link.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 688;
    static constexpr int kClientHeight = 453;

    // Builds the window from its layout and fills the candidate list from
    // programFolder (which ends in '/'); does not show it.
    explicit TForm1(const QByteArray& programFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    PhotoBox* Image1 = nullptr;
    TButton* Button1 = nullptr;
    TPanel* Panel1 = nullptr;
    TRzListBox* RzListBox1 = nullptr;
    TLabel* Label1 = nullptr;
    TPanel* Panel2 = nullptr;
    TLabel* Label2 = nullptr;
    TRzListBox* RzListBox2 = nullptr;
    TLabel* Label3 = nullptr;
    PngPictureBox* Image2 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label9 = nullptr;
    // True when no draw is wanted. Written by Button1Click only.
    std::atomic<bool> StopFlag{false};

    void FormCreate(QObject* sender);
    void Button1Click(QObject* sender);
    void Label9Click(QObject* sender);

    const QByteArray& ProgramFolder() const { return programFolder_; }

    static QString StartCaption();
    static QString StopCaption();
    static QString MakerAddress();
    static QString CreditsLine();

    // Where the window's outer frame goes on a desktop of the given size.
    static QPoint CentredPosition(const QSize& desktop, const QSize& outer);

    // Workers started and not yet reaped, for tests.
    int WorkerCountForTesting() const { return int(workers_.size()); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadLayout();
    void PlaceOnDesktop();
    void ReapFinishedWorkers();

    QByteArray programFolder_;
    bool placed_ = false;
    std::vector<std::unique_ptr<TMyFirstThread>> workers_;
};

// The one process-wide reference to the main window, set as soon as the
// window object exists and never cleared.
extern TForm1* Form1;
