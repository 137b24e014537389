/*
 * Runs DicomWrapper against JPEG, MP4 and AVI recordings made on the spot and checks both the XML
 * description it writes and the DICOM file that comes out of it. A conversion takes three steps: a
 * recording is made or saved, FileMetadataExtractor reads its record, and convertToDicom gets the
 * extractor as its attribute set and changes the output name to .dcm. The result is read back by
 * outside programs: dcmdump for the values, dciodvfy for the verdict. All slots share one
 * Environment, whose root stands in for the device's file system, so device paths go to the code
 * under test and mapped host paths to the checks. The conversion tools are installed again before
 * each slot, because one slot replaces them with failing scripts.
 */
#include "Cfg_Settings.h"
#include "ControlManagerSim.h"
#include "DicomWrapper.h"
#include "ExportFixtures.h"
#include "ExportTools.h"
#include "FileMetadataExtractor.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <thread>

namespace {
// A device path: it exists on the test machine only below the environment's root, so it has to go
// through host() before a check opens it.
const QString kData = QStringLiteral("/home/root/veltrin_data");

// An attribute set with chosen values.
class Values : public DicomMetadata
{
public:
    // The values a JPEG of Bella gets, with fixed UIDs.
    Values()
    {
        // The SOP class is Secondary Capture Image Storage and the transfer syntax JPEG Baseline,
        // the pair a still image gets. Fields not set here keep what DicomMetadata gives them.
        m_SOPClassUID = QStringLiteral("1.2.840.10008.5.1.4.1.1.7");
        m_SOPInstanceUID = QStringLiteral("1.2.3.4");
        m_TransferSyntax = QStringLiteral("1.2.840.10008.1.2.4.50");
        m_DatasetXferName = QStringLiteral("JPEG Baseline");
        m_PatientName = QStringLiteral("^Bella^^^");
        m_PatientId = QStringLiteral("B-17");
        m_PixelSpacingValue = QStringLiteral("0.250000\\0.250000");
    }
    // Finds a protected member by its name without the "m_", so a data row can say "PatientName"
    // and reach m_PatientName. An unknown name gives nullptr, and the callers dereference the
    // result unchecked: a new row must use a name from the field list.
    QString *field(const char *name)
    {
// Expands to one comparison per listed field: #n makes the text to compare with, m_##n the member
// to return. For PatientId it reads: if name equals "PatientId", return &m_PatientId.
#define VELTRIN_TEST_FIELD(n)                                                                                        \
    if (qstrcmp(name, #n) == 0)                                                                                      \
        return &m_##n;
        // The field list comes from the metadata header, so a field added there can be reached
        // here without another edit.
        VELTRIN_DICOM_METADATA_FIELDS(VELTRIN_TEST_FIELD)
#undef VELTRIN_TEST_FIELD
        return nullptr;
    }
};

// Runs a tool to its end, waiting up to 60 seconds, and returns what it printed. The exit code is
// optional, as some callers judge by the text alone.
QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    // Both streams arrive in one text, so callers find a tool's messages whichever stream it
    // writes them to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    // A tool that crashed has no exit code of its own to report. It gives -1, so a comparison with
    // 0 fails for it as for an ordinary error.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAll();
}

// The value dcmdump shows for tag ("0010,0010"): the text in brackets, or
// what follows the VR. The dump is read as UTF-8 (dcmdump +U8).
QString dumped(const QByteArray &dump, const QString &tag)
{
    // Group 3 is the text inside brackets, group 4 a bare word with a leading "=" dropped:
    // "(0008,0016) UI =SecondaryCaptureImageStorage" gives "SecondaryCaptureImageStorage". The tag
    // must start the line, so indented elements inside a sequence don't match. Case is ignored
    // because hex digits such as those in 0020,000d may be printed either way.
    const QRegularExpression line(QStringLiteral("^\\(%1\\) (\\w\\w) (\\[(.*)\\]|=?(\\S+))").arg(QRegularExpression::escape(tag)),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(dump));
    // A mark of its own keeps an absent element apart from an empty one, and lets a data row
    // expect absence, as the JPEG rows do for the frame count.
    if (!match.hasMatch())
        return QStringLiteral("<none>");
    return match.captured(3).isEmpty() ? match.captured(4) : match.captured(3);
}

// The value dcmdump shows in brackets for tag, and the number of values it
// counts in it; no match gives "<none>" and 0. The dump is read as UTF-8.
std::pair<QString, int> dumpedValues(const QByteArray &dump, const QString &tag)
{
    // Reads the remark dcmdump puts after a value, which holds the length, the number of values
    // and the name. "(0010,0020) LO [a/7] # 4, 1 PatientID" gives "a/7" and 1. As the closing
    // bracket must be followed by that remark, a "]" inside the value doesn't end it early. Values
    // shown without brackets don't match.
    const QRegularExpression line(
        QStringLiteral("^\\(%1\\) \\w\\w \\[(.*)\\] +# *\\d+, *(\\d+) \\w+$").arg(QRegularExpression::escape(tag)),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    // With the multiline option "^" and "$" hold for each line of the dump, so one match covers
    // one element and can't run on into the next.
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(dump));
    if (!match.hasMatch())
        return {QStringLiteral("<none>"), 0};
    return {match.captured(1), match.captured(2).toInt()};
}

// dciodvfy's error lines for a DICOM file. A clip's modality is the fixed
// "HC" (hard copy), which the Video Photographic object does not list among
// its enumerated values: kModalityError is the one error a clip is expected
// to give.
const QString kModalityError =
    QStringLiteral("Error - Unrecognized enumerated value <HC> for value 1 of attribute <Modality>");
QStringList validatorErrors(const QString &dicom)
{
    // Keeps the lines that begin with "Error" and drops the rest, so warnings don't fail a test.
    QStringList errors;
    for (const QByteArray &line : run(QStringLiteral("dciodvfy"), {dicom}).split('\n')) {
        if (line.startsWith("Error"))
            errors << QString::fromLatin1(line);
    }
    return errors;
}

// The UID values of a description replaced by their root and a mark, so
// that fresh UIDs compare.
QByteArray maskedUids(QByteArray xml)
{
    // The length is masked together with the value, because a fresh UID can differ in length as
    // well as in digits. The last part of the root, 2, 3 or 4, stays visible: a UID made under the
    // wrong root still shows as a difference.
    static const QRegularExpression uid(
        QStringLiteral("len=\"\\d+\"( name=\"\\w+\">1\\.2\\.276\\.0\\.7230010\\.3\\.1\\.[234])\\.[0-9.]+<"));
    // Group 1 puts back the name and the root: 1.2.276.0.7230010.3.1.4.55.6 becomes
    // 1.2.276.0.7230010.3.1.4.? with len="?". Latin-1 maps each byte to one character and back, so
    // the accented bytes of a description survive the detour through QString.
    return QString::fromLatin1(xml).replace(uid, QStringLiteral("len=\"?\"\\1.?<")).toLatin1();
}
} // namespace

// The slots work in folders of their own below the shared storage (convert, fail, typed and so
// on), but rows of one slot may share a file name and then write over the same output. State that
// a slot changes in the environment stays for the later ones unless the slot or init() puts it
// back.
class TestDicomWrapper : public QObject
{
    Q_OBJECT

