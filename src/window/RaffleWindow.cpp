#include "RaffleWindow.h"

#include "desktop/Application.h"
#include "desktop/FolderListing.h"
#include "desktop/FontSubstitutes.h"
#include "desktop/WebOpener.h"
#include "desktop/WindowManagerFrame.h"
#include "photo/PhotoLoader.h"
#include "photo/PhotoView.h"
#include "widgets/BevelPanel.h"
#include "widgets/ErrorBox.h"
#include "widgets/ListBox.h"
#include "widgets/PngView.h"
#include "widgets/PushButton.h"
#include "widgets/TextLabel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <optional>

namespace {

// How long the first show waits for the window manager to tell the frame it
// will draw; without an answer the window is placed as if it had none.
constexpr std::chrono::milliseconds kFrameAnswerWait{500};

}  // namespace

RaffleWindow::RaffleWindow(const QByteArray& programFolder, DrawModel::Seams seams, PhotoSource* photos,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      programFolder(programFolder) {
    LoadLayout();
    if (!photos) {
        loader = std::make_unique<PhotoLoader>(PhotoView::PaletteDisplay(), seams.startThread);
        photos = loader.get();
    }
    model = std::make_unique<DrawModel>(programFolder, *photos, std::move(seams));
    ConnectModel();
    ErrorBox::Guard([this] { ListCandidates(); });
}

RaffleWindow::~RaffleWindow() = default;

void RaffleWindow::ConnectModel() {
    connect(model.get(), &DrawModel::PhotoChosen, photoBox, &PhotoView::Show);
    connect(photoBox, &PhotoView::Painted, model.get(), &DrawModel::Painted);
    connect(model.get(), &DrawModel::WinnerMoved, this, [this](int row, const QString& name, const QByteArray& fileName) {
        winnerList->Append(name, fileName);
        candidateList->DeleteAt(row);
    });
    connect(model.get(), &DrawModel::FailureToReport, this, &ErrorBox::ShowLater);
    if (loader) {
        const auto fit = [this](QSize deviceSize) {
            loader->FitTo(QSize(photoBox->Width(), photoBox->Height()), deviceSize, DrawModel::StretchesOverBox);
        };
        fit(photoBox->DeviceSize());
        connect(photoBox, &PhotoView::DeviceSizeChanged, this, fit);
    }
}

QString RaffleWindow::StartCaption() {
    return QStringLiteral("开始");
}

QString RaffleWindow::StopCaption() {
    return QStringLiteral("停止");
}

QString RaffleWindow::MakerAddress() {
    return QStringLiteral("https://example.com/");
}

QString RaffleWindow::CreditsLine() {
    return QStringLiteral("photo-raffle 1.0  版权所有");
}

void RaffleWindow::LoadLayout() {
    setWindowTitle(Application::Title());
    setFixedSize(kClientWidth, kClientHeight);
    setFont(FontSubstitutes::Songti(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    const QFont windowFont = font();
    QFont greeting = FontSubstitutes::Kai(35);
    greeting.setBold(true);
    QFont link = FontSubstitutes::Songti(12);
    link.setUnderline(true);
    const QColor red(255, 0, 0);

    photoBox = new PhotoView(this, QRect(240, 128, 209, 193));
    greetingStart = new TextLabel(this, QStringLiteral("祝大家"), greeting, QRect(200, 48, 108, 37));
    greetingStart->SetTextColor(red);
    oxPicture = new PngView(this, QStringLiteral(":/banner.png"), QRect(315, 40, 57, 49));
    greetingEnd = new TextLabel(this, QStringLiteral("年大吉"), greeting, QRect(384, 48, 108, 37));
    greetingEnd->SetTextColor(red);
    credits = new TextLabel(this, CreditsLine(), windowFont, QRect(200, 427, 162, 12));
    makerLink = new TextLabel(this, MakerAddress(), link, QRect(370, 426, 126, 12));
    makerLink->SetTextColor(QColor(0, 0, 255));
    makerLink->setCursor(Qt::PointingHandCursor);
    startStopButton = new PushButton(this, StartCaption(), QRect(304, 344, 75, 25));

    // Both columns carry the form designer's default caption of its first
    // panel ("Panel" and its number); their children always cover it.
    const QString columnCaption = QStringLiteral("Panel%1").arg(1);
    candidateColumn = new BevelPanel(this, columnCaption, QRect(0, 0, 185, kClientHeight));
    const QRect inner = candidateColumn->InnerRect();
    candidateHeading = new TextLabel(candidateColumn, QStringLiteral("参与人员"), windowFont, QRect(inner.left(), inner.top(), inner.width(), 18));
    candidateHeading->SetCentered(true);
    candidateList = new ListBox(candidateColumn, QRect(inner.left(), inner.top() + 18, inner.width(), inner.height() - 18));

    winnerColumn = new BevelPanel(this, columnCaption, QRect(kClientWidth - 185, 0, 185, kClientHeight));
    winnerHeading = new TextLabel(winnerColumn, QStringLiteral("中奖人员"), windowFont, QRect(inner.left(), inner.top(), inner.width(), 18));
    winnerHeading->SetCentered(true);
    winnerList = new ListBox(winnerColumn, QRect(inner.left(), inner.top() + 18, inner.width(), inner.height() - 18));

    for (TextLabel* label : {greetingStart, greetingEnd, credits, makerLink})
        label->SizeToText();

    // Tab order: the button first (it has the focus when the window opens),
    // then the two lists; the panels and labels never take the focus.
    setTabOrder(startStopButton, candidateList);
    setTabOrder(candidateList, winnerList);
    startStopButton->setFocus();

    connect(startStopButton, &PushButton::clicked, this, [this] { ErrorBox::Guard([this] { StartOrStop(); }); });
    connect(makerLink, &TextLabel::Clicked, this, [this] { ErrorBox::Guard([this] { OpenMakerLink(); }); });
}

void RaffleWindow::ListCandidates() {
    FolderListing::ForEachPhoto(programFolder, [this](const QByteArray& fileName) {
        const QString text = FolderListing::EntryText(fileName);
        candidateList->Append(text, fileName);
        model->AddCandidate({text, fileName});
    });
}

void RaffleWindow::StartOrStop() {
    if (startStopButton->text() == StartCaption()) {
        model->Start();
        startStopButton->setText(StopCaption());
    } else {
        startStopButton->setText(StartCaption());
        model->Stop();
    }
}

void RaffleWindow::OpenMakerLink() {
    WebOpener::Open(MakerAddress());
}

QPoint RaffleWindow::CentredPosition(const QSize& desktop, const QSize& outer) {
    // Integer division truncates toward zero; a window larger than the
    // desktop is put at 0 rather than off its top or left edge.
    return QPoint(qMax(0, (desktop.width() - outer.width()) / 2), qMax(0, (desktop.height() - outer.height()) / 2));
}

void RaffleWindow::showEvent(QShowEvent* event) {
    if (!placed) {
        placed = true;
        PlaceOnDesktop();
    }
    QWidget::showEvent(event);
}

void RaffleWindow::PlaceOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Measured from the primary screen's origin over the whole virtual desktop.
    const QPoint origin = screen->geometry().topLeft();
    if (PlaceByWindowManagerFrame(origin))
        return;
    // No window manager to ask (none at all, offscreen, Wayland): the frame
    // is whatever Qt knows of it, which before the first map is nothing.
    move(origin + CentredPosition(screen->virtualSize(), frameGeometry().size()));
}

bool RaffleWindow::PlaceByWindowManagerFrame(QPoint origin) {
    // Called before the first map: the window manager has not framed the
    // window yet, so ask it what the frame will be and place the frame.
    if (!windowHandle())
        return false;
    const WindowManagerFrame frame(*windowHandle());
    const std::optional<QMargins> extents = frame.Extents(kFrameAnswerWait);
    if (!extents)
        return false;
    // In device pixels throughout: the frame is not scaled with the window,
    // and a logical position can miss a device pixel at a scale of 1.5.
    // Qt keeps each screen's origin in device pixels when it scales.
    const QSize outer = frame.ClientSize().grownBy(*extents);
    const QPoint client = origin + CentredPosition(frame.DesktopSize(), outer) + QPoint(extents->left(), extents->top());
    const QPointF logical = QPointF(client - origin) / windowHandle()->devicePixelRatio();
    // Qt's own geometry first, so that it asks for this place rather than
    // leaving it to the window manager; then the exact device pixel.
    setGeometry(QRect(origin + logical.toPoint(), size()));
    frame.MoveClientTo(client);
    return true;
}
