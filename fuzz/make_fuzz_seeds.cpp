// Writes the fuzzers' seed corpora, each into a folder of its own: for the
// photo loader, small JPEGs of every kind a photo folder may hold, with and
// without Exif orientations in both byte orders; for the record reader,
// winner records as the program writes them, with prizes and voids, as a
// spreadsheet program saves them (the tests' records, and GBK on a Chinese
// Windows desktop), appended to after such a save, cut short, and with
// awkward names; for the prize plan, plans in UTF-8 with and without a
// byte-order mark and in GBK, with a header and comments, and plans that
// are refused.
//
//     make-fuzz-seeds PHOTO_FOLDER RECORD_FOLDER PLAN_FOLDER

#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "draw/WinnerRecord.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

namespace {

struct Seed {
    QString name;
    QByteArray data;
};

bool Write(const QString& folder, const std::vector<Seed>& seeds) {
    QDir().mkpath(folder);
    for (const Seed& seed : seeds) {
        QFile file(folder + u'/' + seed.name);
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.data) != seed.data.size())
            return false;
    }
    return true;
}

std::vector<Seed> PhotoSeeds() {
    QImage image(24, 16, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 6));
    const QByteArray colour = JpegWriter::Encode(image, JpegWriter::Kind::Colour, 75);
    const QByteArray grayscale = JpegWriter::Encode(image, JpegWriter::Kind::Grayscale, 75);
    const QByteArray xmp = "http://ns.adobe.com/xap/1.0/" + QByteArray(1, '\0') + "<x:xmpmeta/>";
    const QByteArray camera = ExifTiff(true, {{0x010f, 2, 6, 0x32},
                                              {0x0110, 2, 9, 0x38},
                                              {kExifOrientationTag, kExifShort, 1, 5}}) +
                              QByteArray("Phone\0Model 12\0", 15);
    return {
        {"colour.jpg", colour},
        {"grayscale.jpg", grayscale},
        {"progressive.jpg", JpegWriter::Encode(image, JpegWriter::Kind::Progressive, 75)},
        {"cmyk.jpg", JpegWriter::Encode(image, JpegWriter::Kind::AdobeCmyk, 75)},
        {"cut.jpg", colour.left(colour.size() / 2)},
        {"exif-6-little-endian.jpg", WithOrientation(colour, 6)},
        {"exif-8-big-endian.jpg", WithOrientation(colour, 8, true)},
        {"exif-3-grayscale.jpg", WithOrientation(grayscale, 3)},
        {"exif-5-after-xmp.jpg", WithApp1(WithExif(colour, camera), xmp)},
    };
}

