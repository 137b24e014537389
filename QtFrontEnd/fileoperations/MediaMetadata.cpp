#include "MediaMetadata.h"

#include "FileReplace.h"

#include "CpfLog.h"
#include "Ilc_MetaData.h"
#include "Mp4Module.h"
#include "Mp4ModuleLoader.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jerror.h> // after jpeglib.h, which it needs
#include <jpeglib.h>

namespace {

const char kSource[] = "MediaMetadata";
constexpr unsigned kCapacity = Ilc_MetaData::DefaultCapacity;
constexpr unsigned kTagSize = Ilc_MetaData::BlockTagSize;
// The AVI writer's buffer: a block larger than this is refused.
constexpr unsigned kAviBufferSize = 65536;
// A decodable 1 x 1 baseline JFIF picture: cover-art item 0 of a clip that has
// no preview, so that the metadata can stand at index 1.
const char kPlaceholderBase64[] =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYU"
    "GBIUFRT/wAALCAABAAEBAREA/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEG"
    "E1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJ"
    "ipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/9oACAEBAAA/APz/AK//2Q==";

// ---- the record ----

// What a stored block gave the record.
enum class Stored { None, Loaded, TooLarge };

// Loads the record text that follows a block's tag. A block holds the text
// and its NUL, and an AVI chunk a few padding zeros behind them: what counts
// is the text up to its NUL. A text that does not fit the record is refused
// rather than cut, so that a rewrite never drops stored keys unnoticed.
Stored loadStored(Ilc_MetaData &record, const unsigned char *data, size_t length)
{
    if (length == 0)
        return Stored::None;
    const void *nul = std::memchr(data, '\0', length);
    // Without a NUL, the last byte stands for it (the record forces it).
    const size_t bytes = nul ? size_t(static_cast<const unsigned char *>(nul) - data) + 1 : length;
    if (bytes > record.getCapacity())
        return Stored::TooLarge;
    return record.load(data, unsigned(bytes)) == CPF_OK ? Stored::Loaded : Stored::TooLarge;
}

bool isBlock(const char *data, size_t length)
{
    return length >= kTagSize && std::memcmp(data, Ilc_MetaData::BlockTag, kTagSize) == 0;
}

struct PatientKey {
    const char *key;
    QString PatientQuery::Result::*field;
};

// The order in which the keys end a rewritten record.
const PatientKey kPatientKeys[] = {
    {"PATIENT_KEY", &PatientQuery::Result::idKey},
    {"PATIENT_NAME", &PatientQuery::Result::name},
    {"PATIENT_OWNER", &PatientQuery::Result::owner},
    {"PATIENT_ID", &PatientQuery::Result::id},
    {"PATIENT_SPECIES", &PatientQuery::Result::species},
    {"PATIENT_BIRTHDATE", &PatientQuery::Result::birthdate},
    {"PATIENT_AGE", &PatientQuery::Result::age},
    {"PATIENT_RFID_TAG", &PatientQuery::Result::rfidTag},
    {"PATIENT_GENDER", &PatientQuery::Result::gender},
    {"PATIENT_NEUTERED", &PatientQuery::Result::neutered},
    {"PATIENT_WEIGHT", &PatientQuery::Result::weight},
};

// Writes the patient keys; false when one of them does not fit (its earlier
// entry is then still in the record, and the caller must not store it).
bool writePatientKeys(Ilc_MetaData &record, const PatientQuery::Result &patient)
{
    // A last entry without its backtick would swallow the first appended key.
    const size_t length = std::strlen(record.text());
    if (length > 0 && record.text()[length - 1] != '`') {
        QByteArray closed(record.text(), qsizetype(length));
        closed.append("`", 2); // the backtick and the NUL
        if (unsigned(closed.size()) > record.getCapacity()
            || record.load(reinterpret_cast<const unsigned char *>(closed.constData()), unsigned(closed.size()))
                != CPF_OK)
            return false;
    }
    bool ok = true;
    for (const PatientKey &key : kPatientKeys) {
        const QByteArray value = (patient.*key.field).toUtf8();
        ok = record.setStringForKey(key.key, value.constData()) == CPF_OK && ok;
    }
    return ok;
}

// The block of the rewritten record: the patient keys written into what was
// stored. Empty, with the reason logged, when they do not fit.
QByteArray newBlock(Ilc_MetaData &record, const PatientQuery::Result &patient, const QString &path)
{
    if (!writePatientKeys(record, patient)) {
        CPF_LOG(ERROR, kSource) << "Patient data does not fit the metadata record of " + path;
        return QByteArray();
    }
    return record.block();
}

void logTooLarge(const QString &path)
{
    CPF_LOG(ERROR, kSource) << "Stored metadata record larger than " << kCapacity << " bytes in " + path;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    explicit Fd(int value = -1) : fd(value) { }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    bool close()
    {
        const int old = fd;
        fd = -1;
        return old < 0 || ::close(old) == 0;
    }
    int fd;
};

// Opens a stored clip for its rewrite and reads its size; logs failText with
// the path when it cannot.
bool openClip(const QString &path, const char *failText, Fd &source, struct stat &info)
{
    source.fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (source.fd >= 0 && ::fstat(source.fd, &info) == 0)
        return true;
    CPF_LOG(ERROR, kSource) << failText + path;
    return false;
}

// Puts the finished copy in the original's place; with replaced, tells
// whether the original was replaced, flushed with its folder or not.
bool replaceByCopy(const QString &temporary, const QString &path, bool *replaced = nullptr)
{
    const FileReplace::Commit commit = FileReplace::commit(temporary, path);
    if (replaced)
        *replaced = commit != FileReplace::Commit::NotReplaced;
    if (commit == FileReplace::Commit::Done)
        return true;
    if (commit == FileReplace::Commit::NotDurable)
        CPF_LOG(ERROR, kSource) << "Replaced " + path + " by its rewritten copy, but its folder could not be flushed";
    else
        CPF_LOG(ERROR, kSource) << "Failed to replace " + path + " by its rewritten copy";
    return false;
}

// ---- JPEG ----

// The rewrite replaces the record's comment segment and copies every other
// byte as it stands: the scans, the tables, a progressive picture's scan
// script and its restart interval stay exactly what the encoder wrote. The
// JPEG library only checks, beforehand, that the whole stream decodes.

// Plain C data: a libjpeg error longjmps into the function that set the
// jump, and no object with a destructor may live in a frame the jump leaves.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf *jump;
};

