#include "DicomWrapper.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "DicomMetadata.h"
#include "FileReplace.h"
#include "UsbDrives.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringConverter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace {
const char kSource[] = "DicomWrapper";

constexpr int kStepMs = 500;
// How long one repackaging or one build may take; tests shorten it through
// the environment.
constexpr int kToolLimitMs = 10 * 60 * 1000;

int toolLimitMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VELTRIN_CONVERT_TIMEOUT_MS", &ok);
    return ok && value > 0 ? value : kToolLimitMs;
}

// The description and the temporary MP4 have fixed names: one conversion in
// the process at a time, from the description to the end of the builder, so
// that no run can embed another run's picture.
std::mutex s_conversionLock;

enum class When { Always, ImageOnly, ClipOnly, NotEmpty, ClipNotEmpty };
enum class Row { Element, AnatomicRegion, AcquisitionContext };
using Getter = const QString &(DicomMetadata::*)() const;

struct ElementRow {
    Row row;
    const char *tag;
    const char *vr;
    const char *name;
    Getter value;
    When when;
    const char *fixedValue; // written instead of the field
    int fixedLength; // 0: the value's own
};

// The data set's elements in the order they are written.
const ElementRow kDataSet[] = {
    {Row::Element, "0008,0005", "CS", "SpecificCharacterSet", &DicomMetadata::getSpecificCharacterSet, When::Always,
        nullptr, 0},
    {Row::Element, "0008,0008", "CS", "ImageType", &DicomMetadata::getImageType, When::ClipOnly, nullptr, 0},
    {Row::Element, "0008,0012", "DA", "InstanceCreationDate", &DicomMetadata::getStudyDate, When::Always, nullptr, 0},
    {Row::Element, "0008,0013", "TM", "InstanceCreationTime", &DicomMetadata::getStudyTime, When::Always, nullptr, 0},
    {Row::Element, "0008,0016", "UI", "SOPClassUID", &DicomMetadata::getSOPClassUID, When::Always, nullptr, 0},
    {Row::Element, "0008,0018", "UI", "SOPInstanceUID", &DicomMetadata::getSOPInstanceUID, When::Always, nullptr, 0},
    {Row::Element, "0008,0020", "DA", "StudyDate", &DicomMetadata::getStudyDate, When::Always, nullptr, 0},
    {Row::Element, "0008,0030", "TM", "StudyTime", &DicomMetadata::getStudyTime, When::Always, nullptr, 0},
    {Row::Element, "0008,0023", "DA", "ContentDate", &DicomMetadata::getStudyDate, When::Always, nullptr, 0},
    {Row::Element, "0008,0033", "TM", "ContentTime", &DicomMetadata::getStudyTime, When::Always, nullptr, 0},
    {Row::Element, "0008,002A", "DT", "AcquisitionDateTime", &DicomMetadata::getAcquisitionDateTimeValue, When::Always,
        nullptr, 0},
    {Row::Element, "0008,0050", "SH", "AccessionNumber", &DicomMetadata::getAccessionNumber, When::Always, nullptr, 0},
    {Row::Element, "0008,0090", "PN", "ReferringPhysicianName", &DicomMetadata::getReferringPhysicianName, When::Always,
        nullptr, 0},
    {Row::Element, "0008,0060", "CS", "Modality", &DicomMetadata::getModality, When::Always, nullptr, 0},
    {Row::Element, "0008,0064", "CS", "ConversionType", &DicomMetadata::getConversionType, When::ImageOnly, nullptr, 0},
    {Row::Element, "0008,0070", "LO", "Manufacturer", &DicomMetadata::getManufacturer, When::Always, nullptr, 0},
    {Row::Element, "0008,0080", "LO", "InstitutionName", &DicomMetadata::getClinicName, When::Always, nullptr, 0},
    {Row::Element, "0008,1090", "LO", "ManufacturerModelName", &DicomMetadata::getModelId, When::Always, nullptr, 0},
    {Row::AnatomicRegion, nullptr, nullptr, nullptr, nullptr, When::ClipOnly, nullptr, 0},
    {Row::Element, "0010,0010", "PN", "PatientName", &DicomMetadata::getPatientName, When::Always, nullptr, 0},
    {Row::Element, "0010,0020", "LO", "PatientID", &DicomMetadata::getPatientId, When::Always, nullptr, 0},
    {Row::Element, "0010,0030", "DA", "PatientBirthDate", &DicomMetadata::getPatientBirthDate, When::Always, nullptr,
        0},
    {Row::Element, "0010,0040", "CS", "PatientSex", &DicomMetadata::getPatientSex, When::Always, nullptr, 0},
    {Row::Element, "0018,0040", "IS", "CineRate", &DicomMetadata::getCineRateValue, When::ClipOnly, nullptr, 0},
    {Row::Element, "0018,1063", "DS", "FrameTime", &DicomMetadata::getFrameTimeValue, When::ClipOnly, nullptr, 0},
    {Row::Element, "0018,1000", "LO", "DeviceSerialNumber", &DicomMetadata::getSerialNumber, When::Always, nullptr, 0},
    {Row::Element, "0018,1002", "UI", "DeviceID", &DicomMetadata::getDeviceUID, When::Always, nullptr, 0},
    {Row::Element, "0020,000d", "UI", "StudyInstanceUID", &DicomMetadata::getStudyUidBuffer, When::Always, nullptr, 0},
    {Row::Element, "0020,000e", "UI", "SeriesInstanceUID", &DicomMetadata::getSeriesUidBuffer, When::Always, nullptr,
        0},
    {Row::Element, "0020,0010", "SH", "StudyID", &DicomMetadata::getPatientId, When::Always, nullptr, 0},
    {Row::Element, "0020,0011", "IS", "SeriesNumber", &DicomMetadata::getSeriesNumberValue, When::Always, nullptr, 0},
    {Row::Element, "0020,0013", "IS", "InstanceNumber", &DicomMetadata::getFrameNumber, When::Always, nullptr, 0},
    {Row::Element, "0020,0020", "CS", "PatientOrientation", &DicomMetadata::getPatientOrientation, When::Always,
        nullptr, 0},
    {Row::Element, "0020,0060", "CS", "Laterality", &DicomMetadata::getLaterality, When::ImageOnly, nullptr, 0},
    {Row::Element, "0028,0002", "US", "SamplesPerPixel", nullptr, When::Always, "3", 0},
    {Row::Element, "0028,0004", "CS", "PhotometricInterpretation", &DicomMetadata::getPhotoInterp, When::Always,
        nullptr, 0},
    {Row::Element, "0028,0006", "US", "PlanarConfiguration", &DicomMetadata::getPlanarConfiguration, When::Always,
        nullptr, 0},
    {Row::Element, "0028,0008", "IS", "NumberOfFrames", &DicomMetadata::getNumberOfFrames, When::ClipOnly, nullptr, 0},
    {Row::Element, "0028,0009", "AT", "FrameIncrementPointer", &DicomMetadata::getFrameIncrementPointer,
        When::ClipNotEmpty, nullptr, 4},
    {Row::Element, "0028,0010", "US", "Rows", &DicomMetadata::getRowsValue, When::Always, nullptr, 0},
    {Row::Element, "0028,0011", "US", "Columns", &DicomMetadata::getColumnsValue, When::Always, nullptr, 0},
    {Row::Element, "0028,0030", "DS", "PixelSpacing", &DicomMetadata::getPixelSpacingValue, When::NotEmpty, nullptr, 0},
    {Row::Element, "0028,0100", "US", "BitsAllocated", &DicomMetadata::getBitsAllocated, When::Always, nullptr, 0},
    {Row::Element, "0028,0101", "US", "BitsStored", &DicomMetadata::getBitsStored, When::Always, nullptr, 0},
    {Row::Element, "0028,0102", "US", "HighBit", &DicomMetadata::getHighBit, When::Always, nullptr, 0},
    {Row::Element, "0028,0103", "US", "PixelRepresentation", &DicomMetadata::getPixelRepresentation, When::Always,
        nullptr, 0},
    {Row::Element, "0028,2110", "CS", "LossyImageCompression", &DicomMetadata::getLossyImageCompression, When::Always,
        nullptr, 0},
    {Row::Element, "0028,2114", "CS", "LossyImageCompressionMethod", &DicomMetadata::getLossyImageCompressionMethod,
        When::Always, nullptr, 0},
    {Row::AcquisitionContext, nullptr, nullptr, nullptr, nullptr, When::ClipOnly, nullptr, 0},
};