    std::unique_ptr<ExportFixtures::Environment> m_env;

    // Maps a device path into the test root. The extractor and convertToDicom take the device
    // path; file checks and the tools started by run() need the mapped one.
    QString host(const QString &devicePath) const { return m_env->hostPath(devicePath); }

    // The conversion's temporaries left in the internal storage: the
    // description (which names the patient) and the temporary clip.
    QStringList leftTemporaries() const
    {
        QStringList left;
        // exists() follows links and reports a dangling one as absent, hence the separate question
        // for a link. The list holds device paths, so a failed comparison names what was left.
        for (const QString &path : {DicomWrapper::descriptionPath(), DicomWrapper::temporaryMp4Path()}) {
            const QFileInfo info(host(path));
            if (info.exists() || info.isSymLink())
                left << path;
        }
        return left;
    }

    // Writes a description alone, without a conversion, and returns its bytes, or nothing if
    // createXmlFile fails. createXmlFile gets a mapped path here, unlike convertToDicom. The pixel
    // file's name only ends up as text in the description, so no such file has to exist. Each call
    // writes the same described.xml again.
    QByteArray describe(int kind, const DicomMetadata &values, const char *pixelFile = "/home/root/veltrin_data/a.jpg")
    {
        DicomWrapper wrapper;
        const QByteArray path = QFile::encodeName(host(kData + QStringLiteral("/described.xml")));
        if (!wrapper.createXmlFile(kind, path.constData(), pixelFile, "source", values))
            return {};
        return ExportFixtures::readFile(QString::fromLocal8Bit(path));
    }

    // Makes a recording with Bella's record and returns its device path, or an empty string if
    // that failed. The ending picks the content: mp4 and avi give a clip in that container, any
    // other name gets JPEG bytes, so loop.mpg and scan.bmp hold a JPEG too.
    QString fixture(const QString &name)
    {
        const QString path = m_env->dataPath(name);
        const QString file = host(path);
        bool made = false;
        // The last three characters double as the container's name for makeClip, so an ending
        // added here has to be three letters long.
        if (name.endsWith(QLatin1String(".mp4")) || name.endsWith(QLatin1String(".avi")))
            made = ExportFixtures::makeClip(file, name.right(3).toLatin1(), ExportFixtures::bellaRecord());
        else
            made = ExportFixtures::makeJpeg(file, ExportFixtures::bellaRecord());
        return made ? path : QString();
    }

    // A JPEG of the unit with the record text record, saved as folder/scan.jpg
    // and converted to DICOM there: the object's host path, or empty when a
    // step failed.
    QString convertedImage(const QString &folder, const QByteArray &record)
    {
        // The order is fixed: the picture must exist before extract() can read its record, and the
        // extractor must be filled before it serves as the attribute set. The chain of "||" stops
        // at the first step that fails.
        const QString path = m_env->dataPath(folder + QStringLiteral("/scan.jpg"));
        FileMetadataExtractor extractor;
        // Goes in with the picture's ending and comes back from convertToDicom ending in .dcm,
        // which is why host() is applied to it only after the call.
        QString output = kData + QLatin1Char('/') + folder + QStringLiteral("/scan.jpg");
        DicomWrapper wrapper;
        if (!ExportFixtures::makeJpeg(host(path), record) || !extractor.extract(path)
            || !wrapper.convertToDicom(path, output, extractor))
            return QString();
        return host(output);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Made once for the whole run, as every slot works below its root. If it isn't ready, the
        // failed check here keeps the slots from running at all.
        m_env = std::make_unique<ExportFixtures::Environment>();
        QVERIFY(m_env->ready());
    }
    // Gives up the environment while the test is still running instead of leaving it to the
    // destructor of the test object.
    void cleanupTestCase() { m_env.reset(); }
    void init()
    {
        // QTest calls this before each slot and before each row of a data table.
        // toolFailuresLeaveNoOutput overwrites or deletes avconv and xml2dcm and shortens the time
        // limit, so without this step its last row would break the conversions after it.
        QVERIFY(sim::ExportTools::install(m_env->root().path()));
        qunsetenv("VELTRIN_CONVERT_TIMEOUT_MS");
    }

