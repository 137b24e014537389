// What an export run takes from the paths it is given, without widgets: the
// stored files of the supported kinds, by extension in any case.

#include "ExportFileSet.h"

#include "TestDeviceRoot.h"

#include <QTest>

// Writes a small tree of files once, then has an ExportFileSet pick from it for each data row. The
// _data slot supplies the rows, and the slot it is named after runs once per row, comparing both
// the returned flag and the list filled in. The last slot needs no files: it checks only how the
// extension list is stored.
class TestExportFileSet : public QObject
{
    Q_OBJECT

    TestDeviceRoot m_root;

private Q_SLOTS:
    void initTestCase()
    {
        // All files hold the same single byte, so only their paths tell them apart. c.jpg.txt has
        // .jpg in mid-name: the default rows expect it left out, the "own kinds" row expects it
        // taken for its .txt.
        for (const char *file :
            {"/data/Patients/Max/a.jpg", "/data/Patients/Max/sub/b.MP4", "/data/Patients/Max/notes.doc",
                "/data/Patients/Max/sub/c.jpg.txt", "/data/Other/only.doc", "/data/one.BMP"})
            QVERIFY(m_root.writeFile(QString::fromLatin1(file), "x"));
    }

    void collectsTheSupportedFiles_data()
    {
        QTest::addColumn<QStringList>("extensions"); // empty: the defaults
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("targets");
        const QStringList defaults;
        QTest::newRow("a folder, searched down")
            << defaults << "/data/Patients/Max" << true
            << QStringList{"/data/Patients/Max/a.jpg", "/data/Patients/Max/sub/b.MP4"};
        QTest::newRow("a file in capitals") << defaults << "/data/one.BMP" << true << QStringList{"/data/one.BMP"};
        QTest::newRow("a file of another kind") << defaults << "/data/Patients/Max/notes.doc" << false << QStringList{};
        QTest::newRow("a folder with nothing to take") << defaults << "/data/Other" << false << QStringList{};
        QTest::newRow("missing") << defaults << "/data/none" << false << QStringList{};
        QTest::newRow("blank") << defaults << "  " << false << QStringList{};
        // Given bare and in capitals, the kinds still match by their end.
        QTest::newRow("own kinds") << QStringList{"DOC", ".txt"} << "/data/Patients/Max" << true
                                   << QStringList{"/data/Patients/Max/notes.doc", "/data/Patients/Max/sub/c.jpg.txt"};
    }
    void collectsTheSupportedFiles()
    {
        QFETCH(QStringList, extensions);
        QFETCH(QString, path);
        QFETCH(bool, found);
        QFETCH(QStringList, targets);
        // Made anew for each row, so extensions set by one row cannot reach the next.
        ExportFileSet files;
        if (!extensions.isEmpty())
            files.setSupportedFileExtensions(extensions);
        // Starts with an entry so that the call must replace the list, even where it returns false
        // and no targets are expected.
        QStringList got{QStringLiteral("left over")};
        QCOMPARE(files.prepareUploadTargets(path, &got), found);
        // The order of the search does not count, but the rows must list their targets sorted.
        got.sort();
        QCOMPARE(got, targets);
    }

    void extensionsAreKeptLowerCaseWithTheirDot()
    {
        ExportFileSet files;
        QCOMPARE(files.supportedFileExtensions(), (QStringList{".jpg", ".jpeg", ".bmp", ".avi", ".mp4"}));
        // AVI gains its dot and .Mp4 its lower case; the three other defaults must be gone.
        files.setSupportedFileExtensions({QStringLiteral("AVI"), QStringLiteral(".Mp4")});
        QCOMPARE(files.supportedFileExtensions(), (QStringList{".avi", ".mp4"}));
    }
};

QTEST_GUILESS_MAIN(TestExportFileSet)
#include "tst_exportfileset.moc"
