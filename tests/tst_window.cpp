// The main window: its layout, placement, focus, fonts and the error box.

#include "TestFolder.h"
#include "desktop/Application.h"
#include "draw/CandidateListModel.h"
#include "desktop/FontSubstitutes.h"
#include "desktop/FullScreenController.h"
#include "photo/PhotoView.h"
#include "widgets/BevelPanel.h"
#include "widgets/ErrorBox.h"
#include "widgets/ListBox.h"
#include "widgets/PngView.h"
#include "widgets/PushButton.h"
#include "widgets/TextLabel.h"
#include "window/RaffleWindow.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

// Each test builds a fresh RaffleWindow on the shared folder, so no form state carries from one
// test or data row to the next.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void controlGeometry_data();
    void controlGeometry();
    void selfSizingLabelsKeepLeftAndTop_data();
    void selfSizingLabelsKeepLeftAndTop();
    void frameIsFixed();
    void centredPosition_data();
    void centredPosition();
    void focusAndTabOrder();
    void enterAndSpacePressTheButton();
    void substituteFontsMatchTheLayout();
    void errorBoxText_data();
    void errorBoxText();
    void oneErrorBoxAtATime();
    void failureInFormCreateIsShownWithTheTitle();

private:
    // Made once for the whole class and never given files, so every form built here starts with an
    // empty candidate list.
    TestFolder folder;
};

void WindowTest::initTestCase() {
    // Runs once before all tests; failureInFormCreateIsShownWithTheTitle expects this display name
    // as the caption of the error box, and frameIsFixed expects the same text as the window title.
    QGuiApplication::setApplicationDisplayName(Application::Title());
}

// Each rectangle is relative to its parent. The columns fill the 453-pixel window height, and the
// right column ends at 503 + 185 = 688, the window width. Headings and lists sit one pixel inside
// their column: 1 + 183 + 1 = 185 across and 19 + 433 = 452 down.
void WindowTest::controlGeometry_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("photoBox") << "photoBox" << "window" << QRect(240, 128, 209, 193);
    QTest::newRow("startStopButton") << "startStopButton" << "window" << QRect(304, 344, 75, 25);
    QTest::newRow("oxPicture") << "oxPicture" << "window" << QRect(315, 40, 57, 49);
    QTest::newRow("candidateColumn") << "candidateColumn" << "window" << QRect(0, 0, 185, 453);
    QTest::newRow("candidateHeading") << "candidateHeading" << "candidateColumn" << QRect(1, 1, 183, 18);
    QTest::newRow("candidateList") << "candidateList" << "candidateColumn" << QRect(1, 19, 183, 433);
    QTest::newRow("winnerColumn") << "winnerColumn" << "window" << QRect(503, 0, 185, 453);
    QTest::newRow("winnerHeading") << "winnerHeading" << "winnerColumn" << QRect(1, 1, 183, 18);
    QTest::newRow("winnerList") << "winnerList" << "winnerColumn" << QRect(1, 19, 183, 433);
}

// Maps the names used in the data tables to the form's widgets. An unknown name gets nullptr from
// QHash::value, which controlGeometry stops on with QVERIFY before it uses the pointer.
static QWidget* Control(RaffleWindow& form, const QString& name) {
    const QHash<QString, QWidget*> controls = {
        {"window", &form},           {"photoBox", form.photoBox},         {"startStopButton", form.startStopButton},
        {"candidateColumn", form.candidateColumn},     {"candidateList", form.candidateList}, {"candidateHeading", form.candidateHeading},
        {"winnerColumn", form.winnerColumn},     {"winnerHeading", form.winnerHeading},         {"winnerList", form.winnerList},
        {"greetingStart", form.greetingStart},     {"oxPicture", form.oxPicture},         {"greetingEnd", form.greetingEnd},
        {"credits", form.credits},     {"makerLink", form.makerLink},
    };
    return controls.value(name);
}

void WindowTest::controlGeometry() {
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QFETCH(QRect, bounds);
    RaffleWindow form(folder.Path());
    QWidget* widget = Control(form, control);
    QVERIFY(widget);
    // The parent is checked too, so a control at the right coordinates in the wrong container
    // still fails.
    QCOMPARE(widget->parentWidget(), Control(form, parent));
    QCOMPARE(widget->geometry(), bounds);
}