// The elements that hold more than one value by design (the image type's
// codes, the pixel spacing's rows and columns): only in these does a "\"
// separate values. Every other element is one value, whatever its text holds.
const char *const kMultiValued[] = {"0008,0008", "0028,0030"};

bool multiValued(const char *tag)
{
    return std::any_of(
        std::begin(kMultiValued), std::end(kMultiValued), [tag](const char *one) { return qstrcmp(one, tag) == 0; });
}

// What one value of a VR may hold.
enum class VrKind {
    Text, // a "\" would end the value; no control characters
    PersonName, // as Text, of components ("^") and component groups ("=")
    FreeText, // a "\" is a character like any other
    Code, // upper-case letters, digits, space and "_"
    Integer,
    Decimal,
    Formatted, // dates, times, ages and UIDs: digits and their punctuation
};

struct VrRule {
    const char *vr;
    int max; // characters of one value; 0: no limit
    VrKind kind;
};

const VrRule kVrRules[] = {{"AE", 16, VrKind::Text}, {"AS", 4, VrKind::Formatted}, {"CS", 16, VrKind::Code},
    {"DA", 8, VrKind::Formatted}, {"DS", 16, VrKind::Decimal}, {"DT", 26, VrKind::Formatted},
    {"IS", 12, VrKind::Integer}, {"LO", 64, VrKind::Text}, {"LT", 10240, VrKind::FreeText},
    {"PN", 64, VrKind::PersonName}, {"SH", 16, VrKind::Text}, {"ST", 1024, VrKind::FreeText},
    {"TM", 16, VrKind::Formatted}, {"UC", 0, VrKind::Text}, {"UI", 64, VrKind::Formatted}, {"UT", 0, VrKind::FreeText}};