struct JpegCheck {
    jpeg_decompress_struct source;
    JpegErrorManager sourceError;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    FILE *in;
    volatile bool sourceCreated;
};

// A stream cut short decodes with its missing blocks filled in, and the
// library only warns. Here it is an error: a damaged file is reported and
// left alone, not rewritten as if it were whole.
void onJpegMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        MediaMetadata::handleJpegErrorExit(info);
}

// A progressive stream may hold any number of scans; more than a few hundred
// is no real encoder's output.
void limitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > 500)
        ERREXIT(info, JERR_NOT_COMPILED);
}

void destroyCheck(JpegCheck &c)
{
    if (c.sourceCreated)
        jpeg_destroy_decompress(&c.source);
    c.sourceCreated = false;
}

// Reads the whole stream to its DCT coefficients (nothing is decoded to
// pixels); false when the library finds it damaged.
bool decodesWhole(JpegCheck &c)
{
    if (setjmp(c.jump)) {
        destroyCheck(c);
        return false;
    }
    c.source.err = jpeg_std_error(&c.sourceError.manager);
    c.sourceError.manager.error_exit = MediaMetadata::handleJpegErrorExit;
    c.sourceError.manager.emit_message = onJpegMessage;
    c.sourceError.jump = &c.jump;
    jpeg_create_decompress(&c.source);
    c.sourceCreated = true;
    // A damaged header may declare a picture far larger than any stored one;
    // beyond this the library refuses rather than allocates.
    c.source.mem->max_memory_to_use = 256L * 1024 * 1024;
    c.progress.progress_monitor = limitScans;
    c.source.progress = &c.progress;
    jpeg_stdio_src(&c.source, c.in);
    if (jpeg_read_header(&c.source, TRUE) != JPEG_HEADER_OK || !jpeg_read_coefficients(&c.source)) {
        destroyCheck(c);
        return false;
    }
    jpeg_finish_decompress(&c.source);
    destroyCheck(c);
    return true;
}

