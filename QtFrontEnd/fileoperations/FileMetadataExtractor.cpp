/*
 * Fills the inherited DICOM set for one stored image or clip. extract() drives the work in a fixed
 * order: the file ending picks the kind, getFileMetadata() reads the embedded record, the UIDs are
 * made, and then come the kind's constants, the measured size and the texts derived from them. For
 * clips probeVideoInfo() runs an external tool and hands its output to parseProbeOutput(). A
 * missing record, a missing UID or a wrong codec ends extract() with a cleared set, while an
 * unmeasured picture falls back to the screen size. The two study UID maps outlive a call, so
 * files of one study share its UIDs.
 */
#include "FileMetadataExtractor.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "DicomModule.h"
#include "DicomModuleLoader.h"
#include "Ilc_MetaData.h"
#include "MetadataExtract.h"
#include "Veltrin.h"

#include <QFileInfo>
#include <QImageReader>
#include <QProcess>

#include <cmath>

namespace {
const char kSource[] = "FileMetadataExtractor";
const char kProbeTool[] = "/usr/local/veltrin/bin/avprobe";
// The probe tool's name of the one codec a clip's transfer syntax declares.
const char kMpeg2Codec[] = "mpeg2video";

// The probe is waited for in steps of kProbeStepMs up to the limit; kKillWaitMs bounds the wait
// for a killed probe to end.
constexpr int kProbeStepMs = 500;
constexpr int kProbeLimitMs = 60000;
constexpr int kKillWaitMs = 30000;

// The probe's limit; tests shorten it through the environment.
int probeLimitMs()
{
    // An unset, unparsable, zero or negative value falls back to kProbeLimitMs.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VELTRIN_PROBE_TIMEOUT_MS", &ok);
    return ok && value > 0 ? value : kProbeLimitMs;
}

// A key the record lacks gives an empty string, so a missing entry and an empty one look the same
// to extract().
QString recordValue(const QMap<QString, QString> &record, const char *key)
{
    return record.value(QString::fromLatin1(key));
}

// A typed name is the given-name component of one person name: in it a "\"
// would start a second value, a "^" another component and a "=" another
// component group. Each becomes a character the reader still sees.
QString asNameComponent(QString name)
{
    // For example "Rex^B=C\D" becomes "Rex-B-C/D".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name.replace(QLatin1Char('^'), QLatin1Char('-'));
    name.replace(QLatin1Char('='), QLatin1Char('-'));
    return name;
}
} // namespace

const QString FileMetadataExtractor::SPECIFICCHARACTERSET = QStringLiteral("ISO_IR 100");
// The escaped backslash is a single one in the value, where DICOM uses it to separate values:
// DERIVED and PRIMARY are two values of one attribute.
const QString FileMetadataExtractor::IMAGETYPE = QStringLiteral("DERIVED\\PRIMARY");
const char *const FileMetadataExtractor::StudyRoot = "1.2.276.0.7230010.3.1.2";
const char *const FileMetadataExtractor::SeriesRoot = "1.2.276.0.7230010.3.1.3";
const char *const FileMetadataExtractor::InstanceRoot = "1.2.276.0.7230010.3.1.4";

FileMetadataExtractor::~FileMetadataExtractor() = default;

// Only the name is looked at, the file is not opened. extract() and getFileMetadata() both ask
// here, so they agree on the kind of a path.
FileMetadataExtractor::FileKind FileMetadataExtractor::fileKind(const QString &path)
{
    const QString lower = path.toLower();
    for (const char *ending : {".jpg", ".jpeg"}) {
        if (lower.endsWith(QLatin1String(ending)))
            return FileKind::Image;
    }
    for (const char *ending : {".avi", ".mp4", ".mpg", ".mpeg"}) {
        if (lower.endsWith(QLatin1String(ending)))
            return FileKind::Clip;
    }
    return FileKind::Unsupported;
}

bool FileMetadataExtractor::getFileMetadata(const QString &path, QMap<QString, QString> *map)
{
    if (!map)
        return false;
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Unsupported)
        return false;
    // The request and the reading of "/tmp/meta.raw" are one step under the
    // process-wide lock of the review browser's reading too.
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    if (MetadataExtract::extract(path, kind == FileKind::Image ? 'J' : 'M', record) != CPF_OK)
        return false;
    const QMap<QString, QString> entries = parseRecordText(QByteArray(record.text()));
    // The entries are merged, not assigned: keys already in map that the record lacks stay, equal
    // keys are overwritten. Nothing is inserted before the record has been read, so a failure
    // leaves map as it was.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        map->insert(it.key(), it.value());
    return true;
}

