// The image-chain texts as the control manager words them, and the service
// copy from a stick into the installation, without any widget.

#include "IlcTexts.h"
#include "ServiceCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Makes the list usable as a test data column: addColumn in arguments_data() and the fetch in
// arguments() both go through Qt's meta-type system.
Q_DECLARE_METATYPE(QList<IlcTexts::Argument>)

namespace {
// Creates missing parent folders first, so tests can name deep paths directly. Returns false if
// the file can't be opened, is written short or can't take the given mode; a failed mkpath shows
// up as a failed open. Empty content counts as success, since 0 bytes written equals size 0.
// Without permissions the file keeps the mode it was created with.
bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    // Flushes the buffered bytes, so the content is complete on disk when the caller goes on.
    file.close();
    return !permissions || file.setPermissions(permissions);
}

// A file that can't be opened yields the text "<missing>" and not an empty array, so a comparison
// can tell it from an empty file and the failure output says what happened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lists paths relative to folder, so two trees can be compared whatever their location. Sorting
// makes the result independent of the order in which folders are read. Folders appear only through
// the files in them, so an empty folder leaves no trace here.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    const QDir base(folder);
    // A named std::function captured by reference lets the lambda call itself. Hidden and System
    // are in the filter so that dot files and dangling links are listed too.
    std::function<void(const QString &)> walk = [&](const QString &dir) {
        const QFileInfoList entries =
            QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // isDir() follows links, so a link to a folder needs the second test. It is listed as
            // an entry and not walked into, which also keeps a link loop from recursing forever.
            if (entry.isDir() && !entry.isSymLink())
                walk(entry.filePath());
            else
                files << base.relativeFilePath(entry.filePath());
        }
    };
    walk(folder);
    files.sort();
    return files;
}

// Every file below folder with its content (a link with its target).
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : filesBelow(folder)) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        // The link test has to come first, because readFile() would follow the link and store the
        // content of its target. Comparing two snapshots covers names, contents and link targets,
        // but not modes or empty folders.
        files.insert(name, info.isSymLink() ? QFile::encodeName(info.symLinkTarget()) : readFile(info.filePath()));
    }
    return files;
}