const VrRule *vrRule(const char *vr)
{
    for (const VrRule &rule : kVrRules) {
        if (qstrcmp(rule.vr, vr) == 0)
            return &rule;
    }
    return nullptr;
}

QString cut(QString value, int max)
{
    if (max > 0 && value.size() > max)
        value.truncate(max);
    return value;
}

bool isCodeCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u'_';
}

// An integer string: an optional sign and digits, in the 32-bit range.
bool isIntegerString(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return form.match(text).hasMatch() && ok && number >= std::numeric_limits<qint32>::min()
        && number <= std::numeric_limits<qint32>::max();
}

// A decimal string: a fixed or floating point number, no blanks inside.
bool isDecimalString(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    bool ok = false;
    const double number = text.toDouble(&ok);
    return form.match(text).hasMatch() && ok && std::isfinite(number);
}

const char kAnatomicRegion[] = "<sequence tag=\"0008,2218\" vr=\"SQ\" card=\"1\" name=\"AnatomicRegionSequence\">\n"
                               "<item card=\"3\">\n"
                               "<element tag=\"0008,0100\" vr=\"SH\" vm=\"1\" len=\"8\" "
                               "name=\"CodeValue\">T-D0010</element>\n"
                               "<element tag=\"0008,0102\" vr=\"SH\" vm=\"1\" len=\"4\" "
                               "name=\"CodingSchemeDesignator\">SRT</element>\n"
                               "<element tag=\"0008,0104\" vr=\"LO\" vm=\"1\" len=\"6\" "
                               "name=\"CodeMeaning\">Entire Body</element>\n"
                               "</item>\n"
                               "</sequence>\n";
const char kAcquisitionContext[] =
    "<sequence tag=\"0040,0555\" vr=\"SQ\" card=\"0\" len=\"0\" name=\"AcquisitionContextSequence\">\n"
    "</sequence>\n";

bool written(When when, int kind, const QString &value)
{
    switch (when) {
    case When::Always: return true;
    case When::ImageOnly: return kind == DicomWrapper::Image;
    case When::ClipOnly: return kind == DicomWrapper::Clip;
    case When::NotEmpty: return !value.isEmpty();
    case When::ClipNotEmpty: return kind == DicomWrapper::Clip && !value.isEmpty();
    }
    return false;
}