    // One element line per value: computed length made even, multiplicity
    // 0 for an empty value, the value escaped but counted raw, cut to its VR.
    void elementLines_data()
    {
        // Each row sets one field, named without its "m_", to a raw value and gives the complete
        // line the description must then contain. The field's name and the element's can differ:
        // ClinicName fills InstitutionName, FrameNumber fills InstanceNumber.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line");
        // An empty value still gets its element, with no value counted. PixelSpacing differs, see
        // emptySpacingLeavesItsElementOut.
        QTest::newRow("empty value") << "AccessionNumber" << ""
                                     << QByteArray("<element tag=\"0008,0050\" vr=\"SH\" vm=\"0\" len=\"0\" "
                                                   "name=\"AccessionNumber\"></element>");
        // "^Bella^^^" has 9 characters and the length says 10, as DICOM values take an even number
        // of bytes. The text itself gets no padding.
        QTest::newRow("odd length made even") << "PatientName" << "^Bella^^^"
                                              << QByteArray("<element tag=\"0010,0010\" vr=\"PN\" vm=\"1\" len=\"10\" "
                                                            "name=\"PatientName\">^Bella^^^</element>");
        // The raw text has 14 characters and the escaped one more. Counting after the escaping
        // would give a length that doesn't match the stored value.
        QTest::newRow("markup escaped, length raw")
            << "PatientName" << "^Rex & <Co>^^^"
            << QByteArray("<element tag=\"0010,0010\" vr=\"PN\" vm=\"1\" len=\"14\" "
                          "name=\"PatientName\">^Rex &amp; &lt;Co&gt;^^^</element>");
        // The value tries to close its own element and open another. Its 37 raw characters make a
        // length of 38, and every quote and angle bracket in it comes out escaped.
        QTest::newRow("typed element stays text")
            << "ClinicName" << "V\"</element><element tag=\"0010,0020\">"
            << QByteArray("<element tag=\"0008,0080\" vr=\"LO\" vm=\"1\" len=\"38\" name=\"InstitutionName\">"
                          "V&quot;&lt;/element&gt;&lt;element tag=&quot;0010,0020&quot;&gt;</element>");
        // The letter is written as the single byte EB, so "^Zoë^^^" counts 7 bytes and the length
        // is 8.
        QTest::newRow("Latin-1 letter") << "PatientName" << "^Zoë^^^"
                                        << QByteArray("<element tag=\"0010,0010\" vr=\"PN\" vm=\"1\" len=\"8\" "
                                                      "name=\"PatientName\">^Zo\xeb^^^</element>");
        // A character Latin-1 can't express becomes one "?", so the text keeps its length of 6.
        QTest::newRow("outside Latin-1") << "ClinicName" << "北 Vets"
                                         << QByteArray("<element tag=\"0008,0080\" vr=\"LO\" vm=\"1\" len=\"6\" "
                                                       "name=\"InstitutionName\">? Vets</element>");
        // The month comes first in the record's form: 03/14/2019 is 14 March.
        QTest::newRow("birth date as DICOM date")
            << "PatientBirthDate" << "03/14/2019"
            << QByteArray("<element tag=\"0010,0030\" vr=\"DA\" vm=\"1\" len=\"8\" "
                          "name=\"PatientBirthDate\">20190314</element>");
        // Two digits mean the present century, so 19 becomes 2019 and not 1919.
        QTest::newRow("birth date, two-digit year")
            << "PatientBirthDate" << "03/14/19"
            << QByteArray("<element tag=\"0010,0030\" vr=\"DA\" vm=\"1\" len=\"8\" "
                          "name=\"PatientBirthDate\">20190314</element>");
        QTest::newRow("birth date already a DICOM date")
            << "PatientBirthDate"
            << "20200307"
            << QByteArray("<element tag=\"0010,0030\" vr=\"DA\" vm=\"1\" len=\"8\" "
                          "name=\"PatientBirthDate\">20200307</element>");
        // Eight digits aren't enough: month 13 and day 41 make no date, and the element is left
        // empty instead of carrying a value its VR forbids.
        QTest::newRow("birth date in DICOM form that is no date")
            << "PatientBirthDate"
            << "20201341"
            << QByteArray("<element tag=\"0010,0030\" vr=\"DA\" vm=\"0\" len=\"0\" "
                          "name=\"PatientBirthDate\"></element>");
        QTest::newRow("birth date that is none")
            << "PatientBirthDate" << "spring"
            << QByteArray("<element tag=\"0010,0030\" vr=\"DA\" vm=\"0\" len=\"0\" "
                          "name=\"PatientBirthDate\"></element>");
        // PatientId fills two elements. StudyID is an SH, which holds 16 characters, so the 20
        // letters end at P; the next row shows the same value whole in PatientID, an LO that holds
        // 64.
        QTest::newRow("study ID cut to 16")
            << "PatientId" << "ABCDEFGHIJKLMNOPQRST"
            << QByteArray("<element tag=\"0020,0010\" vr=\"SH\" vm=\"1\" len=\"16\" "
                          "name=\"StudyID\">ABCDEFGHIJKLMNOP</element>");
        QTest::newRow("patient ID kept whole")
            << "PatientId" << "ABCDEFGHIJKLMNOPQRST"
            << QByteArray("<element tag=\"0010,0020\" vr=\"LO\" vm=\"1\" len=\"20\" "
                          "name=\"PatientID\">ABCDEFGHIJKLMNOPQRST</element>");
        // A "\\" separates values: in a text that is one value it shows as
        // "/", and "^" and "=" stay where the VR has no use for them.
        QTest::newRow("patient ID with a backslash")
            << "PatientId" << "a\\7"
            << QByteArray("<element tag=\"0010,0020\" vr=\"LO\" vm=\"1\" len=\"4\" "
                          "name=\"PatientID\">a/7</element>");
        // The raw text has 17 characters. The separators are replaced one for one and the 16th
        // character is the last kept, so "Pen 12" ends as "Pen 1".
        QTest::newRow("study ID with backslashes, cut to 16")
            << "PatientId" << "Herd\\North\\Pen 12"
            << QByteArray("<element tag=\"0020,0010\" vr=\"SH\" vm=\"1\" len=\"16\" "
                          "name=\"StudyID\">Herd/North/Pen 1</element>");
        QTest::newRow("clinic name with backslash, caret and equals")
            << "ClinicName" << "Vets \\ Co^1=2"
            << QByteArray("<element tag=\"0008,0080\" vr=\"LO\" vm=\"1\" len=\"14\" "
                          "name=\"InstitutionName\">Vets / Co^1=2</element>");
        // A control character has no place in an LO, so the tab turns into a space. The 9
        // characters give a length of 10.
        QTest::newRow("clinic name with a tab")
            << "ClinicName" << "Town\tVets"
            << QByteArray("<element tag=\"0008,0080\" vr=\"LO\" vm=\"1\" len=\"10\" "
                          "name=\"InstitutionName\">Town Vets</element>");
        QTest::newRow("model with a backslash")
            << "ModelId" << "ZOL3\\b"
            << QByteArray("<element tag=\"0008,1090\" vr=\"LO\" vm=\"1\" len=\"6\" "
                          "name=\"ManufacturerModelName\">ZOL3/b</element>");
        QTest::newRow("serial number with a backslash")
            << "SerialNumber" << "SN\\42"
            << QByteArray("<element tag=\"0018,1000\" vr=\"LO\" vm=\"1\" len=\"6\" "
                          "name=\"DeviceSerialNumber\">SN/42</element>");
        // The caret stays here, as it parts family and given name in a PN. In the animal's typed
        // name it is replaced before the value reaches this stage, see
        // typedNameKeepsTheNamesStructure.
        QTest::newRow("person name with a backslash")
            << "ReferringPhysicianName" << "Doe\\Roe^Jo"
            << QByteArray("<element tag=\"0008,0090\" vr=\"PN\" vm=\"1\" len=\"10\" "
                          "name=\"ReferringPhysicianName\">Doe/Roe^Jo</element>");
        // CS takes capitals only, so the letter is raised. One character gives a length of 2.
        QTest::newRow("patient sex as a code")
            << "PatientSex" << "f"
            << QByteArray("<element tag=\"0010,0040\" vr=\"CS\" vm=\"1\" len=\"2\" "
                          "name=\"PatientSex\">F</element>");
        // CS allows capitals, digits, spaces and underscores but no "/", so the backslash becomes
        // "_" here and not "/" as in the other texts.
        QTest::newRow("patient sex with a backslash")
            << "PatientSex" << "m\\f"
            << QByteArray("<element tag=\"0010,0040\" vr=\"CS\" vm=\"1\" len=\"4\" "
                          "name=\"PatientSex\">M_F</element>");
        QTest::newRow("instance number") << "FrameNumber" << "12"
                                         << QByteArray("<element tag=\"0020,0013\" vr=\"IS\" vm=\"1\" len=\"2\" "
                                                       "name=\"InstanceNumber\">12</element>");
        // The element is emptied and not cut down to 7: a text that is no integer says nothing
        // reliable about the number.
        QTest::newRow("instance number that is no integer")
            << "FrameNumber" << "7\\8"
            << QByteArray("<element tag=\"0020,0013\" vr=\"IS\" vm=\"0\" len=\"0\" "
                          "name=\"InstanceNumber\"></element>");
        // The field's value is ignored and 3 is written whatever it says. US is a binary number of
        // two bytes, hence the length of 2.
        QTest::newRow("samples per pixel fixed") << "SamplesPerPixel" << "4"
                                                 << QByteArray("<element tag=\"0028,0002\" vr=\"US\" vm=\"1\" len=\"2\" "
                                                               "name=\"SamplesPerPixel\">3</element>");
    }
    void elementLines()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, line);
        // Starts from the full set for Bella and changes a single field, so a wrong line can be
        // traced to that field.
        Values values;
        *values.field(field.toLatin1().constData()) = value;
        const QByteArray xml = describe(DicomWrapper::Image, values);
        // Compares whole lines: the attributes, their order and the element's place on a line of
        // its own are all part of the check. A failure prints the complete description.
        QVERIFY2(xml.split('\n').contains(line), xml.constData());
    }

    // An empty spacing is the exception to the rule that empty values keep their element. The
    // first check shows that the element is there with a value, without which the second could
    // pass for the wrong reason. The backslash in the spacing is a real separator, between the two
    // values of the element.
    void emptySpacingLeavesItsElementOut()
    {
        Values values;
        QVERIFY(describe(DicomWrapper::Image, values).contains("name=\"PixelSpacing\">0.250000\\0.250000<"));
        *values.field("PixelSpacingValue") = QString();
        QVERIFY(!describe(DicomWrapper::Image, values).contains("0028,0030"));
    }

    // The name goes into an XML text, so a quote, angle bracket or ampersand in it has to be
    // escaped just like a typed value.
    void pixelFileNameIsEscaped()
    {
        const QByteArray xml = describe(DicomWrapper::Image, Values(), "/data/a\"<b>&.jpg");
        QVERIFY(xml.contains("<pixel-item binary=\"file\">/data/a&quot;&lt;b&gt;&amp;.jpg</pixel-item>\n"));
    }

    // The folder doesn't exist, so the file can't be opened. createXmlFile has to say so by its
    // return value and by a warning in the log. The capture is set up before the call, since it
    // has to be in place when the line is printed.
    void unwritableDescriptionFails()
    {
        DicomWrapper wrapper;
        StdoutCapture capture;
        QVERIFY(!wrapper.createXmlFile(1, "/nonexistent-folder/export.xml", "a.jpg", "a.jpg", Values()));
        QVERIFY(sourceLogLines(capture.text(), QStringLiteral("DicomWrapper"), false)
                    .contains(QStringLiteral("WARN: Failed to open xml file")));
    }

    // The whole description of an image and of a clip as extracted from the
    // fixtures, against the files checked in (fresh UIDs masked).
    void descriptionsMatchTheGoldenFiles_data()
    {
        // The kind is given as an int because createXmlFile takes it that way. It has to fit the
        // file: the slot uses it to choose the pixel file's name as well.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("golden");
        QTest::newRow("image") << "golden/scan.jpg" << int(DicomWrapper::Image) << "image.xml";
        QTest::newRow("clip") << "golden/loop.mp4" << int(DicomWrapper::Clip) << "clip.xml";
    }
    void descriptionsMatchTheGoldenFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, golden);
        const QString path = fixture(file);
        QVERIFY(!path.isEmpty());
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        // An image names the stored file itself, a clip the temporary MP4 in the internal storage.
        // Both are device paths, so the golden files don't contain the root folder of one test
        // run.
        const QByteArray pixel = kind == DicomWrapper::Image ? path.toUtf8() : QByteArray("/home/root/veltrin_data/temp.mp4");
        const QByteArray xml = maskedUids(describe(kind, extractor, pixel.constData()));
        const QString goldenPath = QStringLiteral(VELTRIN_EXPORT_GOLDEN "/") + golden;
        // With this variable set the golden file is written first, so the comparison below passes
        // against what was just written. It serves to renew the files after an intended change;
        // the difference then has to be read by hand.
        if (qEnvironmentVariableIsSet("VELTRIN_WRITE_GOLDEN"))
            QVERIFY(ExportFixtures::writeFile(goldenPath, xml));
        QCOMPARE(xml, ExportFixtures::readFile(goldenPath));
    }

    void unexportableNamesAreRefused_data()
    {
        // The name alone decides, and its case counts: scan.JPG is turned down although scan.jpg
        // is accepted. All three files hold the same kind of JPEG bytes.
        QTest::addColumn<QString>("file");
        QTest::newRow("upper-case JPG") << "refused/scan.JPG";
        QTest::newRow("MPEG clip") << "refused/loop.mpg";
        QTest::newRow("bitmap") << "refused/scan.bmp";
    }
    void unexportableNamesAreRefused()
    {
        QFETCH(QString, file);
        const QString path = fixture(file);
        DicomWrapper wrapper;
        QString output = QStringLiteral("/media/usb0/") + QFileInfo(file).fileName();
        StdoutCapture capture;
        // The plain attribute set is enough here and nothing is extracted, because the call is to
        // end at the file's name.
        QVERIFY(!wrapper.convertToDicom(path, output, Values()));
        // The whole list is compared, so the two lines must come in this order and the wrapper may
        // log no other line.
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("DicomWrapper"), false),
            (QStringList{QStringLiteral("ERROR: Unrecognized/unexportable file: ") + path,
                QStringLiteral("ERROR: convertToDicom returning FAILURE")}));
    }

    // The fixtures through the real xml2dcm: what dcmdump reads back, the
    // pixel item holding the source bytes, and dciodvfy's verdict.
    void fixturesConvert_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sopClass");
        QTest::addColumn<QString>("transferSyntax");
        QTest::addColumn<QString>("frames");
        QTest::newRow("JPEG") << "convert/scan.jpg" << "SecondaryCaptureImageStorage" << "JPEGBaseline" << "<none>";
        QTest::newRow(".jpeg") << "convert/scan.jpeg" << "SecondaryCaptureImageStorage" << "JPEGBaseline" << "<none>";
        QTest::newRow("MP4") << "convert/loop.mp4" << "VideoPhotographicImageStorage" << "MPEG2MainProfile@MainLevel" << "50";
        QTest::newRow("AVI") << "convert/loop.avi" << "VideoPhotographicImageStorage" << "MPEG2MainProfile@MainLevel" << "50";
    }
    void fixturesConvert()
    {
        QFETCH(QString, file);
        QFETCH(QString, sopClass);
        QFETCH(QString, transferSyntax);
        QFETCH(QString, frames);
        const QString path = fixture(file);
        QVERIFY(!path.isEmpty());
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        QDir().mkpath(host(QStringLiteral("/media/usb0/export")));
        // The output starts with the source's ending. scan.jpg and scan.jpeg both end as scan.dcm,
        // and the slot doesn't remove it in between, so the second row has to replace the first
        // one's file; the study UID checked below would show an old one.
        QString output = QStringLiteral("/media/usb0/export/") + QFileInfo(file).fileName();
        DicomWrapper wrapper;
        QVERIFY(wrapper.convertToDicom(path, output, extractor));
        // convertToDicom changes its output argument, and callers depend on that to learn the name
        // of the file written.
        QCOMPARE(output, QStringLiteral("/media/usb0/export/") + QFileInfo(file).completeBaseName() + ".dcm");
        const QString dicom = host(output);
        QVERIFY(QFileInfo::exists(dicom));
        // A link whose target is gone counts as not existing, so the link itself is asked for
        // first.
        QVERIFY(!QFileInfo(host(kData + QStringLiteral("/temp.mp4"))).isSymLink());
        QVERIFY(!QFileInfo::exists(host(kData + QStringLiteral("/temp.mp4"))));
        QCOMPARE(leftTemporaries(), QStringList());

        // Starts at -1, so the check below can pass only on a value that run() has stored.
        int status = -1;
        const QByteArray dump = run(QStringLiteral("dcmdump"), {dicom}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(dumped(dump, "0008,0016"), sopClass);
        QCOMPARE(dumped(dump, "0002,0010"), transferSyntax);
        QCOMPARE(dumped(dump, "0010,0010"), QStringLiteral("^Bella^^^"));
        QCOMPARE(dumped(dump, "0010,0030"), QStringLiteral("20190314"));
        QCOMPARE(dumped(dump, "0028,0030"), QStringLiteral("0.250000\\0.250000"));
        QCOMPARE(dumped(dump, "0008,0020"), QStringLiteral("20240307"));
        // The study UID is made anew, so there is no constant to compare with. The extractor that
        // supplied it is asked for its value.
        QCOMPARE(dumped(dump, "0020,000d"), extractor.getStudyUidBuffer());
        QCOMPARE(dumped(dump, "0028,0008"), frames);
        QCOMPARE(dumped(dump, "0018,0040"), frames == "<none>" ? frames : QStringLiteral("25"));

        // The embedded stream is the source (for an AVI: its MPEG-2 stream
        // repackaged), byte for byte, padded to an even length.
        const QByteArray bytes = ExportFixtures::readFile(dicom);
        QByteArray embedded = ExportFixtures::readFile(host(path));
        if (file.endsWith(QLatin1String(".avi"))) {
            // The source bytes of an AVI don't appear in the object, as its stream was moved into
            // an MP4. The slot does the same move with ffmpeg, copying the stream without encoding
            // it, and takes the result as the expected data.
            const QString repacked = QDir::temp().filePath(QStringLiteral("export-repacked.mp4"));
            int rc = -1;
            run(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-i", host(path), "-c", "copy", repacked}, &rc);
            QCOMPARE(rc, 0);
            embedded = ExportFixtures::readFile(repacked);
            QFile::remove(repacked);
            // The repackaged file carries ffmpeg's own version tag: compare
            // its length and its first bytes.
            embedded = embedded.left(64);
        }
        const qsizetype at = bytes.indexOf(embedded);
        // Eight bytes of item header come before the data, so a smaller position can't be a pixel
        // item. A stream that isn't found gives -1 and fails here too, before the reads in front
        // of it.
        QVERIFY(at >= 8);
        // The header is a tag of 4 bytes followed by a length of 4 bytes, both in little-endian
        // order: the length starts 4 bytes before the data, the tag 8.
        const quint32 itemLength = qFromLittleEndian<quint32>(bytes.constData() + at - 4);
        // The item tag FFFE,E000 in little-endian order. The explicit size of 4 is needed because
        // the third byte is zero and would otherwise end the literal.
        QCOMPARE(bytes.mid(at - 8, 4), QByteArray("\xfe\xff\x00\xe0", 4));
        QCOMPARE(itemLength % 2, 0u);
        if (!file.endsWith(QLatin1String(".avi"))) {
            // Rounds up to an even number: 1001 bytes give an item length of 1002, while 1000 stay
            // 1000.
            QCOMPARE(qint64(itemLength), (embedded.size() + 1) / 2 * 2);
            // Only an odd stream has a padding byte. It follows the last byte of the stream and
            // has to be zero.
            if (embedded.size() % 2)
                QCOMPARE(bytes.at(at + embedded.size()), '\0');
        }

        // dciodvfy: no error from our values but a clip's declared modality.
        QStringList errors = validatorErrors(dicom);
        // removeAll returns how many lines it took out. Exactly one is required, so a clip that no
        // longer gives the modality error fails just as one that gives it twice. For an image the
        // line isn't removed and would count as an error.
        if (frames != QLatin1String("<none>"))
            QVERIFY(errors.removeAll(kModalityError) == 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // A clip as the control-manager stand-in records it, through the
    // export's conversion: dciodvfy finds nothing but the declared modality,
    // and the object carries the recording's size, rate, time and frame.
    void recordedClipsPassTheValidator_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("MP4") << "recorded/loop.mp4";
        QTest::newRow("AVI") << "recorded/loop.avi";
    }
    void recordedClipsPassTheValidator()
    {
        QFETCH(QString, file);
        const QString path = m_env->dataPath(file);
        // The unit stamps the clip with the current date. Taking the date before and after the
        // save lets the test pass when midnight falls in between, as either day is then accepted.
        const QString before = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QVERIFY(m_env->saveClip(path));
        const QString after = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        // Starts as the source's own path, so the object is written next to the clip, as loop.dcm
        // for both rows.
        QString output = path;
        DicomWrapper wrapper;
        QVERIFY(wrapper.convertToDicom(path, output, extractor));
        const QString dicom = host(output);

        const QByteArray dump = run(QStringLiteral("dcmdump"), {dicom});
        QCOMPARE(dumped(dump, "0002,0010"), QStringLiteral("MPEG2MainProfile@MainLevel"));
        // The recording has 576 rows of 720 pixels and 25 frames at 25 per second, which makes one
        // second. The counts differ from the 50 frames of the clips in fixturesConvert, so they
        // must come from the file and can't be fixed.
        QCOMPARE(dumped(dump, "0028,0010"), QStringLiteral("576"));
        QCOMPARE(dumped(dump, "0028,0011"), QStringLiteral("720"));
        QCOMPARE(dumped(dump, "0018,0040"), QStringLiteral("25"));
        QCOMPARE(dumped(dump, "0028,0008"), QStringLiteral("25"));
        const QString studyDate = dumped(dump, "0008,0020");
        QVERIFY2(studyDate == before || studyDate == after, qPrintable(studyDate));
        // Content date and acquisition time are compared with the study date just read, not with
        // the clock, so the three must agree with each other.
        QCOMPARE(dumped(dump, "0008,0023"), studyDate);
        QVERIFY(dumped(dump, "0008,002a").startsWith(studyDate));
        QCOMPARE(dumped(dump, "0020,0013"), QStringLiteral("1"));

        QStringList errors = validatorErrors(dicom);
        QVERIFY(errors.removeAll(kModalityError) == 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    void markupAndAccentsConvert()
    {
        // The record is a row of KEY=value pairs, each closed by a backtick, with its text in
        // UTF-8. An ID of "</element>" would end its XML element early if it were passed on
        // unescaped.
        const QString dicom = convertedImage(QStringLiteral("names"),
            "PATIENT_NAME=Rex & <Co> Zo\xc3\xab`PATIENT_ID=</element>`CURRENT_TIME=3/7/2024-9:05:30`");
        QVERIFY(!dicom.isEmpty());
        // The option +U8 has dcmdump convert its output to UTF-8, which dumped() expects. Without
        // it the "ë" would arrive as a single Latin-1 byte and be misread.
        const QByteArray dump = run(QStringLiteral("dcmdump"), {QStringLiteral("+U8"), dicom});
        QCOMPARE(dumped(dump, "0010,0010"), QStringLiteral("^Rex & <Co> Zoë^^^"));
        QCOMPARE(dumped(dump, "0010,0020"), QStringLiteral("</element>"));
        // Stored in ISO-8859-1, as the character set element says.
        const QByteArray bytes = ExportFixtures::readFile(dicom);
        // ISO_IR 100 is DICOM's name for Latin-1. The two bytes C3 AB of the record must have
        // become the one byte EB, or a reader that goes by the character set would show two wrong
        // letters.
        QVERIFY(bytes.contains("ISO_IR 100"));
        QVERIFY(bytes.contains("^Rex & <Co> Zo\xeb^^^"));
    }

    // A typed name is one value of one name component, whatever it holds:
    // "\" (a second value), "^" (another component) and "=" (another
    // component group) show as other characters. dcmdump reads one value,
    // dciodvfy finds nothing.
    void typedNameKeepsTheNamesStructure_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("name");
        // The "/" in "1/2" is an ordinary character and stays. The backslash becomes "/" as well,
        // and the caret becomes "-".
        QTest::newRow("backslash and caret") << QByteArray("Zoe 1/2 \\ x^y") << QStringLiteral("^Zoe 1/2 / x-y^^^");
        QTest::newRow("equals sign") << QByteArray("Bella=Star") << QStringLiteral("^Bella-Star^^^");
        // Typed carets at the end are replaced like any others. The three behind the "--" are the
        // name's own empty components, added after the replacement.
        QTest::newRow("Latin-1 letter and carets") << QByteArray("Zo\xc3\xab^^") << QStringLiteral("^Zoë--^^^");
    }
    void typedNameKeepsTheNamesStructure()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QString, name);
        const QString path = m_env->dataPath(QStringLiteral("typed/scan.jpg"));
        QVERIFY(ExportFixtures::makeJpeg(
            host(path), "PATIENT_NAME=" + typed + "`PATIENT_ID=B-17`CURRENT_TIME=3/7/2024-9:05:30`"));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        // The name is already in its final form when the extractor hands it over. An animal ID is
        // different: the extractor returns it as recorded, and the description replaces its
        // separators.
        QCOMPARE(extractor.getPatientName(), name);
        QString output = kData + QStringLiteral("/typed/scan.jpg");
        DicomWrapper wrapper;
        QVERIFY(wrapper.convertToDicom(path, output, extractor));
        const QByteArray dump = run(QStringLiteral("dcmdump"), {QStringLiteral("+U8"), host(output)});
        // Asks for the VR as well as the value and its count, so the element has to be a PN. The
        // last group is the number of values.
        const QRegularExpression line(QStringLiteral("^\\(0010,0010\\) PN \\[(.*)\\] +# *\\d+, *(\\d+) PatientName$"),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(dump));
        QVERIFY2(match.hasMatch(), dump.constData());
        QCOMPARE(match.captured(1), name);
        QCOMPARE(match.captured(2), QStringLiteral("1"));
        const QStringList errors = validatorErrors(host(output));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // The longest names the patient form takes (64 characters). The element
    // holds 64 characters of which the name, as the given name after an empty
    // family name, takes all but the caret before it: the empty components
    // after it are dropped before anything is cut, so every name that fits
    // keeps every character, and a longer one keeps what fits. dciodvfy finds
    // nothing.
    void longNameKeepsWhatTheElementHolds_data()
    {
        // With 61 characters typed, the caret before the name and the three after it make 65, one
        // too many. Dropping the three leaves 62, and nothing of the name is lost. With 64 typed,
        // even the bare name and its caret make 65, so the last letter goes.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        QTest::newRow("61 characters") << 61 << 61;
        QTest::newRow("62 characters") << 62 << 62;
        QTest::newRow("63 characters, the longest that fits") << 63 << 63;
        QTest::newRow("64 characters, one past the element") << 64 << 63;
    }
    void longNameKeepsWhatTheElementHolds()
    {
        QFETCH(int, length);
        QFETCH(int, kept);
        // Plain ASCII, so bytes and characters count the same and left(length) can't split a
        // letter.
        const QByteArray longest("Kuh Nummer 4711 Berta vom Hof der Agrargenossenschaft Oberes-Tal");
        // The rows depend on this size: with a shorter text, left(64) would return less and the
        // longest case would no longer be tested.
        QCOMPARE(longest.size(), 64);
        const QByteArray typed = longest.left(length);
        const QString dicom = convertedImage(
            QStringLiteral("longname"), "PATIENT_NAME=" + typed + "`PATIENT_ID=B-17`CURRENT_TIME=3/7/2024-9:05:30`");
        QVERIFY(!dicom.isEmpty());
        const QByteArray dump = run(QStringLiteral("dcmdump"), {QStringLiteral("+U8"), dicom});
        const std::pair<QString, int> read = dumpedValues(dump, QStringLiteral("0010,0010"));
        // Expects one value and no carets at the end, because names of these lengths leave no room
        // for them. Short names such as "^Bella^^^" keep theirs.
        QCOMPARE(read, std::pair(QLatin1Char('^') + QString::fromLatin1(typed.left(kept)), 1));
        const QStringList errors = validatorErrors(dicom);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // Every text typed or stored for the object (the animal's ID, the
    // clinic, the unit's model and serial number, the name) is one value of
    // its element whatever it holds: a "\\" shows as "/" where it would
    // separate values, "^" and "=" stay in the texts that are no names, and
    // each value keeps to its VR's length. dcmdump counts one value in each,
    // dciodvfy finds nothing.
    void typedFieldsStayOneValue_data()
    {
        // One typed text goes into five fields of the record. The other columns say how it reads
        // in an LO element, in an SH element and as the animal's name.
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("longString");
        QTest::addColumn<QString>("shortString");
        QTest::addColumn<QString>("name");
        QTest::newRow("animal ID from the on-screen keyboard")
            << QByteArray("a\\7") << QStringLiteral("a/7") << QStringLiteral("a/7") << QStringLiteral("^a/7^^^");
        // The LO and SH keep "^" and "=", while the name turns both into "-". At 15 characters the
        // text just fits an SH, so nothing is cut in this row.
        QTest::newRow("backslash, caret and equals")
            << QByteArray("Town \\ Vets^2=3") << QStringLiteral("Town / Vets^2=3")
            << QStringLiteral("Town / Vets^2=3") << QStringLiteral("^Town / Vets-2-3^^^");
        // The backslash at the end counts too: left alone it would open a further, empty value.
        QTest::newRow("Latin-1 letters between backslashes")
            << QByteArray("Zo\xc3\xab\\M\xc3\xbc\\") << QStringLiteral("Zoë/Mü/") << QStringLiteral("Zoë/Mü/")
            << QStringLiteral("^Zoë/Mü/^^^");
        // Nothing but separators would read as three empty values. Replaced, they are one value of
        // two characters.
        QTest::newRow("backslashes only") << QByteArray("\\\\") << QStringLiteral("//") << QStringLiteral("//")
                                          << QStringLiteral("^//^^^");
        // "Herd 12/" and "North pa" take 8 characters each, which fills the 16 of an SH. The LO
        // and the name hold all 27.
        QTest::newRow("longer than a short string")
            << QByteArray("Herd 12\\North pasture\\Pen 4") << QStringLiteral("Herd 12/North pasture/Pen 4")
            << QStringLiteral("Herd 12/North pa") << QStringLiteral("^Herd 12/North pasture/Pen 4^^^");
    }
    void typedFieldsStayOneValue()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QString, longString);
        QFETCH(QString, shortString);
        QFETCH(QString, name);
        // Each key of the record feeds its own element, so a field that skips the replacement
        // shows up under its own tag. Sex, time and frame number get ordinary values.
        const QString dicom = convertedImage(QStringLiteral("typedfields"),
            "PATIENT_NAME=" + typed + "`PATIENT_ID=" + typed + "`CLINIC_NAME=" + typed + "`MODEL_ID=" + typed
                + "`SERIAL_NUMBER=" + typed + "`PATIENT_GENDER=F`CURRENT_TIME=3/7/2024-9:05:30`FRAME_NUMBER=7`");
        QVERIFY(!dicom.isEmpty());
        const QByteArray dump = run(QStringLiteral("dcmdump"), {QStringLiteral("+U8"), dicom});
        // The patient ID is checked twice, whole as PatientID and within 16 characters as StudyID.
        const QList<std::pair<QString, QString>> expected{
            {QStringLiteral("0010,0010"), name},
            {QStringLiteral("0010,0020"), longString},
            {QStringLiteral("0020,0010"), shortString},
            {QStringLiteral("0008,0080"), longString},
            {QStringLiteral("0008,1090"), longString},
            {QStringLiteral("0018,1000"), longString},
        };
        for (const auto &[tag, value] : expected) {
            const std::pair<QString, int> read = dumpedValues(dump, tag);
            // Value and count are compared together: "a/7" counted as two values fails as surely
            // as a wrong text. The message carries the tag and the full dump.
            QVERIFY2(read == std::pair(value, 1), qPrintable(tag + QLatin1Char('\n') + QString::fromUtf8(dump)));
        }
        const QStringList errors = validatorErrors(dicom);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // The animal ID the reproduction workflow writes, as the unit records it
    // in a clip it saves, and a clinic name alike: one patient ID, one study
    // ID and one institution in the object.
    void recordedAnimalIdStaysOneId()
    {
        // The unit is shared by all slots, so its two settings are read first and put back after
        // the clip is saved.
        sim::ControlManagerSim &unit = m_env->controlManager();
        const QByteArray id = unit.value(Cfg_Settings::PATIENT_ID);
        const QByteArray clinic = unit.value(Cfg_Settings::CLINIC_NAME);
        unit.setValue(Cfg_Settings::PATIENT_ID, "a\\7");
        unit.setValue(Cfg_Settings::CLINIC_NAME, "North \\ South Vets");
        const QString path = m_env->dataPath(QStringLiteral("animal/loop.mp4"));
        // The result is kept and checked only after the settings are restored. A failing QVERIFY
        // leaves the slot at once, and the typed texts would then turn up in clips that later
        // slots save.
        const bool saved = m_env->saveClip(path);
        unit.setValue(Cfg_Settings::PATIENT_ID, id);
        unit.setValue(Cfg_Settings::CLINIC_NAME, clinic);
        QVERIFY(saved);
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        // The extractor still gives the ID with its backslash. The replacement happens when the
        // element is written, so the checks below cover a step this one doesn't.
        QCOMPARE(extractor.getPatientId(), QStringLiteral("a\\7"));
        QString output = path;
        DicomWrapper wrapper;
        QVERIFY(wrapper.convertToDicom(path, output, extractor));
        const QByteArray dump = run(QStringLiteral("dcmdump"), {QStringLiteral("+U8"), host(output)});
        QCOMPARE(dumpedValues(dump, QStringLiteral("0010,0020")), std::pair(QStringLiteral("a/7"), 1));
        QCOMPARE(dumpedValues(dump, QStringLiteral("0020,0010")), std::pair(QStringLiteral("a/7"), 1));
        QCOMPARE(dumpedValues(dump, QStringLiteral("0008,0080")), std::pair(QStringLiteral("North / South Vets"), 1));
        QStringList errors = validatorErrors(host(output));
        QVERIFY(errors.removeAll(kModalityError) == 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    void progressEndsAtHundred()
    {
        const QString path = fixture(QStringLiteral("progress/loop.mp4"));
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        DicomWrapper wrapper;
        // Connected before the conversion, as the signal is sent while convertToDicom runs.
        QSignalSpy spy(&wrapper, &DicomWrapper::updateFileProgress);
        QString output = path;
        QVERIFY(wrapper.convertToDicom(path, output, extractor));
        QVERIFY(!spy.isEmpty());
        int last = -1;
        for (int i = 0; i < spy.size(); ++i) {
            const int percent = spy.at(i).at(0).toInt();
            // Starting from -1 lets the first report be 0. After that each one must be higher than
            // the last: 0, 40, 99, 100 passes, while 40, 40 fails.
            QVERIFY(percent > last);
            // 100 may come only as the last report, so a listener can take it for the end of the
            // file.
            QVERIFY(i == spy.size() - 1 ? percent == 100 : percent <= 99);
            last = percent;
        }
    }

    // A failing tool ends the conversion with no DICOM file and no
    // temporary clip left.
    void toolFailuresLeaveNoOutput_data()
    {
        // The script column is the body of a shell script put in place of the tool. The logged
        // lines must appear among those the wrapper prints, which may include others.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("avconv fails") << "fail/loop.avi" << "/usr/local/veltrin/bin/avconv"
                                      << QByteArray("echo broken >&2; exit 1")
                                      << QStringList{"ERROR: avconv failed for /home/root/veltrin_data/fail/loop.avi "
                                                     "exitCode=1"};
        // A tool can report success and still have written nothing, so the wrapper has to look for
        // the file and not rely on the exit code.
        QTest::newRow("avconv writes nothing")
            << "fail/loop.avi" << "/usr/local/veltrin/bin/avconv" << QByteArray("exit 0")
            << QStringList{"ERROR: avconv wrote no /home/root/veltrin_data/temp.mp4 for "
                           "/home/root/veltrin_data/fail/loop.avi"};
        // With exec the sleep takes the place of the shell, so ending the started process ends the
        // sleep too. Otherwise it could live on as a child for the rest of its 30 seconds.
        QTest::newRow("avconv never ends") << "fail/loop.avi" << "/usr/local/veltrin/bin/avconv"
                                           << QByteArray("exec sleep 30")
                                           << QStringList{"ERROR: avconv timed out for "
                                                          "/home/root/veltrin_data/fail/loop.avi after 1500 ms"};
        // The script writes to its second argument, the output file, before it fails, so there is
        // half a file to remove. What it prints to its error stream must appear as a log line of
        // its own.
        QTest::newRow("xml2dcm fails") << "fail/scan.jpg" << "/usr/local/veltrin/bin/xml2dcm"
                                       << QByteArray("echo half > \"$2\"; echo 'bad description' >&2; exit 3")
                                       << QStringList{"ERROR: xml2dcm failed for /home/root/veltrin_data/fail/scan.dcm "
                                                      "exitCode=3",
                                              "ERROR: bad description"};
        QTest::newRow("xml2dcm never ends")
            << "fail/loop.mp4" << "/usr/local/veltrin/bin/xml2dcm" << QByteArray("echo half > \"$2\"; exec sleep 30")
            << QStringList{"ERROR: xml2dcm timed out for /home/root/veltrin_data/fail/loop.dcm after 1500 ms"};
        QTest::newRow("xml2dcm writes nothing")
            << "fail/scan.jpg" << "/usr/local/veltrin/bin/xml2dcm" << QByteArray("exit 0")
            << QStringList{"ERROR: Expected DICOM output /home/root/veltrin_data/fail/scan.dcm is missing"};
        // An empty script stands for a tool that isn't there: the slot deletes the file instead of
        // replacing it. No particular log line is asked for.
        QTest::newRow("xml2dcm cannot start") << "fail/scan.jpg" << "/usr/local/veltrin/bin/xml2dcm" << QByteArray()
                                              << QStringList{};
    }
    void toolFailuresLeaveNoOutput()
    {
        QFETCH(QString, file);
        QFETCH(QString, tool);
        QFETCH(QByteArray, script);
        QFETCH(QStringList, logged);
        // Short enough to keep the rows with a 30-second sleep quick, and the figure the expected
        // log lines quote. init() removes it again before the next row.
        qputenv("VELTRIN_CONVERT_TIMEOUT_MS", "1500");
        const QString path = fixture(file);
        QVERIFY(!path.isEmpty());
        FileMetadataExtractor extractor;
        QVERIFY(extractor.extract(path));
        if (script.isEmpty()) {
            QVERIFY(QFile::remove(host(tool)));
        } else {
            QVERIFY(ExportFixtures::writeFile(host(tool), "#!/bin/sh\n" + script + "\n"));
            // A newly written file isn't executable. Without this step the tool would fail to
            // start, and the rows would test that case instead of their own.
            QVERIFY(QFile::setPermissions(host(tool), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QString output = path;
        DicomWrapper wrapper;
        StdoutCapture capture;
        QVERIFY(!wrapper.convertToDicom(path, output, extractor));
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("DicomWrapper"), false);
        for (const QString &line : logged)
            QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
        // After a failure the output name may or may not have been changed to .dcm already. Either
        // way the .dcm name is the one checked, as the source's own name does exist.
        QVERIFY(!QFileInfo::exists(host(output.endsWith(QLatin1String(".dcm")) ? output : QString(output).replace(
                                                                                                  QRegularExpression("\\.\\w+$"), ".dcm"))));
        QVERIFY(!QFileInfo(host(kData + QStringLiteral("/temp.mp4"))).isSymLink());
        QVERIFY(!QFileInfo::exists(host(kData + QStringLiteral("/temp.mp4"))));
        QCOMPARE(leftTemporaries(), QStringList());
        QVERIFY(QFileInfo::exists(host(path))); // the stored file stays
        // Nothing half-built is left beside it either.
        const QStringList hidden =
            QFileInfo(host(path)).dir().entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        // Hidden names are searched for as well, since a partly written file could sit beside the
        // source under a name that begins with a dot.
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char(' '))));
    }

    // Broken stored files end as failures or as files, never as a crash or a
    // half file.
    void brokenFixturesEndCleanly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("converts");
        QTest::newRow("JPEG without frame header") << "broken/cut.jpg" << true;
        QTest::newRow("MP4 without track") << "broken/notrack.mp4" << true;
        // ffmpeg repackages what is left of the frames.
        QTest::newRow("AVI with a cut chunk") << "broken/cut.avi" << true;
    }
    void brokenFixturesEndCleanly()
    {
        QFETCH(QString, file);
        QFETCH(bool, converts);
        const QString path = fixture(file);
        QVERIFY(!path.isEmpty());
        // The recording is first made whole and then damaged, each kind in its own way: the JPEG's
        // header, the MP4's index, a chunk of the AVI. The damage has to be done before extract()
        // reads the file.
        if (file.endsWith(QLatin1String(".jpg")))
            QVERIFY(ExportFixtures::truncateJpegHeader(host(path)));
        else if (file.endsWith(QLatin1String(".mp4")))
            QVERIFY(ExportFixtures::dropMp4Index(host(path)));
        else
            QVERIFY(ExportFixtures::cutAviChunk(host(path)));
        FileMetadataExtractor extractor;
        const bool extracted = extractor.extract(path);
        QString output = path;
        DicomWrapper wrapper;
        // If the extraction fails, the conversion isn't tried and the row counts as not converted.
        const bool converted = extracted && wrapper.convertToDicom(path, output, extractor);
        QCOMPARE(converted, converts);
        if (!converted) {
            output = path;
            output.replace(QRegularExpression(QStringLiteral("\\.\\w+$")), QStringLiteral(".dcm"));
        }
        // The file has to exist exactly when the conversion reports success, so a failure that
        // leaves an object behind is caught.
        QCOMPARE(QFileInfo::exists(host(output)), converts);
    }

    // Two runs at once on two threads: each file holds its own picture and
    // patient, never the other's.
    void concurrentConversionsKeepTheirPictures()
    {
        const QString a = m_env->dataPath(QStringLiteral("both/a.jpg"));
        const QString b = m_env->dataPath(QStringLiteral("both/b.jpg"));
        // The two pictures differ in size and in the patient's name, so a mix-up shows in the
        // pixel data as well as in the text.
        QVERIFY(ExportFixtures::makeJpeg(host(a), "PATIENT_NAME=Alma`", QSize(640, 480)));
        QVERIFY(ExportFixtures::makeJpeg(host(b), "PATIENT_NAME=Bruno`", QSize(320, 240)));
        bool okA = true;
        bool okB = true;
        // The threads report through a flag each, and the QVERIFY comes later on the test's own
        // thread, as a failing check only returns from the function it stands in.
        auto work = [](const QString &source, bool *ok) {
            FileMetadataExtractor extractor;
            // Four rounds give the two threads more chances to overlap. One extractor serves all
            // rounds of its thread and is filled again each time, while the wrapper is new in each
            // round.
            for (int i = 0; i < 4 && *ok; ++i) {
                QString output = source;
                // Each round has its own output name, a-0.jpg to a-3.jpg, which the conversion
                // turns into a-0.dcm to a-3.dcm. No file is replaced, so every result can be
                // checked afterwards.
                output.replace(QLatin1String(".jpg"), QStringLiteral("-%1.jpg").arg(i));
                DicomWrapper wrapper;
                *ok = extractor.extract(source) && wrapper.convertToDicom(source, output, extractor);
            }
        };
        std::thread first(work, a, &okA);
        std::thread second(work, b, &okB);
        // Both threads must have ended before the flags and files are read, as nothing else orders
        // those accesses.
        first.join();
        second.join();
        QVERIFY(okA && okB);
        for (int i = 0; i < 4; ++i) {
            for (const auto &[source, name] : {std::pair{a, QStringLiteral("^Alma^^^")}, std::pair{b, QStringLiteral("^Bruno^^^")}}) {
                QString dicom = host(source);
                dicom.replace(QLatin1String(".jpg"), QStringLiteral("-%1.dcm").arg(i));
                // The object must hold its source JPEG in full, from the first byte to the last.
                // The name is checked next, since a picture could be right and still carry the
                // other patient's data.
                QVERIFY(ExportFixtures::readFile(dicom).contains(ExportFixtures::readFile(host(source))));
                QCOMPARE(dumped(run(QStringLiteral("dcmdump"), {dicom}), "0010,0010"), name);
            }
        }
    }
};

// Runs the slots with a core application only, so no display is needed. The class with Q_OBJECT is
// defined in this source file, which is why its moc code is included after it.
QTEST_GUILESS_MAIN(TestDicomWrapper)
#include "tst_dicomwrapper.moc"
