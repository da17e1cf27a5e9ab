// The candidate list as built from the program folder, and the program folder itself.

#include "TestFolder.h"
#include "desktop/FolderListing.h"
#include "desktop/ProgramFolder.h"
#include "draw/CandidateListModel.h"
#include "widgets/ErrorBox.h"
#include "widgets/ListBox.h"
#include "window/RaffleWindow.h"

#include <QDir>
#include <QTest>

#include <unistd.h>

using Entries = QList<QPair<QString, QByteArray>>;  // entry text, file name

namespace {

// The file the candidate list's row-th row was listed from.
QByteArray FileNameAt(RaffleWindow& form, int row) {
    // Reads the row's value under CandidateListModel::FileNameRole from the model behind
    // candidateList. It returns the raw bytes of the file name, not the display text, so rows
    // whose bytes are not UTF-8 can still be compared exactly.
    return form.candidateList->model()->index(row, 0).data(CandidateListModel::FileNameRole).toByteArray();
}

}  // namespace

// RosterTest opens a RaffleWindow on a folder built for each test and reads back its candidate
// list. It also checks ProgramFolder::FromArgv0. Error boxes are caught into boxes, so each test
// can require that none appeared.
class RosterTest : public QObject {
    Q_OBJECT

private slots:
    void listsThePhotoFiles_data();
    void listsThePhotoFiles();
    void keepsTheListingOrder();
    void missingFolderGivesAnEmptyList();
    void programFolder_data();
    void programFolder();

private:
    // Text of each error box caught by presenter. The list is shared by all test functions, so
    // each test that checks it clears it first.
    QStringList boxes;
    // Made from ErrorBox::PresentElsewhere with a lambda that drops its first argument and appends
    // the text to boxes. Being a member, it exists for the whole run of every test.
    const ScopedOverride<ErrorBox::Presenter> presenter =
        ErrorBox::PresentElsewhere([this](const QString&, const QString& text) { boxes << text; });
};

// Each row gives the files and folders to create and the (text, file name) pairs expected. Only a
// last extension of jpg in any letter case makes a photo, and it is cut off to give the text, so
// "x.y.Jpg" gives "x.y". The folder "d.JPG" is not listed, and neither are .jpeg, .png or
// .JPG.bak.
void RosterTest::listsThePhotoFiles_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QByteArrayList>("folders");
    QTest::addColumn<Entries>("expected");

    QTest::newRow("photos among other files")
        << QByteArrayList{"b.JPG", "a.jpg", "notes.txt", "winners.csv", "photo-raffle"} << QByteArrayList{"d.JPG"}
        << Entries{{"a", "a.jpg"}, {"b", "b.JPG"}};
    QTest::newRow("the prize plan beside the photos")
        << QByteArrayList{"a.JPG", "prizes.csv", "winners.csv"} << QByteArrayList{} << Entries{{"a", "a.JPG"}};
    QTest::newRow("the party's own sounds beside the photos")
        << QByteArrayList{"a.JPG", "draw.mp3", "win.wav", "Draw.OGG"} << QByteArrayList{} << Entries{{"a", "a.JPG"}};
    // The leading dot is kept in the text.
    QTest::newRow("hidden file") << QByteArrayList{".h.jpg"} << QByteArrayList{} << Entries{{".h", ".h.jpg"}};
    QTest::newRow("last extension only") << QByteArrayList{"x.y.Jpg"} << QByteArrayList{}
                                         << Entries{{"x.y", "x.y.Jpg"}};
    QTest::newRow("extension alone") << QByteArrayList{".jpg"} << QByteArrayList{} << Entries{{"", ".jpg"}};
    QTest::newRow("other extensions") << QByteArrayList{"c.jpeg", "d.JPG.bak", "e.png"} << QByteArrayList{}
                                      << Entries{};
    QTest::newRow("empty file is listed") << QByteArrayList{"z.JPG"} << QByteArrayList{} << Entries{{"z", "z.JPG"}};
    QTest::newRow("UTF-8 name") << QByteArrayList{"王小明.JPG"} << QByteArrayList{}
                                << Entries{{QStringLiteral("王小明"), "王小明.JPG"}};
    // These bytes are not UTF-8. The text is still expected to be the one given in the row, while
    // FileNameRole keeps the bytes unchanged.
    QTest::newRow("GBK name") << QByteArrayList{"\xd5\xc5\xc8\xfd.JPG"} << QByteArrayList{}
                              << Entries{{QStringLiteral("张三"), "\xd5\xc5\xc8\xfd.JPG"}};
    // For bytes no encoding accepts, the expected text is whatever QString::fromUtf8 makes of
    // them.
    QTest::newRow("name valid in no encoding")
        << QByteArrayList{"\xff\xfe.JPG"} << QByteArrayList{}
        << Entries{{QString::fromUtf8("\xff\xfe"), "\xff\xfe.JPG"}};
    QTest::newRow("empty folder") << QByteArrayList{} << QByteArrayList{} << Entries{};
}