// The escaped form of a value inside an element: no typed text may close
// the element, open another, or end the pixel item's file name. Characters
// XML cannot carry become "?", as those outside ISO-8859-1 do.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                out += QLatin1Char('?');
            else
                out += c;
        }
    }
    return out;
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

void removeFile(const QString &path)
{
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        QFile::remove(path);
}

// Waits for a started tool in steps, within the tool limit; onStep runs
// after every step. False (tool killed) when it outlived the limit.
template <typename Step>
bool waitForTool(QProcess &process, const char *tool, const QString &subject, Step onStep)
{
    const int limit = toolLimitMs();
    int elapsed = 0;
    for (;;) {
        const bool finished = process.waitForFinished(kStepMs);
        onStep();
        if (finished || process.state() == QProcess::NotRunning)
            return true;
        elapsed += kStepMs;
        if (elapsed >= limit) {
            CPF_LOG(ERROR, kSource) << tool << " timed out for " << subject << " after " << elapsed << " ms";
            process.kill();
            process.waitForFinished(30000);
            return false;
        }
    }
}
} // namespace

const char *const DicomWrapper::RepackTool = "/usr/local/veltrin/bin/avconv";
const char *const DicomWrapper::BuildTool = "/usr/local/veltrin/bin/xml2dcm";

QString DicomWrapper::descriptionPath()
{
    return UsbDrives::internalDir() + QStringLiteral("/export.xml");
}

QString DicomWrapper::temporaryMp4Path()
{
    return UsbDrives::internalDir() + QStringLiteral("/temp.mp4");
}

QString DicomWrapper::temporaryDicomPath()
{
    return UsbDrives::internalDir() + QStringLiteral("/export.dcm");
}

QString DicomWrapper::dicomName(const QString &output, const QString &source)
{
    for (const char *extension : {"jpg", "jpeg", "avi", "mp4"}) {
        const QString suffix = QString::fromLatin1(extension);
        if (!source.endsWith(QLatin1Char('.') + suffix))
            continue;
        QString name = output;
        const qsizetype at = name.lastIndexOf(suffix);
        if (at >= 0)
            name.replace(at, suffix.size(), QStringLiteral("dcm"));
        return name;
    }
    return QString();
}

DicomWrapper::DicomWrapper() : QObject(nullptr)
{
}

DicomWrapper::~DicomWrapper() = default;

int DicomWrapper::valueLength(const QString &value)
{
    return int(value.size());
}

int DicomWrapper::valueLength(const QString *value)
{
    return value ? int(value->size()) : 0;
}

int DicomWrapper::valueLength(const char *value)
{
    return value ? int(qstrlen(value)) : 0;
}

void DicomWrapper::writeValue(const QString &value)
{
    m_stream << escaped(value);
}

void DicomWrapper::writeValue(const QString *value)
{
    if (value)
        writeValue(*value);
}

void DicomWrapper::writeValue(const char *value)
{
    if (value)
        m_stream << escaped(QString::fromUtf8(value));
}

template <typename T>
bool DicomWrapper::writeXmlElement(const char *tag, const char *vr, const char *name, const T &value, int length)
{
    int len = length;
    if (len == 0) {
        len = valueLength(value);
        if (len % 2 != 0)
            ++len;
    }
    m_stream << "<element tag=\"" << tag << "\" vr=\"" << vr << "\" vm=\"" << (len > 0 ? 1 : 0) << "\" len=\"" << len
             << "\" name=\"" << name << "\">";
    writeValue(value);
    m_stream << "</element>\n";
    return true;
}

template bool DicomWrapper::writeXmlElement<QString>(const char *, const char *, const char *, const QString &, int);
template bool DicomWrapper::writeXmlElement<const char *>(
    const char *, const char *, const char *, const char *const &, int);

QString DicomWrapper::fitToVr(const QString &value, const char *vr)
{
    const VrRule *rule = vrRule(vr);
    if (!rule || rule->max == 0)
        return value;
    QStringList values = value.split(QLatin1Char('\\'));
    for (QString &one : values)
        one = cut(one, rule->max);
    return values.join(QLatin1Char('\\'));
}