// One marker segment in front of the first scan: where its 0xFF stands and
// its whole length (marker, length field and data).
struct JpegSegment {
    qint64 at;
    qint64 size;
    int marker;
};

// A JPEG file's bytes from its start of image to its first scan, taken apart.
struct JpegHeader {
    QByteArray bytes;
    std::vector<JpegSegment> segments;

    const char *data(const JpegSegment &s) const { return bytes.constData() + s.at + 4; }
    size_t dataLength(const JpegSegment &s) const { return size_t(s.size - 4); }
    bool isRecord(const JpegSegment &s) const
    {
        return s.marker == JPEG_COM && dataLength(s) > 7 && isBlock(data(s), dataLength(s));
    }
};

// Reads the header: the start of image, then segments, each a 0xFF, its
// code and a length that stays inside the file, up to the first scan. False
// for anything else (fill or stray bytes between segments, a marker without
// a length, a segment running past the end, no scan): the header is damaged,
// and the rewrite could not promise the file's readers the same segments.
bool readJpegHeader(int fd, qint64 fileSize, JpegHeader &header)
{
    QByteArray &bytes = header.bytes;
    // Makes bytes hold the file's first end bytes.
    auto have = [&](qint64 end) {
        if (end > fileSize)
            return false;
        qint64 done = bytes.size();
        if (end <= done)
            return true;
        bytes.resize(end);
        while (done < end) {
            const ssize_t n = ::pread(fd, bytes.data() + done, size_t(end - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                bytes.resize(done);
                return false;
            }
            done += n;
        }
        return true;
    };
    auto byte = [&bytes](qint64 at) { return int(uchar(bytes.at(at))); };
    if (!have(2) || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    for (qint64 at = 2;;) {
        if (!have(at + 2) || byte(at) != 0xFF)
            return false;
        const int marker = byte(at + 1);
        if (marker == 0xDA) { // the first scan: the header ends in front of it
            bytes.truncate(at);
            return true;
        }
        // Fill bytes, and the markers that stand alone (TEM, RSTn, SOI, EOI).
        if (marker == 0x00 || marker == 0x01 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD9))
            return false;
        if (!have(at + 4))
            return false;
        const qint64 length = (byte(at + 2) << 8) | byte(at + 3);
        if (length < 2 || !have(at + 2 + length))
            return false;
        header.segments.push_back({at, 2 + length, marker});
        at += 2 + length;
    }
}

// The record of the first record comment; TooLarge when any of them holds a
// record that does not fit (all of them are dropped by the rewrite).
Stored loadJpegRecord(const JpegHeader &header, Ilc_MetaData &record)
{
    Stored result = Stored::None;
    for (const JpegSegment &s : header.segments) {
        if (!header.isRecord(s))
            continue;
        Ilc_MetaData candidate(kCapacity);
        const Stored stored = loadStored(candidate, reinterpret_cast<const unsigned char *>(header.data(s)) + kTagSize,
            header.dataLength(s) - kTagSize);
        if (stored == Stored::TooLarge)
            return Stored::TooLarge;
        if (result == Stored::None && stored == Stored::Loaded) {
            record.clone(&candidate);
            result = Stored::Loaded;
        }
    }
    return result;
}

bool isAppOrComment(int marker)
{
    return (marker >= JPEG_APP0 && marker <= JPEG_APP0 + 15) || marker == JPEG_COM;
}

// The header with the new block as its one record comment: every record
// comment is dropped, and the new one stands behind the last application or
// comment segment of those that open the header (right behind the start of
// image when there is none), where the unit's encoder writes it. Every other
// segment stays as it was, in its place. Empty when the block does not fit a
// segment.
QByteArray rewrittenHeader(const JpegHeader &header, const QByteArray &block)
{
    if (block.size() > 0xFFFF - 2)
        return QByteArray();
    qint64 insertAt = 2;
    for (const JpegSegment &s : header.segments) {
        if (!isAppOrComment(s.marker))
            break;
        if (!header.isRecord(s))
            insertAt = s.at + s.size;
    }
    const int length = int(block.size()) + 2;
    const QByteArray comment = QByteArray("\xFF\xFE", 2) + char(length >> 8) + char(length & 0xFF) + block;
    QByteArray out = header.bytes.left(2);
    if (insertAt == 2)
        out += comment;
    for (const JpegSegment &s : header.segments) {
        if (header.isRecord(s))
            continue;
        out += header.bytes.mid(s.at, s.size);
        if (s.at + s.size == insertAt)
            out += comment;
    }
    return out;
}

// ---- AVI ----

// The chunk area behind an AVI clip's RIFF chunk.
struct AviArea {
    qint64 riffEnd = 0;
    // The chunks that are no metadata block, as offset and length (header
    // included), in file order.
    std::vector<std::pair<qint64, qint64>> kept;
    // A metadata block was loaded; one held a record too large for it.
    bool loaded = false;
    bool tooLarge = false;
};

bool preadAll(int fd, char *data, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t n = ::pread(fd, data, size_t(length), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
        offset += n;
    }
    return true;
}

// Walks the chunks from riffEnd to the end of the file. A chunk whose size is
// negative or runs past the end stops the walk (it and anything behind it
// are no whole chunk). The record is the last metadata block that loads.
void walkAviArea(int fd, qint64 fileSize, AviArea &area, Ilc_MetaData &record)
{
    const unsigned capacity = record.getCapacity();
    qint64 at = area.riffEnd;
    char header[8];
    while (at + 8 <= fileSize && preadAll(fd, header, 8, at)) {
        const qint32 size = qFromLittleEndian<qint32>(header + 4);
        if (size < 0 || at + 8 + size > fileSize)
            break;
        char tag[kTagSize];
        const bool metadata = qstrnicmp(header, "JUNK", 4) == 0 && size > 7 && preadAll(fd, tag, kTagSize, at + 8)
            && isBlock(tag, kTagSize);
        if (!metadata) {
            area.kept.emplace_back(at, 8 + qint64(size));
        } else if (size > qint32(kTagSize)) {
            // Enough to find the text's NUL: a longer text does not fit.
            const qint64 length = qMin<qint64>(size - kTagSize, qint64(capacity) + 1);
            QByteArray bytes(length, Qt::Uninitialized);
            Ilc_MetaData candidate(capacity);
            const Stored stored = preadAll(fd, bytes.data(), length, at + 8 + kTagSize)
                ? loadStored(candidate, reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(length))
                : Stored::TooLarge;
            if (stored == Stored::Loaded) {
                record.clone(&candidate);
                area.loaded = true;
            } else if (stored == Stored::TooLarge) {
                area.tooLarge = true;
            }
        }
        at += 8 + qint64(size);
    }
}

// Reads the RIFF header: false (logged with headerMessage) unless the file
// is a RIFF file whose RIFF chunk lies wholly inside it.
bool readRiffEnd(int fd, qint64 fileSize, qint64 &riffEnd, const QString &path, const char *headerMessage)
{
    char header[8];
    if (!preadAll(fd, header, 8, 0) || std::memcmp(header, "RIFF", 4) != 0) {
        CPF_LOG(ERROR, kSource) << headerMessage + path;
        return false;
    }
    const qint32 size = qFromLittleEndian<qint32>(header + 4);
    // Extending a clip to a size its header claims would only add zeros to
    // what is already damaged; such a clip is left alone.
    if (size < 0 || 8 + qint64(size) > fileSize) {
        CPF_LOG(ERROR, kSource) << "AVI RIFF size beyond the end of the file " + path;
        return false;
    }
    riffEnd = 8 + qint64(size);
    return true;
}

// The metadata chunk: "JUNK", N = L + 8 rounded up to a multiple of 4, the
// block and zero padding.
QByteArray aviChunk(const Ilc_MetaData &record, const QString &path)
{
    const unsigned length = record.getSize();
    if (length + kTagSize > kAviBufferSize) {
        CPF_LOG(ERROR, kSource) << "AVI metadata payload exceeds buffer capacity " + path + " payloadSize="
                                << (length + kTagSize) << " bufferSize=" << kAviBufferSize;
        return QByteArray();
    }
    QByteArray payload(kAviBufferSize, '\0');
    std::memcpy(payload.data(), Ilc_MetaData::BlockTag, kTagSize);
    if (record.save(reinterpret_cast<unsigned char *>(payload.data()) + kTagSize, length) != CPF_OK) {
        CPF_LOG(ERROR, kSource) << "Failed to serialize AVI metadata payload " + path;
        return QByteArray();
    }
    const quint32 n = (length + 11) & ~3u;
    char size[4];
    qToLittleEndian<quint32>(n, size);
    return QByteArray("JUNK", 4) + QByteArray(size, 4) + payload.left(n);
}

// ---- MP4 ----

bool isMp4Block(const VeltrinMp4::CoverArt &item)
{
    return item.data.size() > 7 && isBlock(item.data.constData(), size_t(item.data.size()));
}

VeltrinMp4::CoverArt undefinedArtwork(const QByteArray &bytes)
{
    return VeltrinMp4::CoverArt{VeltrinMp4::UnknownFormat, bytes};
}

// Changes the cover-art items so that item 0 is a picture and item 1 the
// block (the list is changed in memory; nothing here can fail).
void placeMp4Block(VeltrinMp4::CoverArtList &items, const QByteArray &block, const QByteArray &placeholder)
{
    const qsizetype count = items.size();
    if (count == 0) {
        items.append(undefinedArtwork(placeholder));
        items.append(undefinedArtwork(block));
        return;
    }
    // An item 0 that is itself a metadata block would be found first by every
    // reader: it becomes the placeholder, however many items there are.
    if (isMp4Block(items.front()))
        items.front() = undefinedArtwork(placeholder);
    if (count == 1) {
        items.append(undefinedArtwork(block));
        return;
    }
    items[1] = undefinedArtwork(block);
    items.resize(2);
}

} // namespace

