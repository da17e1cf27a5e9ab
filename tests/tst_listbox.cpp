// The list box, as a view of a list's rows: rows, scroll bars, hints,
// type-to-find, the selection when rows go, and headings.

#include "widgets/ListBox.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

namespace {

// What marks a heading and a row struck through in the test's rows.
constexpr int kHeadingRole = Qt::UserRole;
// These two roles are handed to ShowModel in init, heading role first.
constexpr int kStruckRole = Qt::UserRole + 1;

// The ink of each character of a row's text in a picture of the list,
// the row's top at top, told apart by the font's advances.
QList<int> InkOfEach(const QImage& list, int left, int top, const QFont& font, const QString& text) {
    // For each character i, its column span runs from the rounded advance of the first i
    // characters to that of the first i + 1. For example, prefixes measuring 0 and 6.6 give
    // columns left to left + 7. Darkness is summed as 255 minus grey over kRowHeight rows from
    // top, so white adds nothing.
    const QFontMetricsF metrics(font);
    QList<int> inks;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int from = left + qRound(metrics.horizontalAdvance(text.left(i)));
        const int to = left + qRound(metrics.horizontalAdvance(text.left(i + 1)));
        int ink = 0;
        // The picture must cover top to top + kRowHeight and every span measured.
        for (int y = top; y < top + ListBox::kRowHeight; ++y)
            for (int x = from; x < to; ++x)
                ink += 255 - qGray(list.pixel(x, y));
        inks << ink;
    }
    return inks;
}

}  // namespace

// init and cleanup run around each test function, so each one gets a new window, model and list
// with no rows.
class ListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsAreTwelvePixels();
    void verticalScrollBarOnlyWhenNeeded();
    void typeToFind_data();
    void typeToFind();
    void lettersAreForgottenAfterAPause_data();
    void lettersAreForgottenAfterAPause();
    void hintShowsLongEntriesWhole();
    void deleteKeepsTheSelectedPosition_data();
    void deleteKeepsTheSelectedPosition();
    void headingsBoldThroughout_data();
    void headingsBoldThroughout();
    void rowMarkedStruckThroughIsGreyedAndLined();

private:
    void Append(const QString& text);
    void AppendHeading(const QString& text);
    QRect RectOf(int row) const { return list->visualRect(rows->index(row, 0)); }

    // The window owns the model and the list, so deleting it in cleanup frees all three.
    QWidget* window = nullptr;
    QStandardItemModel* rows = nullptr;
    ListBox* list = nullptr;
    // The list's clock, moved on by the test.
    std::chrono::steady_clock::time_point now;
};

// The face is set first and then the 12 pixel size on a copy of the window's font, so rows,
// advances and ink are measured in that face at that size.
void ListBoxTest::init() {
    window = new QWidget;
    window->resize(300, 460);
    window->setFont(QFont(QStringLiteral("AR PL UMing CN")));
    QFont font = window->font();
    font.setPixelSize(12);
    window->setFont(font);
    // The last argument is the list's clock: it returns the test's now, so the pause tests move
    // time on by adding to now instead of sleeping.
    list = new ListBox(window, QRect(1, 19, 183, 433), [this] { return now; });
    rows = new QStandardItemModel(window);
    list->ShowModel(rows, {kHeadingRole, kStruckRole});
    window->show();
    // Key clicks are sent to the list by setFocus below, so the window has to be active before any
    // test types.
    QVERIFY(QTest::qWaitForWindowActive(window));
    list->setFocus();
}

// Deleting the window deletes its children, the list and the model.
void ListBoxTest::cleanup() {
    delete window;
}

// Each entry is one plain row, not editable.
void ListBoxTest::Append(const QString& text) {
    auto* row = new QStandardItem(text);
    row->setEditable(false);
    rows->appendRow(row);
}

// As the winner list has them: neither selectable nor a stop for the
// arrow keys.
void ListBoxTest::AppendHeading(const QString& text) {
    // No flags at all, so the row is neither selectable nor enabled.
    auto* row = new QStandardItem(text);
    row->setData(true, kHeadingRole);
    row->setFlags(Qt::NoItemFlags);
    rows->appendRow(row);
}

// Row i starts at i * 12: row 2 at 24. The viewport is 179 x 429 inside the 183 x 433 given in
// init.
void ListBoxTest::rowsAreTwelvePixels() {
    for (const char* name : {"Anna", "Bo", "Carl"})
        Append(QString::fromLatin1(name));
    QCOMPARE(RectOf(0), QRect(0, 0, list->viewport()->width(), 12));
    QCOMPARE(RectOf(2).top(), 24);
    QCOMPARE(list->viewport()->size(), QSize(179, 429));
}