QString DicomWrapper::singleValue(const QString &value, const char *vr)
{
    const VrRule *rule = vrRule(vr);
    if (!rule)
        return value;
    switch (rule->kind) {
    case VrKind::Text:
    case VrKind::PersonName: {
        // A typed "\" stays visible as the nearest character that ends no
        // value; a tab, which these VRs do not carry, is a blank.
        QString text = value;
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        // Empty components and groups at the end of a name say nothing: a
        // value too long for the element drops them all before it is cut, so
        // that it ends with the name rather than with what fitted of them,
        // and only a name longer than the element loses characters.
        if (rule->kind == VrKind::PersonName && text.size() > rule->max) {
            while (text.endsWith(QLatin1Char('^')) || text.endsWith(QLatin1Char('=')))
                text.chop(1);
        }
        return cut(text, rule->max);
    }
    case VrKind::FreeText: return cut(value, rule->max);
    case VrKind::Code: {
        QString code = value.toUpper();
        for (QChar &c : code) {
            if (!isCodeCharacter(c))
                c = QLatin1Char('_');
        }
        return cut(code, rule->max);
    }
    case VrKind::Integer: {
        const QString number = value.trimmed();
        return number.size() <= rule->max && isIntegerString(number) ? number : QString();
    }
    case VrKind::Decimal: {
        const QString number = value.trimmed();
        return number.size() <= rule->max && isDecimalString(number) ? number : QString();
    }
    case VrKind::Formatted:
        // Made by the unit, never typed: with a "\" it is no value of its
        // VR at all.
        return value.contains(QLatin1Char('\\')) ? QString() : cut(value, rule->max);
    }
    return value;
}

QString DicomWrapper::birthDateToDicom(const QString &recorded)
{
    const QString text = recorded.trimmed();
    // A record may already hold the date as a date element does.
    const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (text.size() == 8 && digitsOnly)
        return QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid() ? text : QString();
    QDate date = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
    if (!date.isValid()) {
        // Two-digit years are of this century unless that lies ahead.
        date = QDate::fromString(text, QStringLiteral("MM/dd/yy"));
        if (date.isValid()) {
            date = date.addYears(100);
            if (date > QDate::currentDate())
                date = date.addYears(-100);
        }
    }
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

bool DicomWrapper::createXmlFile(
    int kind, const char *xmlPath, const char *pixelFile, const char *source, const DicomMetadata &metadata)
{
    Q_UNUSED(source);
    QFile file(QString::fromUtf8(xmlPath));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        CPF_LOG(WARN, kSource) << "Failed to open xml file";
        return false;
    }
    // The file declares ISO-8859-1 and is written in it: a character
    // outside it becomes "?".
    m_stream.setDevice(&file);
    m_stream.setEncoding(QStringConverter::Latin1);

    m_stream << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<file-format>\n";
    m_stream << "<meta-header xfer=\"1.2.840.10008.1.2.1\" name=\"Little Endian Explicit\">\n";
    m_stream << "<element tag=\"0002,0000\" vr=\"UL\" vm=\"1\" len=\"0\" "
                "name=\"FileMetaInformationGroupLength\"></element>\n";
    m_stream << "<element tag=\"0002,0001\" vr=\"OB\" vm=\"1\" len=\"2\" name=\"FileMetaInformationVersion\" "
                "binary=\"yes\">00\\01</element>\n";
    writeXmlElement("0002,0002", "UI", "MediaStorageSOPClassUID", singleValue(metadata.getSOPClassUID(), "UI"), 0);
    writeXmlElement(
        "0002,0003", "UI", "MediaStorageSOPInstanceUID", singleValue(metadata.getSOPInstanceUID(), "UI"), 0);
    writeXmlElement("0002,0010", "UI", "TransferSyntaxUID", singleValue(metadata.getTransferSyntax(), "UI"), 0);
    m_stream << "</meta-header>\n";

    m_stream << "<data-set xfer=\"";
    writeValue(metadata.getTransferSyntax());
    m_stream << "\" name=\"";
    writeValue(metadata.getDatasetXferName());
    m_stream << "\">\n";

    for (const ElementRow &row : kDataSet) {
        const QString field = row.value ? (metadata.*row.value)() : QString();
        if (!written(row.when, kind, field))
            continue;
        switch (row.row) {
        case Row::AnatomicRegion: m_stream << kAnatomicRegion; break;
        case Row::AcquisitionContext: m_stream << kAcquisitionContext; break;
        case Row::Element:
            if (row.fixedValue) {
                writeXmlElement(row.tag, row.vr, row.name, row.fixedValue, row.fixedLength);
            } else {
                // The recorded birth date is the unit's "MM/dd/yyyy": a date
                // element holds "yyyyMMdd".
                const QString value = row.value == &DicomMetadata::getPatientBirthDate ? birthDateToDicom(field)
                    : multiValued(row.tag)                                             ? fitToVr(field, row.vr)
                                                                                       : singleValue(field, row.vr);
                writeXmlElement(row.tag, row.vr, row.name, value, row.fixedLength);
            }
            break;
        }
    }

    m_stream << "<sequence tag=\"7fe0,0010\" vr=\"OB\" card=\"2\" name=\"PixelData\">\n";
    m_stream << "<pixel-item len=\"0\" binary=\"yes\"></pixel-item>\n";
    m_stream << "<pixel-item binary=\"file\">";
    writeValue(pixelFile);
    m_stream << "</pixel-item>\n";
    m_stream << "</sequence>\n";
    m_stream << "</data-set>\n</file-format>\n";

    m_stream.flush();
    const bool ok = m_stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
    m_stream.setDevice(nullptr);
    file.close();
    ::sync();
    if (!ok)
        CPF_LOG(WARN, kSource) << "Failed to write xml file";
    return ok;
}