// Compares both sides after sorting, so this test ignores order; keepsTheListingOrder checks
// order. A fresh window must also start with an empty winner list and show no error box.
void RosterTest::listsThePhotoFiles() {
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArrayList, folders);
    QFETCH(Entries, expected);
    TestFolder folder;
    for (const QByteArray& name : files)
        folder.File(name);
    for (const QByteArray& name : folders)
        folder.Folder(name);

    // Cleared just before the window is built, so only boxes from this window count.
    boxes.clear();
    RaffleWindow form(folder.Path());
    Entries listed;
    for (int i = 0; i < form.candidateList->Count(); ++i)
        listed.append({form.candidateList->TextAt(i), FileNameAt(form, i)});
    // Pairs sort by text first, then by file name.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(listed, expected);
    QCOMPARE(form.winnerList->Count(), 0);
    QVERIFY(boxes.isEmpty());
}

void RosterTest::keepsTheListingOrder() {
    TestFolder folder;
    // 7919 % 100 is 19, which shares no factor with 100. So i * 19 % 100 gives 40 different names,
    // created out of numeric order: i = 1 gives 19, i = 2 gives 38, and i = 6 gives 14.
    for (int i = 0; i < 40; ++i)
        folder.File(QByteArray::number(i * 7919 % 100) + ".JPG");
    folder.Folder("dir.JPG");
    folder.Link("to-dir.JPG", folder.Path() + "dir.JPG");
    folder.Link("dangling.JPG", folder.Path() + "nothing");

    // The window must keep the directory's own order, with no sorting.
    const QByteArrayList order = folder.PhotosInDirectoryOrder();
    QCOMPARE(order.size(), 41);  // folders and links to folders skipped, the dangling link listed
    QVERIFY(!order.contains("dir.JPG") && !order.contains("to-dir.JPG"));

    RaffleWindow form(folder.Path());
    QByteArrayList listed;
    for (int i = 0; i < form.candidateList->Count(); ++i)
        listed << FileNameAt(form, i);
    // An exact comparison, order included.
    QCOMPARE(listed, order);
}

void RosterTest::missingFolderGivesAnEmptyList() {
    boxes.clear();
    // A folder that does not exist must give no rows and no error box.
    RaffleWindow form("/nonexistent/folder/");
    QCOMPARE(form.candidateList->Count(), 0);
    QVERIFY(boxes.isEmpty());
}

void RosterTest::programFolder_data() {
    QTest::addColumn<QByteArray>("argv0");
    QTest::addColumn<QByteArray>("folder");
    // Expected folders for relative argv0 values are absolute byte paths ending in '/'.
    const QByteArray cwd = QFile::encodeName(QDir::currentPath()) + '/';
    QTest::newRow("absolute") << QByteArray("/party/photos/photo-raffle") << QByteArray("/party/photos/");
    QTest::newRow("relative") << QByteArray("photos/photo-raffle") << cwd + "photos/";
    QTest::newRow("current folder") << QByteArray("./photo-raffle") << cwd;
    // A path through a link gives the link's own folder, not the target's.
    QTest::newRow("symbolic link not resolved") << QByteArray("/party/link-to-raffle") << QByteArray("/party/");
}

void RosterTest::programFolder() {
    QFETCH(QByteArray, argv0);
    QFETCH(QByteArray, folder);
    // Takes argv0 as a C string, the way main receives argv[0].
    QCOMPARE(ProgramFolder::FromArgv0(argv0.constData()), folder);
}

QTEST_MAIN(RosterTest)
#include "tst_roster.moc"