MediaMetadata::MediaMetadata(const QStringList &paths) : m_paths(paths)
{
}

MediaMetadata::~MediaMetadata() = default;

bool MediaMetadata::updateMetadata(const PatientQuery::Result &patient, bool *carried)
{
    CPF_LOG(DEBUG, kSource) << "[MediaMetadata input] PATIENT_KEY=" + patient.idKey + " PATIENT_NAME=" + patient.name
            + " PATIENT_OWNER=" + patient.owner + " PATIENT_ID=" + patient.id + " PATIENT_SPECIES=" + patient.species
            + " PATIENT_BIRTHDATE=" + patient.birthdate + " PATIENT_AGE=" + patient.age
            + " PATIENT_RFID_TAG=" + patient.rfidTag + " PATIENT_GENDER=" + patient.gender
            + " PATIENT_NEUTERED=" + patient.neutered + " PATIENT_WEIGHT=" + patient.weight;
    bool ok = true;
    bool allReplaced = true;
    for (const QString &path : std::as_const(m_paths)) {
        if (path.isEmpty())
            continue;
        const CopyWriter write = copyWriter(path);
        if (!write)
            continue;
        bool replaced = false;
        if (write(path, patient) && replaceByCopy(FileReplace::temporaryPath(path), path, &replaced)) {
            CPF_LOG(INFO, kSource) << "Updated metadata for " + path;
        } else {
            CPF_LOG(WARN, kSource) << "Failed to update metadata for " + path;
            ok = false;
        }
        allReplaced = allReplaced && replaced;
    }
    if (carried)
        *carried = allReplaced;
    return ok;
}