bool DicomWrapper::convertToDicom(const QString &source, QString &output, const DicomMetadata &metadata)
{
    const std::lock_guard lock(s_conversionLock);
    return convertLocked(source, output, metadata, false);
}

bool DicomWrapper::convertInto(const QString &source, const QString &dicomPath, const DicomMetadata &metadata)
{
    const std::lock_guard lock(s_conversionLock);
    QString output = dicomPath;
    return convertLocked(source, output, metadata, true);
}

bool DicomWrapper::repackAvi(const QString &source)
{
    const QString temporary = DeviceRoot::path(temporaryMp4Path());
    QProcess process;
    if (!CommandRunner::start(process, QString::fromLatin1(RepackTool),
            {QStringLiteral("-i"), DeviceRoot::path(source), QStringLiteral("-c"), QStringLiteral("copy"),
                temporary})) {
        CPF_LOG(ERROR, kSource) << "avconv could not be started for " << source;
        return false;
    }
    if (!waitForTool(process, "avconv", source, [] {}))
        return false;
    ::sync();
    // A failed or empty repackaging would embed nothing, or an old clip.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        CPF_LOG(ERROR, kSource) << "avconv failed for " << source << " exitCode=" << process.exitCode();
        return false;
    }
    if (fileSize(temporary) <= 0) {
        CPF_LOG(ERROR, kSource) << "avconv wrote no " << temporaryMp4Path() << " for " << source;
        return false;
    }
    return true;
}