// Looks at one level only and includes hidden names, so a temporary or backup entry left beside
// the installed folder shows up in the comparison.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Mode 0755. Source files get it where the test later expects isExecutable() on the copy.
constexpr auto kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::ExeOther;
// Mode 0644, without any execute bit, for the opposite case.
constexpr auto kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The tests that touch files build their own stick and installation below a
// QTemporaryDir, so no state passes from one test to the next and the trees are removed at the
// end.
class TestServiceTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the rule that the last comma-separated part is the current chain and the parts
    // before it are the offered ones. "bmode,cfm,pwd,cfm" therefore offers three names with "cfm"
    // current, while a lone "bmode" is current with nothing offered. Empty parts hold their place:
    // "a,,b," ends in an empty part, so current is empty.
    void chains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("current");
        QTest::newRow("usual") << "bmode,cfm,pwd,cfm" << QStringList{"bmode", "cfm", "pwd"} << "cfm";
        QTest::newRow("one name") << "bmode" << QStringList{} << "bmode";
        QTest::newRow("empty") << "" << QStringList{} << "";
        QTest::newRow("empty parts kept") << "a,,b," << QStringList{"a", "", "b"} << "";
        QTest::newRow("current not offered") << "a,b,c" << QStringList{"a", "b"} << "c";
    }
    void chains()
    {
        QFETCH(QString, text);
        const IlcTexts::Chains read = IlcTexts::readChains(text);
        QTEST(read.offered, "offered");
        QTEST(read.current, "current");
    }

    // Unlike the chains, components are split at semicolons and empty parts are dropped, so stray
    // separators at either end or doubled ones do no harm. A comma belongs to the name.
    void components_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("components");
        QTest::newRow("usual") << "scanconv;persist" << QStringList{"scanconv", "persist"};
        QTest::newRow("empty parts dropped") << ";scanconv;;persist;" << QStringList{"scanconv", "persist"};
        QTest::newRow("commas are no separator") << "a,b" << QStringList{"a,b"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void components()
    {
        QFETCH(QString, text);
        QTEST(IlcTexts::readComponents(text), "components");
    }

    // A line feed ends a record and a carriage return separates name from description. Empty parts
    // go first, then a record counts only with exactly two parts left. This is why "A\rFirst\r\n"
    // reads as A and First: the extra carriage return only adds an empty part. "A" alone has one
    // part and "A\rx\ry" three, so both are skipped without disturbing the record after them. A
    // single blank is not empty and stays.
    void arguments_data()
    {
        using A = QList<IlcTexts::Argument>;
        QTest::addColumn<QString>("text");
        QTest::addColumn<A>("arguments");
        QTest::newRow("two") << "A\rFirst\nB\rSecond\n" << A{{"A", "First"}, {"B", "Second"}};
        QTest::newRow("empty lines dropped") << "\n\nA\rFirst\n\n" << A{{"A", "First"}};
        QTest::newRow("name only") << "A\nB\rSecond" << A{{"B", "Second"}};
        QTest::newRow("three parts") << "A\rx\ry\nB\rSecond" << A{{"B", "Second"}};
        QTest::newRow("empty parts dropped") << "\rA\r\rFirst\r" << A{{"A", "First"}};
        QTest::newRow("blank description kept") << "A\r \n" << A{{"A", " "}};
        QTest::newRow("windows line ends") << "A\rFirst\r\n" << A{{"A", "First"}};
        QTest::newRow("nothing") << "" << A{};
    }
    void arguments()
    {
        QFETCH(QString, text);
        QTEST(IlcTexts::readArguments(text), "arguments");
    }

    // The shell's "cp -R <usb>/* <target>/" that this copy replaces: top-level
    // names starting with "." stay behind, everything else goes, recursively.
    void copyFolderCopiesVisibleEntriesWithTheirModes()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("stick/bin"));
        const QString target = dir.filePath(QStringLiteral("install/bin"));
        QVERIFY(writeFile(source + "/prog", "#!/bin/sh\n", kExec));
        QVERIFY(writeFile(source + "/notes.txt", "notes", kPlain));
        QVERIFY(writeFile(source + "/.profile", "hidden", kPlain));
        QVERIFY(writeFile(source + "/.git/config", "hidden folder", kPlain));
        QVERIFY(writeFile(source + "/sub/tool", "#!/bin/sh\n", kExec));
        QVERIFY(writeFile(source + "/sub/.keep", "", kPlain));
        // The link text is relative, so it resolves against the folder the link lies in. The
        // copied link must therefore lead to the installed prog and not back to the stick, which
        // the symLinkTarget() check below relies on.
        QVERIFY(QFile::link(QStringLiteral("prog"), source + "/prog-link"));

        QString reason;
        QVERIFY2(ServiceCopy::copyFolder(source, target, &reason), qPrintable(reason));
        // An exact list also proves the absences: .profile and .git/config must not appear, while
        // sub/.keep must, because the dot rule holds for the top level only.
        QCOMPARE(filesBelow(target), (QStringList{"notes.txt", "prog", "prog-link", "sub/.keep", "sub/tool"}));
        QVERIFY(QFileInfo(target + "/prog").isExecutable());
        QVERIFY(QFileInfo(target + "/sub/tool").isExecutable());
        QVERIFY(!QFileInfo(target + "/notes.txt").isExecutable());
        QCOMPARE(QFileInfo(target + "/prog-link").symLinkTarget(), QFileInfo(target + "/prog").absoluteFilePath());
        QCOMPARE(readFile(target + "/sub/tool"), QByteArray("#!/bin/sh\n"));
        // No leftovers of the replacing step.
        QVERIFY(QDir(target).entryList({QStringLiteral("*.new-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    void copyFolderReplacesExistingFilesWhole()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("stick/bin"));
        const QString target = dir.filePath(QStringLiteral("install/bin"));
        QVERIFY(writeFile(source + "/prog", "new", kExec));
        // The old file is not executable and the new one is, so the later isExecutable() check
        // shows that the mode comes from the stick and not from the replaced file.
        QVERIFY(writeFile(target + "/prog", "old program, longer than the new one", kPlain));
        QVERIFY(writeFile(target + "/keep", "stays", kPlain));
        // A program that runs from the old file keeps its text: the new file
        // takes the name, the old one is not written into.
        QFile old(target + "/prog");
        // Opened before the copy, this handle stays bound to the old file's data even after its
        // name goes to another file. Reading it afterwards gives the old text only if the copy did
        // not write in place.
        QVERIFY(old.open(QIODevice::ReadOnly));
        // A link planted at a name is replaced, its target left alone.
        QVERIFY(writeFile(dir.filePath("elsewhere"), "not mine", kPlain));
        QVERIFY(writeFile(source + "/planted", "copied", kPlain));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), target + "/planted"));

        // What the stick does not bring stays, hidden files and files of a
        // folder the stick adds to as well.
        QVERIFY(writeFile(target + "/.config", "hidden, stays", kPlain));
        QVERIFY(writeFile(target + "/sub/old", "stays too", kPlain));
        QVERIFY(writeFile(source + "/sub/new", "added", kPlain));
        // The folder's own mode stays as well.
        const auto folderMode =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
        // Mode 0750 differs from the 0755 of kExec, so a target folder rebuilt with the source's
        // or a common default mode would be noticed.
        QVERIFY(QFile::setPermissions(target, folderMode));

        QVERIFY(ServiceCopy::copyFolder(source, target));
        QCOMPARE(readFile(target + "/prog"), QByteArray("new"));
        QVERIFY(QFileInfo(target + "/prog").isExecutable());
        QCOMPARE(old.readAll(), QByteArray("old program, longer than the new one"));
        QCOMPARE(readFile(target + "/keep"), QByteArray("stays"));
        QCOMPARE(readFile(target + "/.config"), QByteArray("hidden, stays"));
        QCOMPARE(readFile(target + "/sub/old"), QByteArray("stays too"));
        QCOMPARE(readFile(target + "/sub/new"), QByteArray("added"));
        // permissions() also reports what the current user may do, in separate User flags. They
        // are masked out because folderMode names only owner and group bits.
        QCOMPARE(QFileInfo(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), folderMode);
        // The parent must hold nothing but bin, so no staging or backup folder may remain beside
        // it.
        QCOMPARE(entriesOf(dir.filePath("install")), QStringList{"bin"});
        QVERIFY(!QFileInfo(target + "/planted").isSymLink());
        QCOMPARE(readFile(target + "/planted"), QByteArray("copied"));
        QCOMPARE(readFile(dir.filePath("elsewhere")), QByteArray("not mine"));
    }

    // A copy that fails part-way, here at the entry the stick's folder lists
    // last, so that every other entry would have been copied before it,
    // leaves the installed set as it was: no mix of old and new program
    // files, and nothing left beside it.
    void aFailedCopyLeavesTheOldSetWhole()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("stick/bin"));
        const QString install = dir.filePath(QStringLiteral("install"));
        const QString target = install + QStringLiteral("/bin");
        for (int i = 0; i < 8; ++i) {
            const QString name = QStringLiteral("prog%1").arg(i);
            QVERIFY(writeFile(source + "/" + name, "new " + name.toLatin1(), kExec));
            QVERIFY(writeFile(target + "/" + name, "old " + name.toLatin1(), kExec));
        }
        QVERIFY(writeFile(target + "/keep", "stays", kPlain));
        QString last;
        // QDirIterator does not sort, unlike QDir's default listing. The source must stay
        // unchanged after this loop, or the name found may no longer be the last.
        QDirIterator entries(source, QDir::Files | QDir::NoDotAndDotDot); // the folder's own order
        while (entries.hasNext())
            last = entries.nextFileInfo().fileName();
        QVERIFY(QFile::remove(target + "/" + last));
        // A folder with content now holds the name the stick uses for a file, so that one entry
        // cannot be replaced.
        QVERIFY(writeFile(target + "/" + last + "/inside", "a folder where a file goes", kPlain));
        // Taken after the obstacle is in place, since the obstacle too must survive the failed
        // copy.
        const QMap<QString, QByteArray> before = snapshot(target);

        QString reason;
        QVERIFY(!ServiceCopy::copyFolder(source, target, &reason));
        QVERIFY(!reason.isEmpty());
        QCOMPARE(snapshot(target), before);
        QCOMPARE(entriesOf(install), QStringList{"bin"});

        // Once the obstacle is gone the same copy goes through whole.
        QVERIFY(QDir(target + "/" + last).removeRecursively());
        QVERIFY2(ServiceCopy::copyFolder(source, target, &reason), qPrintable(reason));
        // Covers all eight names, including the one that was blocked and now has no old file to
        // replace.
        for (int i = 0; i < 8; ++i) {
            const QString name = QStringLiteral("prog%1").arg(i);
            QCOMPARE(readFile(target + "/" + name), "new " + name.toLatin1());
        }
        QCOMPARE(readFile(target + "/keep"), QByteArray("stays"));
        QCOMPARE(entriesOf(install), QStringList{"bin"});
    }

    // An installation folder that is a link to a folder elsewhere (a
    // development setup) stays a link; the copy lands where it points.
    void aLinkedInstallFolderStaysALink()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("stick/lua"));
        const QString elsewhere = dir.filePath(QStringLiteral("devel/lua"));
        const QString target = dir.filePath(QStringLiteral("install/lua"));
        QVERIFY(writeFile(source + "/main.lua", "new", kPlain));
        QVERIFY(writeFile(elsewhere + "/main.lua", "old", kPlain));
        // QFile::link() does not create parent folders, and no writeFile() call has made install
        // here.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("install"))));
        QVERIFY(QFile::link(elsewhere, target));

        QString reason;
        QVERIFY2(ServiceCopy::copyFolder(source, target, &reason), qPrintable(reason));
        QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(readFile(elsewhere + "/main.lua"), QByteArray("new"));
        // Checks both places where leftovers could lie: beside the link and beside the real folder
        // it points to.
        QCOMPARE(entriesOf(dir.filePath(QStringLiteral("install"))), QStringList{"lua"});
        QCOMPARE(entriesOf(dir.filePath(QStringLiteral("devel"))), QStringList{"lua"});
    }

    // A source list holding just "-" means the source folder is not created at all, whereas an
    // empty list gives an existing but empty folder. targetFile is planted in the installation
    // first: "prog/x" makes prog a folder where the stick has a file, and "sub" makes a file where
    // the stick has a folder.
    void copyFolderFails_data()
    {
        QTest::addColumn<QStringList>("sourceFiles");
        QTest::addColumn<QString>("targetFile");
        QTest::newRow("empty folder") << QStringList{} << QString();
        QTest::newRow("only hidden entries") << QStringList{".profile"} << QString();
        QTest::newRow("a folder where a file goes") << QStringList{"prog"} << QStringLiteral("prog/x");
        QTest::newRow("a file where a folder goes") << QStringList{"sub/x"} << QStringLiteral("sub");
        QTest::newRow("no source folder") << QStringList{"-"} << QString();
    }
    void copyFolderFails()
    {
        QFETCH(QStringList, sourceFiles);
        QFETCH(QString, targetFile);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("stick/bin"));
        const QString target = dir.filePath(QStringLiteral("install/bin"));
        if (sourceFiles != QStringList{"-"})
            QVERIFY(QDir().mkpath(source));
        for (const QString &name : sourceFiles)
            if (name != "-")
                QVERIFY(writeFile(source + "/" + name, "x", kPlain));
        if (!targetFile.isEmpty())
            QVERIFY(writeFile(target + "/" + targetFile, "x", kPlain));
        QString reason;
        QVERIFY(!ServiceCopy::copyFolder(source, target, &reason));
        // A refusal without a message would leave the caller nothing to show, so the reason is
        // part of the contract.
        QVERIFY(!reason.isEmpty());
    }

    void replaceFileSwapsTheBitstreamWhole()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("stick/fpga.bit"));
        const QString target = dir.filePath(QStringLiteral("install/fpga.bit"));
        // The odd 17 bytes keep the size from being a multiple of a power-of-two block, so a copy
        // in blocks has to handle a short last one. The array starts uninitialized, which is why
        // the loop must fill every byte.
        QByteArray bitstream(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (int i = 0; i < bitstream.size(); ++i)
            bitstream[i] = char(i * 7);
        QVERIFY(writeFile(source, bitstream, kPlain));
        QVERIFY(writeFile(target, "old bitstream", kPlain));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));

        QVERIFY(ServiceCopy::replaceFile(source, target));
        QCOMPARE(readFile(target), bitstream);
        QCOMPARE(old.readAll(), QByteArray("old bitstream"));
        // Only the bitstream may remain, hidden files included, so a temporary file from the swap
        // would fail this.
        QCOMPARE(QDir(dir.filePath("install")).entryList(QDir::Files | QDir::Hidden), QStringList{"fpga.bit"});

        // A failed copy leaves the old file as it was.
        QVERIFY(!ServiceCopy::replaceFile(dir.filePath("stick/none.bit"), target));
        QCOMPARE(readFile(target), bitstream);
    }
};

QTEST_GUILESS_MAIN(TestServiceTexts)
#include "tst_servicetexts.moc"