// 35 rows take 35 * 12 = 420 pixels and fit the 429 pixel viewport; the 36th needs 432, so only
// then does the vertical bar show. The long text never brings a horizontal bar.
void ListBoxTest::verticalScrollBarOnlyWhenNeeded() {
    for (int i = 0; i < 35; ++i)
        Append(QStringLiteral("entry %1 with a name far too long to fit into the list box").arg(i));
    // processEvents lets the list update its scroll bars before their visibility is checked.
    QApplication::processEvents();
    QVERIFY(!list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    Append(QStringLiteral("one more"));
    QApplication::processEvents();
    QVERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
}

// The rows are Anna, anton, Bob, Bert, Carl. "bex": b selects Bob, e Bert, and x matches nothing,
// so it is dropped and "be" stays. "c<": Carl, then Backspace leaves nothing typed and selects
// Anna. "bv": Bob, then arrow down to Bert, and the letters are forgotten.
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
        Append(QString::fromLatin1(name));
    for (const QChar key : keys) {
        if (key == u'<')
            QTest::keyClick(list, Qt::Key_Backspace);
        else if (key == u'!')
            QTest::keyClick(list, Qt::Key_Escape);
        else if (key == u'v')
            QTest::keyClick(list, Qt::Key_Down);
        else
            QTest::keyClicks(list, QString(key));
    }
    // With no selection, -1, an empty string is compared, as the Escape row expects.
    const int index = list->SelectedIndex();
    QCOMPARE(index < 0 ? QString() : list->TextAt(index), selected);
    QCOMPARE(list->TypedLetters(), typed);
}

// The pause is 1500 ms inclusive: at 1500 "r" extends "bo" to "bor", at 1501 "o" starts afresh on
// Oscar.
void ListBoxTest::lettersAreForgottenAfterAPause_data() {
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("keys");  // after "bo" and the pause; '<' Backspace
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("typed");
    QTest::newRow("within the pause: the search goes on") << 1500 << "r" << "Boris" << "bor";
    QTest::newRow("past the pause: a new search") << 1501 << "o" << "Oscar" << "o";
    QTest::newRow("Backspace within the pause takes one letter back") << 1000 << "<" << "Bob" << "b";
    // Past the pause Backspace finds no letters, and the first entry, Bob, is selected.
    QTest::newRow("Backspace past the pause: nothing typed, the first entry") << 2000 << "<" << "Bob" << "";
}

void ListBoxTest::lettersAreForgottenAfterAPause() {
    QFETCH(int, pauseMs);
    QFETCH(QString, keys);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    for (const char* name : {"Bob", "Boris", "Oscar"})
        Append(QString::fromLatin1(name));
    // "bo" selects Bob before the clock moves.
    QTest::keyClicks(list, QStringLiteral("bo"));
    QCOMPARE(list->TypedLetters(), QStringLiteral("bo"));
    // Only the injected clock moves; no real time passes.
    now += std::chrono::milliseconds(pauseMs);
    for (const QChar key : keys) {
        if (key == u'<')
            QTest::keyClick(list, Qt::Key_Backspace);
        else
            QTest::keyClicks(list, QString(key));
    }
    QCOMPARE(list->TextAt(list->SelectedIndex()), selected);
    QCOMPARE(list->TypedLetters(), typed);
}

// A plain move with no button held, sent straight to the widget so the hint reacts at once.
static void MoveMouse(QWidget* widget, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The long entry holds a tab.
void ListBoxTest::hintShowsLongEntriesWhole() {
    Append(QStringLiteral("short"));
    Append(QStringLiteral("a\tname far too long to fit into the list box at all"));
    const QPoint overLong = RectOf(1).center();
    const QPoint overShort = RectOf(0).center();
    MoveMouse(list->viewport(), overLong);
    QVERIFY(list->HintVisible());
    // The hint shows the tab as eight spaces.
    QCOMPARE(list->HintText(), QStringLiteral("a        name far too long to fit into the list box at all"));
    MoveMouse(list->viewport(), overShort);
    QVERIFY(!list->HintVisible());
    MoveMouse(list->viewport(), overLong);
    QVERIFY(list->HintVisible());
    // The hint must also hide when the pointer leaves the list, not only over a short row.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    QVERIFY(!list->HintVisible());
}

// rowsGone rows are removed in one call from deleted on. With 4 rows and row 3 selected, removing
// row 0 gives index 2, the same entry. With 2 rows and row 1 selected, removing row 1 moves the
// selection to 0. Removing the only row leaves -1.
void ListBoxTest::deleteKeepsTheSelectedPosition_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");  // -1: none
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("rowsGone");  // from deleted on, at once
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("third selected, first moves") << 4 << 2 << 0 << 1 << 2;
    QTest::newRow("last selected, first moves") << 4 << 3 << 0 << 1 << 2;
    QTest::newRow("last selected, last moves") << 2 << 1 << 1 << 1 << 0;
    QTest::newRow("nothing selected") << 4 << -1 << 1 << 1 << -1;
    QTest::newRow("only entry") << 1 << 0 << 0 << 1 << -1;
    QTest::newRow("selected one moves") << 3 << 1 << 1 << 1 << 1;
    QTest::newRow("two go at once, the third selected") << 5 << 2 << 0 << 2 << 2;
    // Five rows with row 4 selected: rows 1 and 2 go, three remain, and index 2 is still entry
    // "4".
    QTest::newRow("two go at once, the last selected") << 5 << 4 << 1 << 2 << 2;
}