// A few winners appended by the program itself, to a new record or to the
// one given.
QByteArray WrittenRecord(const QByteArray& existing = {}) {
    QTemporaryDir folder;
    QFile existingFile(folder.filePath(QString::fromLatin1(WinnerRecord::kFileName)));
    if (!existing.isEmpty() && (!existingFile.open(QIODevice::WriteOnly) || existingFile.write(existing) < 0))
        return {};
    existingFile.close();
    WinnerRecord record(QFile::encodeName(folder.path()) + '/');
    const bool appended =
        record.Append(1, QStringLiteral("张三"), "\xd5\xc5\xc8\xfd.JPG") &&
        record.Append(2, QStringLiteral("Wang, \"Tiger\""), "Wang, \"Tiger\".JPG") &&
        record.Append(3, QStringLiteral("a\r\nb"), "a.JPG") && record.Append(4, QStringLiteral("=1+2"), "=1+2.JPG") &&
        record.Append(5, QStringLiteral("吉𠮷"), "吉𠮷.JPG") &&  // outside GBK
        // With prizes: a win, its void, the redraw, and a void without a prize.
        record.Append(6, QStringLiteral("李四"), "\xc0\xee\xcb\xc4.JPG", QStringLiteral("三等奖")) &&
        record.Append(6, QStringLiteral("李四"), "\xc0\xee\xcb\xc4.JPG", QStringLiteral("三等奖"), WinnerRecord::kVoided) &&
        record.Append(7, QStringLiteral("Dora"), "Dora.JPG", QStringLiteral("三等奖")) &&
        record.Append(2, QStringLiteral("Wang, \"Tiger\""), "Wang, \"Tiger\".JPG", {}, WinnerRecord::kVoided);
    if (!appended)
        return {};
    QFile file(QFile::decodeName(record.Path()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<Seed> RecordSeeds() {
    const QByteArray written = WrittenRecord();
    // 时间,轮次,姓名,文件名 and two winners, 张三 and 李四, in GBK, every field quoted.
    const QByteArray spreadsheet =
        "\"\xca\xb1\xbc\xe4\",\"\xc2\xd6\xb4\xce\",\"\xd0\xd5\xc3\xfb\",\"\xce\xc4\xbc\xfe\xc3\xfb\"\r\n"
        "\"2026-12-13T20:15:03+08:00\",\"1\",\"\xd5\xc5\xc8\xfd\",\"\xd5\xc5\xc8\xfd.JPG\"\r\n"
        "\"2026-12-13T20:16:41+08:00\",\"2\",\"\xc0\xee\xcb\xc4\",\"\xc0\xee\xcb\xc4.JPG\"\r\n";
    const QByteArray awkward =
        "2026-12-13T20:15:03+08:00,1,\"Wang, \"\"Tiger\"\"\",\"Wang, \"\"Tiger\"\".JPG\",extra\n"
        "\n"
        "2026-12-13T20:16:41+08:00,2,\"two\r\nlines\",two.JPG\n"
        "2026-12-13T20:17:09+08:00,3,'@x,'-1.JPG\n"
        ",,,\n";
    // 时间,轮次,姓名,文件名,奖项,状态, a win of 三等奖 and its void, in GBK.
    const QByteArray spreadsheetWithPrizes =
        "\xca\xb1\xbc\xe4,\xc2\xd6\xb4\xce,\xd0\xd5\xc3\xfb,\xce\xc4\xbc\xfe\xc3\xfb,\xbd\xb1\xcf\xee,\xd7\xb4\xcc\xac\r\n"
        "2026-12-13T20:15:03+08:00,1,\xd5\xc5\xc8\xfd,\xd5\xc5\xc8\xfd.JPG,\xc8\xfd\xb5\xc8\xbd\xb1,\r\n"
        "2026-12-13T20:19:40+08:00,1,\xd5\xc5\xc8\xfd,\xd5\xc5\xc8\xfd.JPG,\xc8\xfd\xb5\xc8\xbd\xb1,\xd7\xf7\xb7\xcf\r\n";
    std::vector<Seed> seeds = {
        {"written.csv", written},
        {"gbk-spreadsheet-prizes.csv", spreadsheetWithPrizes},
        {"torn-in-a-void.csv", written.left(written.size() - 4)},
        {"gbk-spreadsheet.csv", spreadsheet},
        {"gbk-spreadsheet-appended.csv", WrittenRecord(spreadsheet)},
        {"torn.csv", written.left(written.size() - 7)},
        {"awkward-names.csv", awkward},
    };
    const QDir saved(QStringLiteral(RECORDS_DIR));
    for (const QString& name : saved.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        QFile file(saved.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds.push_back({name, file.readAll()});
    }
    return seeds;
}

std::vector<Seed> PlanSeeds() {
    const QByteArray tiers = "三等奖,3,蓝牙音箱\r\n二等奖,2\r\n一等奖,1,\"笔记本电脑, 15 寸\"\r\n";
    return {
        {"utf8.csv", tiers},
        {"utf8-bom.csv", "\xEF\xBB\xBF" + tiers},
        // 奖项,名额,奖品, then 三等奖 and 一等奖, as a spreadsheet program saves them in GBK.
        {"gbk-spreadsheet.csv", "\"\xbd\xb1\xcf\xee\",\"\xc3\xfb\xb6\xee\",\"\xbd\xb1\xc6\xb7\"\r\n"
                                "\"\xc8\xfd\xb5\xc8\xbd\xb1\",\"3\",\"\"\r\n\"\xd2\xbb\xb5\xc8\xbd\xb1\",\"1\",\"\"\r\n"},
        {"header-comments.csv", "# 年会\n奖项,名额,奖品\n\n# 从三等奖抽起\n三等奖,3\n,,\n一等奖,1,\n"},
        {"places-wrong.csv", "三等奖,3\n二等奖,2.5\n一等奖,100001\n"},
        {"name-twice.csv", "三等奖,3\n\"三等奖\",1\n"},
        {"quote-open.csv", "三等奖,3\n\"二等奖\n,2\n"},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const bool written = Write(QString::fromLocal8Bit(argv[1]), PhotoSeeds()) &&
                         Write(QString::fromLocal8Bit(argv[2]), RecordSeeds()) &&
                         Write(QString::fromLocal8Bit(argv[3]), PlanSeeds());
    return written ? 0 : 1;
}