MediaMetadata::CopyWriter MediaMetadata::copyWriter(const QString &path)
{
    struct Road {
        const char *extension;
        CopyWriter write;
    };
    static const Road roads[] = {
        {".jpg", writeImageCopy},
        {".jpeg", writeImageCopy},
        {".avi", writeAviCopy},
        {".mp4", writeMp4Copy},
        {".mpg", writeMp4Copy},
        {".mpeg", writeMp4Copy},
    };
    const QString lower = path.toLower();
    for (const Road &road : roads) {
        if (lower.endsWith(QLatin1String(road.extension)))
            return road.write;
    }
    return nullptr;
}

bool MediaMetadata::writeRewrittenCopy(const QString &path, const PatientQuery::Result &patient, bool *handled)
{
    const CopyWriter write = copyWriter(path);
    if (handled)
        *handled = write != nullptr;
    if (!write)
        return true;
    if (write(path, patient))
        return true;
    CPF_LOG(WARN, kSource) << "Failed to update metadata for " + path;
    return false;
}

bool MediaMetadata::updateImageMetadata(const QString &path, const PatientQuery::Result &patient)
{
    return writeImageCopy(path, patient) && replaceByCopy(FileReplace::temporaryPath(path), path);
}

bool MediaMetadata::updateAviMetadata(const QString &path, const PatientQuery::Result &patient)
{
    return writeAviCopy(path, patient) && replaceByCopy(FileReplace::temporaryPath(path), path);
}