bool DicomWrapper::convertLocked(const QString &source, QString &output, const DicomMetadata &metadata, bool named)
{
    const QString description = DeviceRoot::path(descriptionPath());
    const QString temporary = DeviceRoot::path(temporaryMp4Path());
    const QString sourceFile = DeviceRoot::path(source);
    // The description names the patient and the temporary clip holds the
    // source's picture: neither stays in the internal storage once the
    // conversion is over, whatever its outcome.
    const auto removeTemporaries = qScopeGuard([&description, &temporary] {
        removeFile(description);
        removeFile(temporary);
    });

    int kind = 0;
    QString pixelFile;
    qint64 divisor = 1;
    if (source.endsWith(QLatin1String(".jpg")) || source.endsWith(QLatin1String(".jpeg"))) {
        CPF_LOG(DEBUG, kSource) << "JPEG file: " << source;
        kind = Image;
        pixelFile = sourceFile;
    } else if (source.endsWith(QLatin1String(".avi"))) {
        CPF_LOG(DEBUG, kSource) << "AVI file: " << source << ", converting to temp.mp4";
        removeFile(temporary);
        if (!repackAvi(source))
            return false;
        kind = Clip;
        pixelFile = temporary;
        divisor = 2;
    } else if (source.endsWith(QLatin1String(".mp4"))) {
        CPF_LOG(DEBUG, kSource) << "MP4 file: " << source;
        removeFile(temporary);
        if (!QFile::link(sourceFile, temporary)) {
            CPF_LOG(ERROR, kSource) << "Failed to link MP4 source " << source << " to " << temporaryMp4Path();
            return false;
        }
        kind = Clip;
        pixelFile = temporary;
    } else {
        CPF_LOG(ERROR, kSource) << "Unrecognized/unexportable file: " << source;
        CPF_LOG(ERROR, kSource) << "convertToDicom returning FAILURE";
        return false;
    }

    if (!named)
        output = dicomName(output, source);
    // The builder writes wherever output points: never onto a stored file.
    if (!output.endsWith(QLatin1String(".dcm"))) {
        CPF_LOG(ERROR, kSource) << "DICOM output " << output << " does not end in .dcm";
        return false;
    }

    const QByteArray descriptionBytes = QFile::encodeName(description);
    const QByteArray pixelBytes = pixelFile.toUtf8();
    const QByteArray sourceBytes = sourceFile.toUtf8();
    const bool describedOk =
        createXmlFile(kind, descriptionBytes.constData(), pixelBytes.constData(), sourceBytes.constData(), metadata);

    CPF_LOG(DEBUG, kSource) << "DICOM file: " << output;
    if (!describedOk || !QFileInfo::exists(description)) {
        CPF_LOG(ERROR, kSource) << descriptionPath() << " does not exist!";
        return false;
    }

    // Built under a temporary name beside the target and renamed over it
    // only once complete and flushed: a power cut at any moment leaves an
    // older file of that name whole, never a cut one. The target is on the
    // unit's own storage: a file bound for a stick is copied there after.
    const QString outputFile = DeviceRoot::path(output);
    const QString building = FileReplace::temporaryPath(outputFile);
    FileReplace::discard(building);
    const bool built = runBuilder(sourceFile, outputFile, building, output, divisor);
    if (!built) {
        FileReplace::discard(building);
        return false;
    }
    if (!QFileInfo::exists(building)) {
        CPF_LOG(ERROR, kSource) << "Expected DICOM output " << output << " is missing";
        return false;
    }
    // A file that took its name but whose folder could not be flushed is
    // whole under it: only a cut power could still lose it.
    if (FileReplace::commit(building, outputFile) == FileReplace::Commit::NotReplaced) {
        CPF_LOG(ERROR, kSource) << "Failed to flush and rename the DICOM output " << output << ": " << strerror(errno);
        return false;
    }
    emit updateFileProgress(100);
    CPF_LOG(DEBUG, kSource) << "convertToDicom returning true";
    return true;
}

bool DicomWrapper::runBuilder(const QString &sourceFile, const QString &outputFile, const QString &building,
    const QString &output, qint64 divisor)
{
    const qint64 expected = qMax<qint64>(1, fileSize(sourceFile) / divisor);
    // The size of an older file of the output's name counts, as the
    // progress always did.
    const qint64 start = fileSize(outputFile) / divisor;
    QProcess process;
    if (!CommandRunner::start(
            process, QString::fromLatin1(BuildTool), {DeviceRoot::path(descriptionPath()), building})) {
        CPF_LOG(ERROR, kSource) << "xml2dcm failed for " << output << " exitCode=" << -1;
        CPF_LOG(ERROR, kSource) << process.errorString();
        return false;
    }
    qint64 last = -1;
    const bool ended = waitForTool(process, "xml2dcm", output, [&] {
        const qint64 percent = ((start + fileSize(building) / divisor) * 100) / expected;
        if (percent > last) {
            last = percent;
            if (percent <= 99)
                emit updateFileProgress(int(percent));
        }
    });
    if (!ended)
        return false;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        CPF_LOG(ERROR, kSource) << "xml2dcm failed for " << output << " exitCode=" << process.exitCode();
        CPF_LOG(ERROR, kSource) << QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}
