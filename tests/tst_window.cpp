// The main window: its layout, placement, focus, fonts and the error box.

#include "TestFolder.h"
#include "Unit1/TForm1.h"
#include "display/PhotoBox.h"
#include "platform/Application.h"
#include "platform/ErrorBox.h"
#include "platform/FontSubstitutes.h"
#include "platform/PngPictureBox.h"
#include "platform/TButton.h"
#include "platform/TLabel.h"
#include "platform/TPanel.h"
#include "platform/TRzListBox.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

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
    void failureInFormCreateIsShownWithTheTitle();

private:
    TestFolder folder_;
};

void WindowTest::initTestCase() {
    QGuiApplication::setApplicationDisplayName(Application::Title());
}

void WindowTest::controlGeometry_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("Image1") << "Image1" << "window" << QRect(240, 128, 209, 193);
    QTest::newRow("Button1") << "Button1" << "window" << QRect(304, 344, 75, 25);
    QTest::newRow("Image2") << "Image2" << "window" << QRect(315, 40, 57, 49);
    QTest::newRow("Panel1") << "Panel1" << "window" << QRect(0, 0, 185, 453);
    QTest::newRow("Label1") << "Label1" << "Panel1" << QRect(1, 1, 183, 18);
    QTest::newRow("RzListBox1") << "RzListBox1" << "Panel1" << QRect(1, 19, 183, 433);
    QTest::newRow("Panel2") << "Panel2" << "window" << QRect(503, 0, 185, 453);
    QTest::newRow("Label2") << "Label2" << "Panel2" << QRect(1, 1, 183, 18);
    QTest::newRow("RzListBox2") << "RzListBox2" << "Panel2" << QRect(1, 19, 183, 433);
}

static QWidget* Control(TForm1& form, const QString& name) {
    const QHash<QString, QWidget*> controls = {
        {"window", &form},           {"Image1", form.Image1},         {"Button1", form.Button1},
        {"Panel1", form.Panel1},     {"RzListBox1", form.RzListBox1}, {"Label1", form.Label1},
        {"Panel2", form.Panel2},     {"Label2", form.Label2},         {"RzListBox2", form.RzListBox2},
        {"Label3", form.Label3},     {"Image2", form.Image2},         {"Label4", form.Label4},
        {"Label5", form.Label5},     {"Label9", form.Label9},
    };
    return controls.value(name);
}

void WindowTest::controlGeometry() {
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QFETCH(QRect, bounds);
    TForm1 form(folder_.Path());
    QWidget* widget = Control(form, control);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), Control(form, parent));
    QCOMPARE(widget->geometry(), bounds);
}

void WindowTest::selfSizingLabelsKeepLeftAndTop_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<int>("maxRight");
    QTest::newRow("Label3") << "Label3" << QPoint(200, 48) << 315;
    QTest::newRow("Label4") << "Label4" << QPoint(384, 48) << 503;
    QTest::newRow("Label5") << "Label5" << QPoint(200, 427) << 370;
    QTest::newRow("Label9") << "Label9" << QPoint(370, 426) << 370 + 126;
}

void WindowTest::selfSizingLabelsKeepLeftAndTop() {
    QFETCH(QString, control);
    QFETCH(QPoint, topLeft);
    QFETCH(int, maxRight);
    TForm1 form(folder_.Path());
    auto* label = qobject_cast<TLabel*>(Control(form, control));
    QVERIFY(label);
    QCOMPARE(label->pos(), topLeft);
    const QFontMetrics metrics(label->font());
    QCOMPARE(label->size(), QSize(metrics.horizontalAdvance(label->Text()), metrics.height()));
    QVERIFY2(label->geometry().right() < maxRight, qPrintable(QString::number(label->geometry().right())));
}

void WindowTest::frameIsFixed() {
    TForm1 form(folder_.Path());
    QCOMPARE(form.size(), QSize(688, 453));
    QCOMPARE(form.minimumSize(), QSize(688, 453));
    QCOMPARE(form.maximumSize(), QSize(688, 453));
    QCOMPARE(form.windowTitle(), QStringLiteral("墨枢照片自动抽奖"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.Button1->text(), QStringLiteral("开始"));
    QCOMPARE(form.Label1->Text(), QStringLiteral("参与人员"));
    QCOMPARE(form.Label2->Text(), QStringLiteral("中奖人员"));
    QCOMPARE(form.Label3->Text(), QStringLiteral("祝大家"));
    QCOMPARE(form.Label4->Text(), QStringLiteral("年大吉"));
    QCOMPARE(form.Label9->Text(), TForm1::MakerAddress());
    QVERIFY(!form.StopFlag);
}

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
    QCOMPARE(TForm1::CentredPosition(desktop, outer), position);
}

void WindowTest::focusAndTabOrder() {
    TForm1 form(folder_.Path());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Button1);
    const QList<QWidget*> cycle = {form.RzListBox1, form.RzListBox2, form.Button1};
    for (QWidget* next : cycle) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void WindowTest::enterAndSpacePressTheButton() {
    TForm1 form(folder_.Path());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy clicks(form.Button1, &QPushButton::clicked);
    QTest::keyClick(form.Button1, Qt::Key_Return);
    QTest::keyClick(form.Button1, Qt::Key_Enter);
    QTest::keyClick(form.Button1, Qt::Key_Space);
    QCOMPARE(clicks.count(), 3);
    // Empty list: the draw ends at once, the caption alternates anyway.
    QCOMPARE(form.Button1->text(), QStringLiteral("停止"));
}

void WindowTest::substituteFontsMatchTheLayout() {
    // The list rows and the labels are laid out for 12-pixel lines and
    // 6-pixel digits.
    const QFontMetrics songti(FontSubstitutes::Songti(12));
    QCOMPARE(songti.height(), 12);
    QCOMPARE(songti.horizontalAdvance(QStringLiteral("0")), 6);
    QCOMPARE(FontSubstitutes::Songti(12).family(), QStringLiteral("AR PL UMing CN"));
    QCOMPARE(FontSubstitutes::Kai(35).family(), QStringLiteral("AR PL UKai CN"));
}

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

void WindowTest::failureInFormCreateIsShownWithTheTitle() {
    TestFolder folder;
    for (const char* name : {"a.JPG", "b.JPG", "c.JPG"})
        folder.File(name);
    QStringList shown;
    ErrorBox::SetPresenterForTesting([&](const QString& caption, const QString& text) { shown << caption << text; });
    TRzListBox::SetRowLimitForTesting(2);
    {
        TForm1 form(folder.Path());
        QCOMPARE(form.RzListBox1->Count(), 2);
    }
    TRzListBox::SetRowLimitForTesting(INT_MAX);
    ErrorBox::SetPresenterForTesting({});
    QCOMPARE(shown, QStringList({QStringLiteral("墨枢照片自动抽奖"), QStringLiteral("Unable to insert a line.")}));
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