bool MediaMetadata::updateMp4Metadata(const QString &path, const PatientQuery::Result &patient)
{
    return writeMp4Copy(path, patient) && replaceByCopy(FileReplace::temporaryPath(path), path);
}

bool MediaMetadata::writeImageCopy(const QString &path, const PatientQuery::Result &patient)
{
    Fd source(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {
    };
    if (source.fd < 0 || ::fstat(source.fd, &info) != 0)
        return false;
    {
        // The library reads the file from its start, through a stream of its
        // own over the same open file; the header is read by position after.
        JpegCheck c;
        std::memset(&c, 0, sizeof c);
        const int fd = ::fcntl(source.fd, F_DUPFD_CLOEXEC, 0);
        c.in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
        if (!c.in && fd >= 0)
            ::close(fd);
        const bool whole = c.in && decodesWhole(c);
        if (c.in)
            std::fclose(c.in);
        if (!whole)
            return false;
    }
    JpegHeader header;
    if (!readJpegHeader(source.fd, info.st_size, header)) {
        CPF_LOG(ERROR, kSource) << "Damaged JPEG header in " + path;
        return false;
    }

    Ilc_MetaData record(kCapacity);
    const Stored stored = loadJpegRecord(header, record);
    if (stored == Stored::TooLarge) {
        logTooLarge(path);
        return false;
    }
    const QByteArray block = newBlock(record, patient, path);
    if (block.isEmpty())
        return false;
    const QByteArray rewritten = rewrittenHeader(header, block);
    if (rewritten.isEmpty())
        return false;

    const QString temporary = FileReplace::temporaryPath(path);
    Fd target(FileReplace::createTemporary(path, source.fd));
    if (target.fd < 0)
        return false;
    const qint64 scanAt = header.bytes.size();
    if (!FileReplace::writeAll(target.fd, rewritten.constData(), rewritten.size())
        || !FileReplace::copyRange(source.fd, scanAt, qint64(info.st_size) - scanAt, target.fd) || !target.close()) {
        FileReplace::discard(temporary);
        return false;
    }
    return true;
}

bool MediaMetadata::writeAviCopy(const QString &path, const PatientQuery::Result &patient)
{
    Fd source;
    struct stat info {
    };
    if (!openClip(path, "Failed to open AVI for metadata update ", source, info))
        return false;
    AviArea area;
    if (!readRiffEnd(source.fd, info.st_size, area.riffEnd, path, "Failed to read AVI header "))
        return false;
    Ilc_MetaData record(kCapacity);
    walkAviArea(source.fd, info.st_size, area, record);
    // Every metadata chunk is dropped by the rewrite: one whose record cannot
    // be carried over must not be lost silently.
    if (area.tooLarge) {
        logTooLarge(path);
        return false;
    }
    if (!writePatientKeys(record, patient)) {
        CPF_LOG(ERROR, kSource) << "Patient data does not fit the metadata record of " + path;
        return false;
    }
    const QByteArray chunk = aviChunk(record, path);
    if (chunk.isEmpty())
        return false;

    // The clip is never cut in place: its RIFF chunk and every kept chunk go
    // to a copy, the new metadata chunk behind them, and the copy replaces it.
    const QString temporary = FileReplace::temporaryPath(path);
    Fd target(FileReplace::createTemporary(path, source.fd));
    if (target.fd < 0) {
        CPF_LOG(ERROR, kSource) << "Failed to create the rewritten copy of " + path;
        return false;
    }
    bool ok = FileReplace::copyRange(source.fd, 0, area.riffEnd, target.fd);
    if (!ok)
        CPF_LOG(ERROR, kSource) << "Failed to copy AVI data " + path;
    for (const auto &[offset, length] : area.kept) {
        if (!ok)
            break;
        ok = FileReplace::copyRange(source.fd, offset, length, target.fd);
        if (!ok)
            CPF_LOG(ERROR, kSource) << "Failed to restore preserved AVI chunks " + path;
    }
    if (ok) {
        ok = FileReplace::writeAll(target.fd, chunk.constData(), chunk.size());
        if (!ok)
            CPF_LOG(ERROR, kSource) << "Failed to write AVI metadata chunk payload " + path;
    }
    ok = target.close() && ok;
    if (!ok) {
        FileReplace::discard(temporary);
        return false;
    }
    return true;
}

bool MediaMetadata::writeMp4Copy(const QString &path, const PatientQuery::Result &patient)
{
    // Without the MP4 module (TagLib) no clip is touched; the loader logs why.
    VeltrinMp4::Module *const mp4 = Mp4ModuleLoader::module(nullptr);
    if (!mp4)
        return false;
    Fd source;
    struct stat info {
    };
    if (!openClip(path, "Failed to open MP4 for metadata update ", source, info))
        return false;
    // The tags are stored into a copy: TagLib writes in place, and a clip cut
    // while it moves the movie data would be lost.
    const QString temporary = FileReplace::temporaryPath(path);
    {
        Fd target(FileReplace::createTemporary(path, source.fd));
        const bool copied = target.fd >= 0 && FileReplace::copyRange(source.fd, 0, info.st_size, target.fd);
        if (!target.close() || !copied) {
            CPF_LOG(ERROR, kSource) << "Failed to copy MP4 for metadata update " + path;
            FileReplace::discard(temporary);
            return false;
        }
    }
    source.close();

    // The record is found and rewritten here; the module opens the copy,
    // hands over its items, checks it for damage, saves the edited items and
    // reads them back.
    const auto edit = [&path, &patient](VeltrinMp4::CoverArtList &items) {
        Ilc_MetaData record(kCapacity);
        Stored found = Stored::None;
        for (const VeltrinMp4::CoverArt &item : std::as_const(items)) {
            if (!isMp4Block(item))
                continue;
            Ilc_MetaData candidate(kCapacity);
            const Stored one =
                loadStored(candidate, reinterpret_cast<const unsigned char *>(item.data.constData()) + kTagSize,
                    size_t(item.data.size()) - kTagSize);
            if (one == Stored::TooLarge) {
                found = Stored::TooLarge;
                break;
            }
            if (one == Stored::Loaded && found == Stored::None) {
                record.clone(&candidate);
                found = Stored::Loaded;
            }
        }
        QByteArray block;
        if (found == Stored::TooLarge)
            logTooLarge(path);
        else
            block = newBlock(record, patient, path);
        if (block.isEmpty())
            return false; // logged
        const QByteArray placeholder = QByteArray::fromBase64(QByteArray(kPlaceholderBase64));
        if (placeholder.isEmpty()) {
            CPF_LOG(ERROR, kSource) << "Failed to build placeholder artwork for MP4 " + path;
            return false;
        }
        placeMp4Block(items, block, placeholder);
        return true;
    };
    QString damage;
    const VeltrinMp4::Rewrite outcome = mp4->rewriteArtwork(temporary, edit, &damage);
    switch (outcome) {
    case VeltrinMp4::Rewrite::Stored: return true;
    case VeltrinMp4::Rewrite::OpenFailed:
        CPF_LOG(ERROR, kSource) << "Failed to open MP4 for metadata update " + path;
        break;
    case VeltrinMp4::Rewrite::NoTags:
        CPF_LOG(ERROR, kSource) << "Failed to fetch MP4 tags for metadata update " + path;
        break;
    case VeltrinMp4::Rewrite::Declined: break; // logged by the edit
    case VeltrinMp4::Rewrite::Damaged: CPF_LOG(ERROR, kSource) << damage + path; break;
    case VeltrinMp4::Rewrite::StoreFailed:
        CPF_LOG(ERROR, kSource) << "Failed to store MP4 tags for metadata update " + path;
        break;
    case VeltrinMp4::Rewrite::NotReadBack:
        CPF_LOG(ERROR, kSource) << "Failed to read back MP4 tags after metadata update " + path;
        break;
    }
    FileReplace::discard(temporary);
    return false;
}

void MediaMetadata::applyPatientAttributes(Ilc_MetaData &record, const PatientQuery::Result &patient)
{
    writePatientKeys(record, patient);
}

bool MediaMetadata::loadAviMetadata(const QString &path, Ilc_MetaData &record)
{
    record.clear();
    Fd clip(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {
    };
    if (clip.fd < 0 || ::fstat(clip.fd, &info) != 0) {
        CPF_LOG(ERROR, kSource) << "Failed to open AVI for metadata load " + path;
        return false;
    }
    AviArea area;
    if (!readRiffEnd(clip.fd, info.st_size, area.riffEnd, path, "Failed to read AVI header for metadata load "))
        return false;
    Ilc_MetaData loaded(record.getCapacity());
    walkAviArea(clip.fd, info.st_size, area, loaded);
    if (!area.loaded)
        return false;
    record.clone(&loaded);
    return true;
}

bool MediaMetadata::appendAviMetadata(const QString &path, Ilc_MetaData &record)
{
    Fd clip(::open(native(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (clip.fd < 0) {
        CPF_LOG(ERROR, kSource) << "Failed to open AVI for metadata append " + path;
        return false;
    }
    const QByteArray chunk = aviChunk(record, path);
    if (chunk.isEmpty())
        return false;
    if (!FileReplace::writeAll(clip.fd, chunk.constData(), chunk.size()) || !clip.close()) {
        CPF_LOG(ERROR, kSource) << "Failed to write AVI metadata chunk payload " + path;
        return false;
    }
    return true;
}

void MediaMetadata::handleJpegErrorExit(jpeg_common_struct *info)
{
    (*info->err->output_message)(info);
    std::longjmp(*reinterpret_cast<JpegErrorManager *>(info->err)->jump, 1);
}
