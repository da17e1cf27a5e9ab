// Qt's own dialog texts, on a Chinese desktop.

#include "desktop/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTest>

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
};

void TranslationsTest::initTestCase() {
    // scripts/install-deps.sh installs them wherever the raffle is built:
    // a machine without them is set up wrongly, and passing here would hide
    // untranslated dialogs.
    QVERIFY2(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")),
             "Qt's Chinese texts are not installed (Debian: qt6-translations-l10n, from scripts/install-deps.sh)");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Translations::Install(*qApp);
}

void TranslationsTest::messageBoxButtons_data() {
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("text");

    QTest::newRow("OK, the error box's button") << QMessageBox::Ok << QStringLiteral("确定");
    QTest::newRow("Cancel") << QMessageBox::Cancel << QStringLiteral("取消");
}

void TranslationsTest::messageBoxButtons() {
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, text);
    const QMessageBox box(QMessageBox::Critical, QStringLiteral("墨枢照片自动抽奖"), QStringLiteral("照片"),
                          QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(button)->text(), text);
}

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
