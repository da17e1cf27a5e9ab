#include "RaffleWindow.h"

#include "MuteKey.h"
#include "VoidQuestion.h"
#include "desktop/Application.h"
#include "desktop/FolderListing.h"
#include "desktop/FontSubstitutes.h"
#include "desktop/LayoutScale.h"
#include "desktop/PointerHider.h"
#include "desktop/WebOpener.h"
#include "desktop/WindowManagerFrame.h"
#include "photo/PhotoLoader.h"
#include "photo/PhotoView.h"
#include "sound/DrawSounds.h"
#include "widgets/BevelPanel.h"
#include "widgets/ErrorBox.h"
#include "widgets/FittingLabel.h"
#include "widgets/ListBox.h"
#include "widgets/PngView.h"
#include "widgets/PushButton.h"
#include "widgets/TextLabel.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <optional>

namespace {

// How long the first show waits for the window manager to tell the frame it
// will draw; without an answer the window is placed as if it had none.
constexpr std::chrono::milliseconds kFrameAnswerWait{500};

// Natively on Wayland the compositor places every window, and sizes it for
// full screen and back; a program can neither place its window nor know
// where it is.
bool NativeWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

RaffleWindow::RaffleWindow(const QByteArray& photoFolder, DrawModel::Seams seams, PhotoSource* photos,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      photoFolder(photoFolder) {
    LoadLayout();
    SetUpFullScreen();
    if (!photos) {
        loader = std::make_unique<PhotoLoader>(PhotoView::PaletteDisplay(), seams.startThread);
        photos = loader.get();
    }
    model = std::make_unique<DrawModel>(photoFolder, *photos, std::move(seams));
    ConnectModel();
    SetUpVoiding();
    ErrorBox::Guard([this] { ListCandidates(); });
}

RaffleWindow::~RaffleWindow() = default;

void RaffleWindow::ConnectModel() {
    connect(model.get(), &DrawModel::PhotoChosen, photoBox, &PhotoView::Show);
    connect(photoBox, &PhotoView::Painted, model.get(), &DrawModel::Painted);
    connect(model.get(), &DrawModel::CandidateAdded, candidateList,
            [this](const QString& name, const QByteArray& fileName) { candidateList->Append(name, fileName); });
    connect(model.get(), &DrawModel::CandidateRemoved, candidateList, &ListBox::DeleteAt);
    connect(model.get(), &DrawModel::WinnerMoved, this, &RaffleWindow::ListWinner);
    connect(model.get(), &DrawModel::WinnerVoided, this, [this](int winner) {
        winnerList->StrikeThrough(winnerList->RowOfKey(winner));
        winnerList->viewport()->update();
        ShowPrize();
        // The room sees the entry struck through, not selected; the redraw
        // is next, and Enter or Space starts it, as before the void.
        winnerList->clearSelection();
        if (startStopButton->isEnabled())
            startStopButton->setFocus();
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

QString RaffleWindow::PrizeText(const Prize& prize, int taken) {
    QString text = QStringLiteral("%1 %2/%3").arg(prize.name).arg(taken).arg(prize.places);
    if (!prize.what.isEmpty())
        text += u' ' + prize.what;
    return text;
}

QString RaffleWindow::AllPrizesDrawnText() {
    return QStringLiteral("全部奖项已抽完");
}

QString RaffleWindow::VoidAction() {
    return QStringLiteral("作废并重抽");
}

void RaffleWindow::UseSounds(DrawSounds& sounds) {
    connect(model.get(), &DrawModel::FlippingStarted, &sounds, &DrawSounds::DrawStarted);
    connect(model.get(), &DrawModel::FlippingEnded, &sounds, &DrawSounds::DrawEnded);
    connect(model.get(), &DrawModel::WinnerDecided, &sounds, &DrawSounds::WinnerShown);
    new MuteKey(this, sounds);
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

    photoBox = Place(new PhotoView(this, QRect(240, 128, 209, 193)));
    greetingStart = Place(new TextLabel(this, QStringLiteral("祝大家"), greeting, QRect(200, 48, 108, 37)));
    greetingStart->SetTextColor(red);
    oxPicture = Place(new PngView(this, QStringLiteral(":/banner.png"), QRect(315, 40, 57, 49),
                                  QStringLiteral(":/banner-large.png")));
    greetingEnd = Place(new TextLabel(this, QStringLiteral("年大吉"), greeting, QRect(384, 48, 108, 37)));
    greetingEnd->SetTextColor(red);
    credits = Place(new TextLabel(this, CreditsLine(), windowFont, QRect(200, 427, 162, 12)));
    makerLink = Place(new TextLabel(this, MakerAddress(), link, QRect(370, 426, 126, 12)));
    makerLink->SetTextColor(QColor(0, 0, 255));
    makerLink->setCursor(Qt::PointingHandCursor);
    startStopButton = Place(new PushButton(this, StartCaption(), QRect(304, 344, 75, 25)));
    // Between the banner and the photo box, centred over the box; shown
    // only with a prize plan.
    prizeBand = Place(new FittingLabel(this, greeting, QRect(189, 91, 311, 35)));
    prizeBand->SetTextColor(red);
    prizeBand->hide();

    // Both columns carry the form designer's default caption of its first
    // panel ("Panel" and its number); their children always cover it.
    const QString columnCaption = QStringLiteral("Panel%1").arg(1);
    candidateColumn = Place(new BevelPanel(this, columnCaption, QRect(0, 0, 185, kClientHeight)));
    const QRect inner = candidateColumn->InnerRect();
    const QRect heading(inner.left(), inner.top(), inner.width(), 18);
    const QRect list(inner.left(), inner.top() + 18, inner.width(), inner.height() - 18);
    candidateHeading = Place(new TextLabel(candidateColumn, QStringLiteral("参与人员"), windowFont, heading));
    candidateHeading->SetCentered(true);
    candidateList = Place(new ListBox(candidateColumn, list));

    winnerColumn = Place(new BevelPanel(this, columnCaption, QRect(kClientWidth - 185, 0, 185, kClientHeight)));
    winnerHeading = Place(new TextLabel(winnerColumn, QStringLiteral("中奖人员"), windowFont, heading));
    winnerHeading->SetCentered(true);
    winnerList = Place(new ListBox(winnerColumn, list));

    for (TextLabel* label : {greetingStart, greetingEnd, credits, makerLink})
        label->SizeToText();

    // Tab order: the button first (it has the focus when the window opens),
    // then the two lists; the panels and labels never take the focus.
    setTabOrder(startStopButton, candidateList);
    setTabOrder(candidateList, winnerList);
    startStopButton->setFocus();

    connect(startStopButton, &PushButton::clicked, this, [this] { ErrorBox::Guard([this] { StartOrStop(); }); });
    PrepareCaptions();
    connect(makerLink, &TextLabel::Clicked, this, [this] { ErrorBox::Guard([this] { OpenMakerLink(); }); });
}

template <class Control>
Control* RaffleWindow::Place(Control* control) {
    placements.push_back({control, control->geometry(), control->font()});
    return control;
}

// Every control at k times its place and size in the layout, its text at k
// times its size, the layout's origin at origin in the window.
void RaffleWindow::ApplyScale(qreal k, QPoint origin) {
    if (k == scale && origin == layoutOrigin)
        return;
    scale = k;
    layoutOrigin = origin;
    for (const Placement& placement : placements) {
        QFont font = placement.font;
        if (font.pixelSize() > 0)
            font.setPixelSize(qRound(font.pixelSize() * k));
        placement.control->setFont(font);
        QRect bounds = LayoutScale::Scaled(placement.bounds, k);
        if (placement.control->parentWidget() == this)
            bounds.translate(origin);
        placement.control->setGeometry(bounds);
    }
    // Self-sizing labels keep their left and top edges and take the size of
    // their text in the font they now have.
    for (TextLabel* label : {greetingStart, greetingEnd, credits, makerLink})
        label->SizeToText();
    for (BevelPanel* column : {candidateColumn, winnerColumn})
        column->SetScale(k);
    for (ListBox* list : {candidateList, winnerList})
        list->SetScale(k);
    photoBox->SetScale(k);
    PrepareCaptions();
}

// The button's captions drawn once aside, so that their glyphs are ready in
// the font engine's cache before the first Start: at full-screen size,
// drawing a Chinese glyph for the first time takes milliseconds, which the
// window thread would otherwise spend in the middle of a draw.
void RaffleWindow::PrepareCaptions() {
    QImage aside(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&aside);
    painter.setFont(startStopButton->font());
    painter.drawText(0, 0, StartCaption() + StopCaption());
    // The winner list's headings, which first show right after a Stop; the
    // band prepares its own text.
    QString headings;
    for (const Prize& prize : model ? model->Plan().prizes : std::vector<Prize>())
        headings += prize.name;
    if (headings.isEmpty())
        return;
    QFont heading = winnerList->font();
    heading.setBold(true);
    painter.setFont(heading);
    painter.drawText(0, 0, headings);
}

void RaffleWindow::ListCandidates() {
    std::vector<QByteArray> paths;
    FolderListing::ForEachPhoto(photoFolder, [&](const QByteArray& fileName) {
        model->AddCandidate({FolderListing::EntryText(fileName), fileName});
        paths.push_back(photoFolder + fileName);
    });
    if (loader)
        loader->PrepareAhead(std::move(paths));
}

void RaffleWindow::UsePlan(PrizePlan plan) {
    QStringList texts;
    for (const Prize& prize : plan.prizes)
        texts << PrizeText(prize, prize.places);
    texts << AllPrizesDrawnText();
    const bool shown = !plan.Empty();
    model->UsePlan(std::move(plan));
    prizeBand->setVisible(shown);
    if (shown)
        prizeBand->SetTexts(texts);
    PrepareCaptions();
    ShowPrize();
}

// The band and whether Start may be pressed, between draws only: what the
// room sees of the prize stays put while the photos flip.
void RaffleWindow::ShowPrize() {
    if (model->Drawing())
        return;
    startStopButton->setEnabled(!model->AllPrizesDrawn());
    if (model->Plan().Empty())
        return;
    const std::optional<int> current = model->CurrentPrize();
    prizeBand->SetText(current ? PrizeText(model->Plan().prizes[size_t(*current)], model->PlacesTaken(*current))
                               : AllPrizesDrawnText());
}

// Winners are listed by prize, each prize's under a heading before its
// first winner, in the order the prizes were first won; a redraw goes to
// the end of its prize's winners. Winners without a prize have no heading
// and come first: without a plan the list is in the order drawn.
void RaffleWindow::ListWinner(int candidateRow, int winner) {
    if (candidateRow >= 0)
        candidateList->DeleteAt(candidateRow);
    const DrawModel::Winner& won = model->Winners()[size_t(winner)];
    int after = -1;  // the last row of the winner's prize so far
    QString group;   // the heading over the row; none over the first rows
    for (int row = 0; row < winnerList->Count(); ++row) {
        if (winnerList->IsHeading(row))
            group = winnerList->TextAt(row);
        if (group == won.prize)
            after = row;
    }
    if (after < 0 && !won.prize.isEmpty()) {
        winnerList->InsertHeading(winnerList->Count(), won.prize);
        after = winnerList->Count() - 1;
    }
    winnerList->InsertAt(after + 1, won.entry.name, won.entry.fileName, winner);
    ShowPrize();
}

std::vector<RecordedWinner> RaffleWindow::ContinueFrom(const std::vector<RecordedWinner>& recorded,
                                                       const QByteArray& recordPath) {
    const DrawModel::Continuation continuation = model->ContinueFrom(recorded, recordPath);
    std::vector<RecordedWinner> photosGone;
    for (const size_t i : continuation.photosGone)
        photosGone.push_back(recorded[i]);
    ShowPrize();
    return photosGone;
}

void RaffleWindow::StartOrStop() {
    if (!model->Drawing()) {
        if (model->AllPrizesDrawn())
            return;
        ShowPrize();
        model->Start();
        startStopButton->setText(StopCaption());
    } else {
        startStopButton->setText(StartCaption());
        model->Stop();
        ShowPrize();
    }
}

void RaffleWindow::SetUpVoiding() {
    auto* voidKey = new QShortcut(QKeySequence(Qt::Key_Delete), winnerList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(voidKey, &QShortcut::activated, this, [this] { ErrorBox::Guard([this] { VoidSelectedWinner(); }); });
    winnerList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(winnerList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = winnerList->indexAt(pos).row();
        if (model->Drawing() || row < 0 || !model->MayVoid(winnerList->KeyAt(row)))
            return;
        winnerList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        QMenu menu(this);
        const QAction* voidAction = menu.addAction(VoidAction());
        if (menu.exec(winnerList->viewport()->mapToGlobal(pos)) == voidAction)
            ErrorBox::Guard([this] { VoidSelectedWinner(); });
    });
}

void RaffleWindow::VoidSelectedWinner() {
    if (model->Drawing())
        return;
    const int winner = winnerList->KeyAt(winnerList->SelectedIndex());
    if (!model->MayVoid(winner))
        return;
    const DrawModel::Winner& chosen = model->Winners()[size_t(winner)];
    if (!VoidQuestion::Ask(this, chosen.entry.name, chosen.prize))
        return;
    // A Start pressed while the question was open could not reach the
    // window: the draw is still not running.
    model->Void(winner);
}

void RaffleWindow::OpenMakerLink() {
    WebOpener::Open(MakerAddress());
}

QPoint RaffleWindow::CentredPosition(const QSize& desktop, const QSize& outer) {
    // Integer division truncates toward zero; a window larger than the
    // desktop is put at 0 rather than off its top or left edge.
    return QPoint(qMax(0, (desktop.width() - outer.width()) / 2), qMax(0, (desktop.height() - outer.height()) / 2));
}

void RaffleWindow::StartOn(QScreen* screen) {
    startScreen = screen;
    if (screen && windowHandle())
        windowHandle()->setScreen(screen);
}

void RaffleWindow::ShowFullScreen() {
    fullScreenOnceShown = true;
    show();
}

void RaffleWindow::ToggleFullScreen() {
    if (isFullScreen())
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void RaffleWindow::EnterFullScreen() {
    if (isFullScreen())
        return;
    // Started in full screen: the window's place is found first, so that
    // leaving full screen puts the window there.
    if (!placed) {
        placed = true;
        create();
        PlaceOnDesktop();
    }
    windowPosition = geometry().topLeft();
    // A window of fixed size is one the window manager will not make cover
    // the screen.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The screen the window is on: the one under its middle. A Wayland
    // compositor knows it, and gives back after full screen the size the
    // window had before: not the screen's.
    if (QScreen* screen = QGuiApplication::screenAt(frameGeometry().center()); screen && !NativeWayland()) {
        windowHandle()->setScreen(screen);
        // A window manager fills the screen the window is on. Resized
        // first, the window would be moved in its frame, and fluxbox keeps
        // it there in full screen: a title bar's height low.
        if (!WindowManagerFrame(*windowHandle()).ManagesFullScreen())
            setGeometry(screen->geometry());
    }
    showFullScreen();
    leaveShortcut->setEnabled(true);
    pointerHider->SetActive(true);
}

void RaffleWindow::LeaveFullScreen() {
    if (!isFullScreen())
        return;
    pointerHider->SetActive(false);
    leaveShortcut->setEnabled(false);
    showNormal();
    setFixedSize(kClientWidth, kClientHeight);
    // Where it was: window managers do not all remember it. A Wayland
    // compositor places the window itself.
    if (!NativeWayland())
        setGeometry(QRect(windowPosition, size()));
}

void RaffleWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitLayout();
}

void RaffleWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FitLayout();
}

// In full screen the layout is as large as fits, centred, with the window
// colour around it; otherwise the window is the layout.
void RaffleWindow::FitLayout() {
    const QSize layout(kClientWidth, kClientHeight);
    const qreal k = isFullScreen() ? LayoutScale::ToFit(size(), layout) : 1.0;
    const QSize scaled = LayoutScale::Scaled(QRect(QPoint(0, 0), layout), k).size();
    ApplyScale(k, isFullScreen() ? QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2) : QPoint());
}

bool RaffleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle()) {
        WindowEvent(*event);
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == greetingStart || watched == oxPicture || watched == greetingEnd)) {
        ToggleFullScreen();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// What the desktop tells the window itself.
void RaffleWindow::WindowEvent(const QEvent& event) {
    // The desktop's answer to a change of full screen: a frame drawn in the
    // state it confirms. A Wayland compositor applies the state with the
    // window's next frame, and the window may have none to draw, its size
    // already the one the compositor gives.
    if (event.type() == QEvent::WindowStateChange && event.spontaneous())
        update();
    // An X display with no window manager gives no window the focus, and
    // the window's shortcuts (F11) would wait for a click on it: the focus
    // is asked for once, when the window is first on screen.
    if (!focusAsked && event.type() == QEvent::Expose && windowHandle()->isExposed() && !NativeWayland()) {
        focusAsked = true;
        if (!windowHandle()->isActive())
            windowHandle()->requestActivate();
    }
    // Shown as a window first: a tiling desktop decides when the window
    // first appears whether it floats, and gives that back when full
    // screen ends. Through X the window is on screen before the desktop has
    // decided; it has when it gives the window the focus. The focus is
    // asked for, for an X display with no window manager to give it.
    if (!fullScreenOnceShown || (event.type() != QEvent::Expose && event.type() != QEvent::FocusIn) ||
        !windowHandle()->isExposed())
        return;
    if (NativeWayland() || windowHandle()->isActive()) {
        fullScreenOnceShown = false;
        QMetaObject::invokeMethod(this, &RaffleWindow::EnterFullScreen, Qt::QueuedConnection);
    } else if (event.type() == QEvent::Expose) {
        windowHandle()->requestActivate();
    }
}

void RaffleWindow::SetUpFullScreen() {
    auto* toggle = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(toggle, &QShortcut::activated, this, &RaffleWindow::ToggleFullScreen);
    // Only in full screen: in the window Esc stays the lists' own.
    leaveShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveShortcut->setEnabled(false);
    connect(leaveShortcut, &QShortcut::activated, this, &RaffleWindow::LeaveFullScreen);
    for (QWidget* banner : std::initializer_list<QWidget*>{greetingStart, oxPicture, greetingEnd})
        banner->installEventFilter(this);
    pointerHider = new PointerHider(this);
    // A projector unplugged in full screen: back to the window, on a screen
    // that is still there.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* removed) {
        if (!isFullScreen() || !windowHandle() || windowHandle()->screen() != removed)
            return;
        LeaveFullScreen();
        if (QScreen* primary = QGuiApplication::primaryScreen(); primary && primary != removed) {
            windowHandle()->setScreen(primary);
            move(primary->geometry().topLeft() + CentredPosition(primary->size(), frameGeometry().size()));
        }
    });
}