void WindowTest::selfSizingLabelsKeepLeftAndTop_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("topLeft");
    // maxRight is the first x the label must not reach. For greetingStart it is oxPicture's left
    // edge (315), for greetingEnd the winner column's (503), and for credits makerLink's left
    // (370). Example: greetingStart's right edge is 200 + 105 - 1 = 304, which is below 315.
    QTest::addColumn<int>("maxRight");
    // The text's advance and the font's line height: the Kai greetings three
    // 35-pixel characters on a 39-pixel line; the 12-pixel Songti lines
    // 6 pixels for each Latin character and 12 for each Chinese one.
    QTest::addColumn<QSize>("size");
    QTest::newRow("greetingStart") << "greetingStart" << QPoint(200, 48) << 315 << QSize(105, 39);
    QTest::newRow("greetingEnd") << "greetingEnd" << QPoint(384, 48) << 503 << QSize(105, 39);
    QTest::newRow("credits") << "credits" << QPoint(200, 427) << 370 << QSize(18 * 6 + 4 * 12, 12);
    QTest::newRow("makerLink") << "makerLink" << QPoint(370, 426) << 370 + 126 << QSize(20 * 6, 12);
}

void WindowTest::selfSizingLabelsKeepLeftAndTop() {
    QFETCH(QString, control);
    QFETCH(QPoint, topLeft);
    QFETCH(int, maxRight);
    QFETCH(QSize, size);
    RaffleWindow form(folder.Path());
    auto* label = qobject_cast<TextLabel*>(Control(form, control));
    QVERIFY(label);
    QCOMPARE(label->pos(), topLeft);
    QCOMPARE(label->size(), size);
    // QRect::right() is left + width - 1, so credits ends at 200 + 156 - 1 = 355 and makerLink at
    // 370 + 120 - 1 = 489. On failure the message prints the actual edge.
    QVERIFY2(label->geometry().right() < maxRight, qPrintable(QString::number(label->geometry().right())));
}

// Minimum and maximum both equal the size, so the window cannot be resized. With no maximize hint
// it offers only minimize and close.
void WindowTest::frameIsFixed() {
    RaffleWindow form(folder.Path());
    QCOMPARE(form.size(), QSize(688, 453));
    QCOMPARE(form.minimumSize(), QSize(688, 453));
    QCOMPARE(form.maximumSize(), QSize(688, 453));
    QCOMPARE(form.windowTitle(), QStringLiteral("墨枢照片自动抽奖"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.startStopButton->text(), QStringLiteral("开始"));
    QCOMPARE(form.candidateHeading->Text(), QStringLiteral("参与人员"));
    QCOMPARE(form.winnerHeading->Text(), QStringLiteral("中奖人员"));
    QCOMPARE(form.greetingStart->Text(), QStringLiteral("祝大家"));
    QCOMPARE(form.greetingEnd->Text(), QStringLiteral("年大吉"));
    QCOMPARE(form.makerLink->Text(), QStringLiteral("https://example.com/"));
    // A newly built form must not start in the middle of a draw.
    QVERIFY(!form.Model().Drawing());
}

// Each expected position is half the leftover space, truncated and clamped at zero. For 1280 x 800
// that is (1280 - 688) / 2 = 296 and (800 - 453) / 2 = 173. On 640 x 480 the x leftover is
// negative and becomes 0, while y is 27 / 2 = 13.
void WindowTest::centredPosition_data() {
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("1280x800") << QSize(1280, 800) << QSize(688, 453) << QPoint(296, 173);
    QTest::newRow("odd leftover truncated") << QSize(1281, 801) << QSize(688, 453) << QPoint(296, 174);
    QTest::newRow("two monitors side by side") << QSize(3840, 1080) << QSize(694, 480) << QPoint(1573, 300);
    QTest::newRow("desktop narrower than the window") << QSize(640, 480) << QSize(688, 453) << QPoint(0, 13);
    QTest::newRow("desktop smaller than the window") << QSize(600, 400) << QSize(688, 453) << QPoint(0, 0);
}

void WindowTest::centredPosition() {
    QFETCH(QSize, desktop);
    QFETCH(QSize, outer);
    QFETCH(QPoint, position);
    QCOMPARE(FullScreenController::CentredPosition(desktop, outer), position);
}

// Focus is only given once the window is shown and active, hence the wait. The button starts with
// focus, and three Tabs go list, list, button, back to where focus began.
void WindowTest::focusAndTabOrder() {
    RaffleWindow form(folder.Path());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.startStopButton);
    const QList<QWidget*> cycle = {form.candidateList, form.winnerList, form.startStopButton};
    for (QWidget* next : cycle) {
        // Tab goes to whichever widget has focus now, so each step relies on the previous one
        // having moved focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// Return, keypad Enter and Space must each count as one click on the focused button.
void WindowTest::enterAndSpacePressTheButton() {
    RaffleWindow form(folder.Path());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy clicks(form.startStopButton, &QPushButton::clicked);
    QTest::keyClick(form.startStopButton, Qt::Key_Return);
    QTest::keyClick(form.startStopButton, Qt::Key_Enter);
    QTest::keyClick(form.startStopButton, Qt::Key_Space);
    // Three toggles from 开始 go stop, start, stop, so the caption ends on 停止.
    QCOMPARE(clicks.count(), 3);
    // Empty list: the draw ends at once, the caption alternates anyway.
    QCOMPARE(form.startStopButton->text(), QStringLiteral("停止"));
}

void WindowTest::substituteFontsMatchTheLayout() {
    // The list rows and the labels are laid out for 12-pixel lines and
    // 6-pixel digits.
    const QFontMetrics songti(FontSubstitutes::Songti(12));
    QCOMPARE(songti.height(), 12);
    QCOMPARE(songti.horizontalAdvance(QStringLiteral("0")), 6);
    // The families are pinned so that the metric checks above cannot pass on some other font of
    // the same size.
    QCOMPARE(FontSubstitutes::Songti(12).family(), QStringLiteral("AR PL UMing CN"));
    QCOMPARE(FontSubstitutes::Kai(35).family(), QStringLiteral("AR PL UKai CN"));
}

// BoxText adds a full stop unless the message is empty or already ends in one of the characters
// these rows leave alone: '.', '!', ')', a space or '-'. The hyphen and the slash sit on either
// side of '.' in code order; only the slash gets the stop.
void WindowTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letter") << "JPEG error #42" << "JPEG error #42.";
    QTest::newRow("full stop") << "Stream read error." << "Stream read error.";
    QTest::newRow("exclamation mark") << "Oops!" << "Oops!";
    QTest::newRow("closing parenthesis") << "Unknown picture file extension (.)" << "Unknown picture file extension (.)";
    QTest::newRow("space") << "trailing " << "trailing ";
    QTest::newRow("hyphen, below the stop") << "a-" << "a-";
    QTest::newRow("slash, above the stop") << "a/" << "a/.";
    QTest::newRow("Chinese") << "无法读取" << "无法读取.";
}

void WindowTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBox::BoxText(message), text);
}