bool FileMetadataExtractor::probeVideoInfo(const QString &path, VideoProbeResult *result)
{
    if (!result)
        return false;
    QProcess process;
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
        QStringLiteral("-show_format"), DeviceRoot::path(path)};
    if (!CommandRunner::start(process, QString::fromLatin1(kProbeTool), arguments)) {
        CPF_LOG(ERROR, kSource) << "avprobe failed for " << path << ": " << process.errorString();
        return false;
    }
    const int limit = probeLimitMs();
    int elapsed = 0;
    // elapsed counts whole steps, not measured time, so the limit is in effect rounded up to a
    // multiple of kProbeStepMs: with a limit of 700 the first step gives 500 and goes on, the
    // second gives 1000 and ends the probe.
    while (!process.waitForFinished(kProbeStepMs)) {
        elapsed += kProbeStepMs;
        if (elapsed > limit - 1) {
            CPF_LOG(ERROR, kSource) << "avprobe timed out for " << path << " after " << elapsed << " ms";
            process.kill();
            // kill() does not wait for the end of the process; this does, so that process is not
            // destroyed while the tool still runs.
            process.waitForFinished(kKillWaitMs);
            return false;
        }
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        CPF_LOG(ERROR, kSource) << "avprobe failed for " << path << ": "
                                << QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    const VideoProbeResult probed = parseProbeOutput(process.readAllStandardOutput());
    // A size is the one thing required here. Codec, frame rate and frame count may be missing and
    // are left for extract() to judge.
    if (probed.width < 1 || probed.height < 1) {
        CPF_LOG(ERROR, kSource) << "Missing width/height information for " << path;
        return false;
    }
    *result = probed;
    return true;
}

QString FileMetadataExtractor::dcmGenerateUniqueIdentifier(const char *root) const
{
    // The loader logs why it has no module.
    VeltrinDicom::Module *module = DicomModuleLoader::module(nullptr);
    if (!module)
        return {};
    const QString uid = module->generateUid(root);
    if (uid.isEmpty())
        CPF_LOG(ERROR, kSource) << "No UID could be made under " << root;
    return uid;
}

QString FileMetadataExtractor::studyKey(const QString &folder, const QMap<QString, QString> &record)
{
    // A record's values end at its first NUL, as a path does: the joins
    // cannot make two patients one.
    QStringList key{folder};
    // An absent entry still takes its place as an empty part. Files of one folder whose records
    // name none of the four share one key, and so one study.
    for (const char *entry : {"PATIENT_KEY", "PATIENT_ID", "PATIENT_NAME", "PATIENT_OWNER"})
        key << recordValue(record, entry);
    // The separator keeps the parts apart: key "1" with ID "23" and key "12" with ID "3" would
    // both read "123" if simply strung together.
    return key.join(QChar(0));
}

// By the time a UID fails, extract() has already stored the record's values and perhaps other
// UIDs, so the half-filled set is cleared. The result is always false, for the caller to return
// directly.
bool FileMetadataExtractor::failForUids(const QString &path)
{
    CPF_LOG(ERROR, kSource) << "No DICOM UIDs for " << path;
    clearMetadata();
    return false;
}

