// The list box: rows, scroll bars, hints, type-to-find and deletion.

#include "platform/TRzListBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

class ListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsAreTwelvePixels();
    void verticalScrollBarOnlyWhenNeeded();
    void typeToFind_data();
    void typeToFind();
    void lettersAreForgottenAfterAPause();
    void hintShowsLongEntriesWhole();
    void deleteKeepsTheSelectedPosition_data();
    void deleteKeepsTheSelectedPosition();

private:
    QWidget* window_ = nullptr;
    TRzListBox* list_ = nullptr;
};

void ListBoxTest::init() {
    window_ = new QWidget;
    window_->resize(300, 460);
    window_->setFont(QFont(QStringLiteral("AR PL UMing CN")));
    QFont font = window_->font();
    font.setPixelSize(12);
    window_->setFont(font);
    list_ = new TRzListBox(window_, QRect(1, 19, 183, 433));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    list_->setFocus();
}

void ListBoxTest::cleanup() {
    delete window_;
}

void ListBoxTest::rowsAreTwelvePixels() {
    for (const char* name : {"Anna", "Bo", "Carl"})
        list_->Append(QString::fromLatin1(name));
    QCOMPARE(list_->visualItemRect(list_->item(0)), QRect(0, 0, list_->viewport()->width(), 12));
    QCOMPARE(list_->visualItemRect(list_->item(2)).top(), 24);
    QCOMPARE(list_->viewport()->size(), QSize(179, 429));
}

void ListBoxTest::verticalScrollBarOnlyWhenNeeded() {
    for (int i = 0; i < 35; ++i)
        list_->Append(QStringLiteral("entry %1 with a name far too long to fit into the list box").arg(i));
    QApplication::processEvents();
    QVERIFY(!list_->verticalScrollBar()->isVisible());
    QVERIFY(!list_->horizontalScrollBar()->isVisible());
    list_->Append(QStringLiteral("one more"));
    QApplication::processEvents();
    QVERIFY(list_->verticalScrollBar()->isVisible());
    QVERIFY(!list_->horizontalScrollBar()->isVisible());
}

void ListBoxTest::typeToFind_data() {
    QTest::addColumn<QString>("keys");  // letters, or '<' Backspace, '!' Esc, 'v' arrow down
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("typed");
    QTest::newRow("first letter") << "b" << "Bob" << "b";
    QTest::newRow("letter case ignored") << "BE" << "Bert" << "BE";
    QTest::newRow("no match: dropped") << "bex" << "Bert" << "be";
    QTest::newRow("backspace selects again") << "be<" << "Bob" << "b";
    QTest::newRow("backspace to nothing: first entry") << "c<" << "Anna" << "";
    QTest::newRow("escape clears the selection") << "b!" << "" << "";
    QTest::newRow("navigation key forgets the letters") << "bv" << "Bert" << "";
    QTest::newRow("after navigation, typing starts afresh") << "bva" << "Anna" << "a";
}

void ListBoxTest::typeToFind() {
    QFETCH(QString, keys);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    for (const char* name : {"Anna", "anton", "Bob", "Bert", "Carl"})
        list_->Append(QString::fromLatin1(name));
    for (const QChar key : keys) {
        if (key == u'<')
            QTest::keyClick(list_, Qt::Key_Backspace);
        else if (key == u'!')
            QTest::keyClick(list_, Qt::Key_Escape);
        else if (key == u'v')
            QTest::keyClick(list_, Qt::Key_Down);
        else
            QTest::keyClicks(list_, QString(key));
    }
    const int index = list_->SelectedIndex();
    QCOMPARE(index < 0 ? QString() : list_->TextAt(index), selected);
    QCOMPARE(list_->TypedLetters(), typed);
}

void ListBoxTest::lettersAreForgottenAfterAPause() {
    for (const char* name : {"Bob", "Oscar"})
        list_->Append(QString::fromLatin1(name));
    QTest::keyClicks(list_, QStringLiteral("b"));
    QTest::qWait(TRzListBox::kLetterMemoryMs + 200);
    QTest::keyClicks(list_, QStringLiteral("o"));
    QCOMPARE(list_->TextAt(list_->SelectedIndex()), QStringLiteral("Oscar"));
    QCOMPARE(list_->TypedLetters(), QStringLiteral("o"));
}

static void MoveMouse(QWidget* widget, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void ListBoxTest::hintShowsLongEntriesWhole() {
    list_->Append(QStringLiteral("short"));
    list_->Append(QStringLiteral("a\tname far too long to fit into the list box at all"));
    const QPoint overLong = list_->visualItemRect(list_->item(1)).center();
    const QPoint overShort = list_->visualItemRect(list_->item(0)).center();
    MoveMouse(list_->viewport(), overLong);
    QVERIFY(list_->HintVisible());
    QCOMPARE(list_->HintText(), QStringLiteral("a        name far too long to fit into the list box at all"));
    MoveMouse(list_->viewport(), overShort);
    QVERIFY(!list_->HintVisible());
    MoveMouse(list_->viewport(), overLong);
    QVERIFY(list_->HintVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list_, &leave);
    QVERIFY(!list_->HintVisible());
}

void ListBoxTest::deleteKeepsTheSelectedPosition_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");  // -1: none
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("third selected, first moves") << 4 << 2 << 0 << 2;
    QTest::newRow("last selected, first moves") << 4 << 3 << 0 << 2;
    QTest::newRow("last selected, last moves") << 2 << 1 << 1 << 0;
    QTest::newRow("nothing selected") << 4 << -1 << 1 << -1;
    QTest::newRow("only entry") << 1 << 0 << 0 << -1;
    QTest::newRow("selected one moves") << 3 << 1 << 1 << 1;
}

void ListBoxTest::deleteKeepsTheSelectedPosition() {
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(int, selectedAfter);
    for (int i = 0; i < count; ++i)
        list_->Append(QString::number(i));
    if (selected >= 0)
        list_->setCurrentRow(selected);
    list_->DeleteAt(deleted);
    QCOMPARE(list_->Count(), count - 1);
    QCOMPARE(list_->SelectedIndex(), selectedAfter);
}

QTEST_MAIN(ListBoxTest)
#include "tst_listbox.moc"
