// The reproduction results file without widgets: the title block, a row's
// fields as a spreadsheet reads them back, adding a row in place, and the
// free name of a second image of the same animal and class.

#include "ReproResultsFile.h"
#include "StandardCsv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace F = ReproResultsFile;

namespace {
// A file that cannot be opened gives "<missing>" rather than empty bytes, so a failed comparison
// tells a file that was never made from one that is empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
// Makes an empty file, closed when the local QFile goes out of scope. A failed QVERIFY returns
// from this helper alone: the calling test is marked failed but runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class TestReproFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A comma, a double quote, a line feed or a carriage return puts the field in double quotes,
    // with inner quotes doubled. Blanks, dots and an empty text do not.
    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "123" << "123";
        QTest::newRow("blank and dot") << "Group 2_0.jpg" << "Group 2_0.jpg";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "Smith, J" << "\"Smith, J\"";
        QTest::newRow("quote") << "6\" tag" << "\"6\"\" tag\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
        // One character becomes four: the opening quote, the text's own quote doubled, and the
        // closing quote.
        QTest::newRow("only a quote") << "\"" << "\"\"\"\"";
    }
    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(F::field(text), written);
    }

    // A row ends in one line feed, and an empty field leaves nothing between its commas. In the
    // second row the comma of the ID 7,8 quotes both the ID and the file name that contains it,
    // while the fields around them stay bare.
    void aPlainRowIsWrittenAsItIs()
    {
        QCOMPARE(F::row({"14:02:11", "123", "", "Group 2", "1", "1", "123_Group 2_0.jpg"}),
            QByteArray("14:02:11,123,,Group 2,1,1,123_Group 2_0.jpg\n"));
        QCOMPARE(F::row({"14:02:11", "7,8", "x", "Open", "2", "2", "7,8_Open_0.jpg"}),
            QByteArray("14:02:11,\"7,8\",x,Open,2,2,\"7,8_Open_0.jpg\"\n"));
    }

    // A standard CSV reader reads the title block and every row with the
    // texts whole, whatever they hold.
    void aStandardReaderReadsEveryField()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("North.csv");
        const QByteArray header = F::header("Smith, Jones", "2019Mar05_14.30", "The \"Top\" Field");
        const QStringList first{"14:02:11", "7,8", "6\" tag", "Open", "1", "1", "7,8_Open_0.jpg"};
        // The line break in the ID is inside quotes, so this row takes two lines of the file but
        // must come back as one record.
        const QStringList second{"14:03:00", "line\nbreak", "", "Group 2", "2", "2", "x_Group 2_0.jpg"};
        QVERIFY(F::append(path, header, F::row(first)));
        QVERIFY(F::append(path, header, F::row(second)));
        QCOMPARE(StandardCsv::records(readAll(path)),
            (QList<QStringList>{{"ZOL Repro Workflow Results"}, {"Smith, Jones", "2019Mar05_14.30", "The \"Top\" Field"},
                {}, {"Time", "Animal ID", "Second Tag", "Status", "Image #", "Animal Count", "Image Filename"}, first,
                second}));
    }

    // The call that creates the file writes the header; the second passes the same header and adds
    // just its row. A caller can therefore hand over the header with every row without checking
    // for the file first.
    void theHeaderOnlyStartsANewFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("North.csv");
        const QByteArray header = F::header("Vet Clinic", "2019Mar05_14.30", "North");
        QCOMPARE(header,
            QByteArray("ZOL Repro Workflow Results\nVet Clinic,2019Mar05_14.30,North\n\n"
                       "Time,Animal ID,Second Tag,Status,Image #,Animal Count,Image Filename\n"));
        QVERIFY(F::append(path, header, "r1\n"));
        QVERIFY(F::append(path, header, "r2\n"));
        QCOMPARE(readAll(path), header + "r1\nr2\n");
    }

    // A file that lost its header (or was started or edited elsewhere) keeps
    // what it holds; a new row always starts a line of its own.
    void aRowStartsALineOfItsOwn_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("last line without a line feed")
            << QByteArray("t,1,,Open,1,1,1_Open_0.jpg") << QByteArray("t,1,,Open,1,1,1_Open_0.jpg\nr\n");
        QTest::newRow("ended") << QByteArray("a\n") << QByteArray("a\nr\n");
        QTest::newRow("ended as on windows") << QByteArray("a\r\n") << QByteArray("a\r\nr\n");
        // An existing file of zero bytes counts as started: it gets neither the header nor a line
        // feed before the row.
        QTest::newRow("empty file") << QByteArray() << QByteArray("r\n");
    }
    void aRowStartsALineOfItsOwn()
    {
        QFETCH(QByteArray, old);
        QTemporaryDir dir;
        const QString path = dir.filePath("Other.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
        // Closing flushes the buffered bytes, so that append finds the old content on disk.
        file.close();
        QVERIFY(F::append(path, F::header("a", "b", "c"), "r\n"));
        QTEST(readAll(path), "written");
    }

    // The folder "gone" is never made, and append does not make it either: it returns false and
    // gives the cause through reason.
    void aFolderThatIsGoneFailsAndWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("gone/North.csv");
        QString reason;
        QVERIFY(!F::append(path, F::header("a", "b", "c"), "r\n", &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    // A taken name gets _2 before its extension, and the number rises until no file has the name.
    // The 0 at the end of 123_Group 2_0 belongs to the name and is not counted up.
    void freeNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("free");
        QTest::newRow("free") << QStringList{} << "123_Group 2_0.jpg" << "123_Group 2_0.jpg";
        QTest::newRow("taken") << QStringList{"123_Group 2_0.jpg"} << "123_Group 2_0.jpg" << "123_Group 2_0_2.jpg";
        QTest::newRow("twice taken") << QStringList{"123_Group 2_0.jpg", "123_Group 2_0_2.jpg"} << "123_Group 2_0.jpg"
                                     << "123_Group 2_0_3.jpg";
        // Names are compared with their extension, so an image does not block a video of the same
        // stem.
        QTest::newRow("other kind free") << QStringList{"123_Group 2_0.jpg"} << "123_Group 2_0.mp4"
                                         << "123_Group 2_0.mp4";
        QTest::newRow("no extension") << QStringList{"name"} << "name" << "name_2";
    }
    void freeNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, free);
        QTemporaryDir dir;
        for (const QString &file : existing)
            touch(dir.filePath(file));
        QCOMPARE(F::freeName(dir.path(), name), free);
    }
};

QTEST_GUILESS_MAIN(TestReproFile)
#include "tst_reprofile.moc"