bool FileMetadataExtractor::extract(const QString &path)
{
    // Comes before the first check, so that a refused file does not leave the previous file's
    // values in the set.
    clearMetadata();
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Unsupported)
        return false;
    const bool image = kind == FileKind::Image;

    QMap<QString, QString> record;
    if (!getFileMetadata(path, &record)) {
        CPF_LOG(ERROR, kSource) << "Failed to extract metadata";
        return false;
    }

    // No entry is checked for presence; a missing one leaves its field empty. The name, the time
    // stamp and the scale are still raw here and are converted further down.
    m_PatientName = recordValue(record, "PATIENT_NAME");
    m_PatientId = recordValue(record, "PATIENT_ID");
    m_PatientBirthDate = recordValue(record, "PATIENT_BIRTHDATE");
    m_PatientSex = recordValue(record, "PATIENT_GENDER");
    m_FirmwareVersion = recordValue(record, "FIRMWARE_VERSION");
    m_ClinicName = recordValue(record, "CLINIC_NAME");
    m_ModelId = recordValue(record, "MODEL_ID");
    m_SerialNumber = recordValue(record, "SERIAL_NUMBER");
    m_ProbeType = recordValue(record, "PROBE_TYPE");
    m_UltrasoundWidth = recordValue(record, "ULTRASOUND_WIDTH");
    m_UltrasoundHeight = recordValue(record, "ULTRASOUND_HEIGHT");
    m_CurrentTime = recordValue(record, "CURRENT_TIME");
    m_FrameNumber = recordValue(record, "FRAME_NUMBER");
    m_UltrasoundScale = recordValue(record, "ULTRASOUND_SCALE");

    // The stamp "3/7/2024-9:05:30" gives the date "20240307" and the time "090530". The two are
    // parsed independently, and one that does not parse leaves just its own field empty.
    if (!m_CurrentTime.isEmpty()) {
        parseDateOnly(&m_CurrentTime, &m_StudyDate);
        parseTimeOnly(&m_CurrentTime, &m_StudyTime);
    }

    // The files of one folder in one run form one study per patient their
    // records name: a session's folder holds every animal of the session,
    // a name's folder every namesake, and a study is one patient's (an
    // archive holds a study to its first patient, or files another's images
    // into it). Every file is a series and an instance of its own. An object
    // without its UIDs, or with made-up ones, would clash with others in the
    // PACS: no UID, no object.
    const QString studyOf = studyKey(QFileInfo(path).absolutePath(), record);
    if (!m_studyUids.contains(studyOf)) {
        const QString study = dcmGenerateUniqueIdentifier(StudyRoot);
        // The second UID is asked for only when the first was made, and the pair is stored
        // together or not at all. A key found in m_studyUids is therefore in m_studyUidBuffers
        // too, which the lookups below rely on.
        const QString buffer = study.isEmpty() ? QString() : dcmGenerateUniqueIdentifier(StudyRoot);
        if (buffer.isEmpty())
            return failForUids(path);
        m_studyUids.insert(studyOf, study);
        m_studyUidBuffers.insert(studyOf, buffer);
    }
    m_StudyUID = m_studyUids.value(studyOf);
    m_StudyUidBuffer = m_studyUidBuffers.value(studyOf);
    // If one of these UIDs fails, the study pair stays in the maps, so a later file of the same
    // folder and patient still joins that study.
    for (QString *uid : {&m_SeriesUID, &m_SeriesUidBuffer}) {
        *uid = dcmGenerateUniqueIdentifier(SeriesRoot);
        if (uid->isEmpty())
            return failForUids(path);
    }
    for (QString *uid : {&m_SOPInstanceUID, &m_DeviceUID}) {
        *uid = dcmGenerateUniqueIdentifier(InstanceRoot);
        if (uid->isEmpty())
            return failForUids(path);
    }

    // The values of a branch describe one encoding and have to change together: transfer syntax,
    // its name, the compression method and the photometric interpretation must all fit the stream
    // the file holds. The image type is set for clips only, the conversion type for images only.
    if (image) {
        m_SOPClassUID = QStringLiteral("1.2.840.10008.5.1.4.1.1.7");
        m_TransferSyntax = QStringLiteral("1.2.840.10008.1.2.4.50");
        m_PhotoInterp = QStringLiteral("YBR_FULL_422");
        m_Modality = QStringLiteral("US");
        m_ConversionType = QStringLiteral("WSD");
        m_LossyImageCompressionMethod = QStringLiteral("ISO_10918_1");
        m_DatasetXferName = QStringLiteral("JPEG Baseline");
    } else {
        m_SOPClassUID = QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4.1");
        m_TransferSyntax = QStringLiteral("1.2.840.10008.1.2.4.100");
        m_PhotoInterp = QStringLiteral("YBR_PARTIAL_420");
        m_ImageType = IMAGETYPE;
        m_Modality = QStringLiteral("HC");
        m_LossyImageCompressionMethod = QStringLiteral("ISO_13818_2");
        m_DatasetXferName = QStringLiteral("MPEG2 Main Profile at Main Level");
    }
    m_Laterality.clear();

    int width = 0;
    int height = 0;
    if (image) {
        // size() gets the JPEG's size from its header, without decoding the picture. On failure
        // width and height stay 0 for the fallback below.
        QImageReader reader(DeviceRoot::path(path));
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (size.isValid()) {
            width = size.width();
            height = size.height();
        } else {
            CPF_LOG(ERROR, kSource) << "Failed to read image metadata for " << path;
        }
    } else {
        VideoProbeResult probed;
        if (probeVideoInfo(path, &probed)) {
            // The object declares an MPEG-2 stream and embeds the clip's
            // stream as it is: another codec under that label is a file no
            // viewer can play, so no object is made of it.
            if (probed.codec != QLatin1String(kMpeg2Codec)) {
                CPF_LOG(ERROR, kSource) << "Not converted: the video of " << path << " is "
                                        << (probed.codec.isEmpty() ? QStringLiteral("unknown") : probed.codec)
                                        << ", not MPEG-2";
                clearMetadata();
                return false;
            }
            width = probed.width;
            height = probed.height;
            // Guards the division below. Without a rate the cine rate, frame time, frame count and
            // increment pointer all stay unset. 30000/1001 frames per second give the cine rate
            // "30" and the frame time "33.37" milliseconds; the pointer's tag (0018,1063) is that
            // of the frame time, so the two belong together.
            if (probed.frameRate > 0) {
                m_CineRateValue = QString::number(probed.frameRate, 'f', 0);
                m_FrameTimeValue = QString::number(1000.0 / probed.frameRate, 'f', 2);
                m_NumberOfFrames = QString::number(probed.frameCount);
                m_FrameIncrementPointer = QStringLiteral("(0018,1063)");
            }
        } else {
            CPF_LOG(ERROR, kSource) << "Failed to probe MP4 metadata for " << path;
        }
    }
    // Width and height are tested separately, so one that was measured is kept even if the other
    // falls back to the screen's.
    if (width < 1) {
        width = Veltrin::getScreenWidth();
        CPF_LOG(WARN, kSource) << "Can't extract image width";
    }
    if (height < 1) {
        height = Veltrin::getScreenHeight();
        CPF_LOG(WARN, kSource) << "Can't extract image height";
    }

    if (m_UltrasoundScale.isEmpty()) {
        CPF_LOG(WARN, kSource) << "Can't extract spacing!";
    } else {
        bool ok = false;
        const double scale = m_UltrasoundScale.toDouble(&ok);
        if (ok && scale > 0 && std::isfinite(scale)) {
            const QString millimetres = QString::number(scale * 0.000001, 'f', 6);
            m_PixelSpacingValue = millimetres + QLatin1Char('\\') + millimetres;
        }
    }

    // The name goes into the second of five components, the given name: "Rex" becomes "^Rex^^^".
    // Its own carets are replaced first, so that only the ones added here separate components.
    // studyKey() worked on the record's unchanged name.
    m_PatientName = QStringLiteral("^%1^^^").arg(asNameComponent(m_PatientName));
    m_AcquisitionDateTimeValue = m_StudyDate + m_StudyTime;
    // Rows count the height and columns the width: a picture 640 wide and 480 high has 480 rows
    // and 640 columns.
    m_RowsValue = QString::number(height);
    m_ColumnsValue = QString::number(width);
    m_SpecificCharacterSet = SPECIFICCHARACTERSET;
    m_AccessionNumber.clear();
    m_ReferringPhysicianName.clear();
    m_Manufacturer = QStringLiteral("Quendal");
    m_SeriesNumberValue = QStringLiteral("1");
    m_PatientOrientation.clear();
    // The pixel layout up to the pixel representation must agree in itself: three interleaved
    // samples of 8 bits, all 8 stored, so the highest bit is 7, and unsigned.
    m_SamplesPerPixel = QStringLiteral("3");
    m_PlanarConfiguration = QStringLiteral("0");
    m_BitsAllocated = QStringLiteral("8");
    m_BitsStored = QStringLiteral("8");
    m_HighBit = QStringLiteral("7");
    m_PixelRepresentation = QStringLiteral("0");
    // Images and clips both hold lossy streams, JPEG or MPEG-2, so the mark is the same for
    // either.
    m_LossyImageCompression = QStringLiteral("01");
    return true;
}