void WindowTest::oneErrorBoxAtATime() {
    // Failures reported while a box is open (its event loop runs paints and
    // posted calls) wait for it to be dismissed instead of stacking.
    QStringList events;
    // While the returned guard lives, boxes go to this lambda instead of the screen. The lambda
    // calls Show again while the first box is still open.
    const auto presenter = ErrorBox::PresentElsewhere([&](const QString&, const QString& text) {
        events << "open " + text;
        if (text == QStringLiteral("first."))
            ErrorBox::Show(QStringLiteral("second"));
        events << "close " + text;
    });
    ErrorBox::Show(QStringLiteral("first"));
    // The second box opens only after the first has closed, and each text has gained its full stop
    // from BoxText.
    QCOMPARE(events, QStringList({"open first.", "close first.", "open second.", "close second."}));
}

// Three photos against a two-row limit make the third insert fail while the form is being built.
// That failure must reach the presenter with the application title as its caption.
void WindowTest::failureInFormCreateIsShownWithTheTitle() {
    TestFolder photos;
    for (const char* name : {"a.JPG", "b.JPG", "c.JPG"})
        photos.File(name);
    QStringList shown;
    {
        // The inner scope ends the presenter, the row limit and the form before the check, so
        // neither the limit nor the rerouting reaches later tests.
        const auto presenter = ErrorBox::PresentElsewhere(
            [&](const QString& caption, const QString& text) { shown << caption << text; });
        const auto limit = CandidateListModel::LimitRows(2);
        RaffleWindow form(photos.Path());
        // The two rows that fitted stay in both the list widget and the model.
        QCOMPARE(form.candidateList->Count(), 2);
        QCOMPARE(int(form.Model().Candidates().size()), 2);
    }
    QCOMPARE(shown, QStringList({QStringLiteral("墨枢照片自动抽奖"), QStringLiteral("Unable to insert a line.")}));
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