void RaffleWindow::showEvent(QShowEvent* event) {
    if (!placed) {
        placed = true;
        PlaceOnDesktop();
    }
    windowHandle()->installEventFilter(this);
    QWidget::showEvent(event);
}

void RaffleWindow::PlaceOnDesktop() {
    const QScreen* screen = startScreen ? startScreen.data() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centred on the screen chosen at start; otherwise over the whole
    // virtual desktop, measured from the primary screen's origin.
    const QPoint origin = screen->geometry().topLeft();
    const std::optional<QSize> area = startScreen ? std::optional(screen->geometry().size()) : std::nullopt;
    if (PlaceByWindowManagerFrame(origin, area))
        return;
    // No window manager to ask (none at all, offscreen, Wayland): the frame
    // is whatever Qt knows of it, which before the first map is nothing.
    move(origin + CentredPosition(area.value_or(screen->virtualSize()), frameGeometry().size()));
}

bool RaffleWindow::PlaceByWindowManagerFrame(QPoint origin, std::optional<QSize> area) {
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
    const QSize desktop = area ? (QSizeF(*area) * windowHandle()->devicePixelRatio()).toSize() : frame.DesktopSize();
    const QPoint client = origin + CentredPosition(desktop, outer) + QPoint(extents->left(), extents->top());
    const QPointF logical = QPointF(client - origin) / windowHandle()->devicePixelRatio();
    // Qt's own geometry first, so that it asks for this place rather than
    // leaving it to the window manager; then the exact device pixel.
    setGeometry(QRect(origin + logical.toPoint(), size()));
    frame.MoveClientTo(client);
    return true;
}