void ListBoxTest::deleteKeepsTheSelectedPosition() {
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(int, rowsGone);
    QFETCH(int, selectedAfter);
    for (int i = 0; i < count; ++i)
        Append(QString::number(i));
    if (selected >= 0)
        list->SelectRow(selected);
    // One removeRows call, so the list sees a single removal of rowsGone rows.
    rows->removeRows(deleted, rowsGone);
    QCOMPARE(list->Count(), count - rowsGone);
    QCOMPARE(list->SelectedIndex(), selectedAfter);
}

// Full-width punctuation next to Chinese text, and Latin brackets, as heading text.
void ListBoxTest::headingsBoldThroughout_data() {
    QTest::addColumn<QString>("heading");
    QTest::newRow("full-width brackets") << QStringLiteral("二等奖（图书）");
    QTest::newRow("full-width colon and comma") << QStringLiteral("特等奖：现金，红包");
    QTest::newRow("Latin brackets") << QStringLiteral("Prize (books)");
}

// A heading is drawn in the rows' face, bold, every character of it: its
// punctuation too, from the face itself, not another.
void ListBoxTest::headingsBoldThroughout() {
    QFETCH(QString, heading);
    AppendHeading(heading);
    Append(heading);
    // The heading's font is worked out for the text itself, so it is passed the heading.
    const QFont bold = ListBox::HeadingFont(list->font(), heading);
    // Lays the heading out in one line to see which raw font Qt uses for each glyph run; every run
    // must be the list font's own family, so no character is drawn from another face.
    QTextLayout layout(heading, bold);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        QCOMPARE(run.rawFont().familyName(), QFontInfo(list->font()).family());
    // Each character darker than in a row of its own.
    const QImage shown = list->grab().toImage();
    // Text starts two line widths in and the first row at one line width down; the second row, the
    // same text not bold, lies kRowHeight lower.
    const int left = list->lineWidth() * 2;
    const QList<int> headingInk = InkOfEach(shown, left, list->lineWidth(), bold, heading);
    const QList<int> rowInk = InkOfEach(shown, left, list->lineWidth() + ListBox::kRowHeight, list->font(), heading);
    // Each non-space character must carry at least 1.3 times the ink of the same character in the
    // plain row (headingInk * 10 >= rowInk * 13); spaces are skipped as they have no ink.
    for (qsizetype i = 0; i < heading.size(); ++i)
        if (heading[i] != u' ')
            QVERIFY2(headingInk[i] * 10 >= rowInk[i] * 13,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(heading[i]).arg(headingInk[i]).arg(rowInk[i])));
}

// Marked after it was shown: the row alone changes, greyed, a line through
// its text.
void ListBoxTest::rowMarkedStruckThroughIsGreyedAndLined() {
    // Two identical rows, so the unchanged one can be compared pixel for pixel before and after.
    Append(QStringLiteral("Anna"));
    Append(QStringLiteral("Anna"));
    // Crops row index from a grab, inside the frame and as wide as the viewport.
    const auto row = [this](const QImage& shown, int index) {
        return shown.copy(list->lineWidth(), list->lineWidth() + index * ListBox::kRowHeight,
                          list->viewport()->width(), ListBox::kRowHeight);
    };
    const QImage before = list->grab().toImage();
    // The mark is set only after the first grab, while both rows are already on show.
    rows->item(1)->setData(true, kStruckRole);
    QVERIFY(list->IsStruckThrough(1) && !list->IsStruckThrough(0));
    const QImage after = list->grab().toImage();
    // Row 0 must be unchanged to the pixel.
    QCOMPARE(row(after, 0), row(before, 0));
    const QImage struck = row(after, 1);
    const QRgb text = list->palette().color(QPalette::Active, QPalette::Text).rgb();
    const QRgb grey = list->palette().color(QPalette::Disabled, QPalette::Text).rgb();
    // If the two colours were equal, the checks below could not tell greyed text from normal text.
    QVERIFY(text != grey);
    int longestLine = 0;
    // Every pixel of the struck row must differ from the normal text colour. Runs of exactly the
    // grey colour are counted along each line, and the longest is kept.
    for (int y = 0; y < struck.height(); ++y) {
        int run = 0;
        for (int x = 0; x < struck.width(); ++x) {
            QVERIFY2(struck.pixel(x, y) != text, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            run = struck.pixel(x, y) == grey ? run + 1 : 0;
            longestLine = std::max(longestLine, run);
        }
    }
    const int advance = QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("Anna"));
    // The line through the text must span the width of "Anna" in the list's font, less at most 2
    // pixels.
    QVERIFY2(longestLine >= advance - 2, qPrintable(QStringLiteral("%1 of %2").arg(longestLine).arg(advance)));
}

// Widgets are shown, so a full QApplication is needed.
QTEST_MAIN(ListBoxTest)
#include "tst_listbox.moc"
