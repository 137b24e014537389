// Writes arbitrary bytes as a stored ".jpg", ".avi" and ".mp4" file and
// rewrites the patient data inside each. A stored file may be damaged any way
// a card or a cut power can damage it: the rewrite either fails and leaves
// the file byte for byte as it was, or succeeds with a file whose record
// loads and ends with the eleven patient keys. Never a crash; a clip keeps
// its movie data and grows by no more than its new tags.

#include "Cfg_Settings.h"
#include "FileReplace.h"
#include "Ilc_MetaData.h"
#include "MediaMetadata.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

#include <cstdio>
#include <cstdlib>

// The record reads setting ids through the catalogue; the rewrite uses keys
// only, so the catalogue stays out of this target.
const char *Cfg_Settings::settingName(int)
{
    return nullptr;
}

namespace {

constexpr qsizetype kMaxMp4Growth = 16 * 1024;

const char *const kKeys[] = {"PATIENT_KEY", "PATIENT_NAME", "PATIENT_OWNER", "PATIENT_ID", "PATIENT_SPECIES",
    "PATIENT_BIRTHDATE", "PATIENT_AGE", "PATIENT_RFID_TAG", "PATIENT_GENDER", "PATIENT_NEUTERED", "PATIENT_WEIGHT"};

PatientQuery::Result patient()
{
    PatientQuery::Result p;
    p.idKey = QStringLiteral("5");
    p.name = QStringLiteral("Rex`s");
    p.owner = QStringLiteral("Owner");
    p.id = QStringLiteral("ID");
    p.species = QStringLiteral("Canine");
    p.birthdate = QStringLiteral("2020-01-01");
    p.age = QStringLiteral("6.9");
    p.rfidTag = QStringLiteral("123");
    p.gender = QStringLiteral("M");
    p.neutered = QStringLiteral("N");
    p.weight = QStringLiteral("20");
    return p;
}

[[noreturn]] void fail(const char *what, const char *kind)
{
    std::fprintf(stderr, "%s: %s\n", kind, what);
    std::abort();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The block the readers of the unit find: the JPEG's one metadata comment,
// the AVI's last chunk, the MP4's item 1.
QByteArray jpegBlock(const QByteArray &bytes)
{
    QByteArray found;
    int count = 0;
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && uchar(bytes.at(at)) == 0xFF) {
        const int marker = uchar(bytes.at(at + 1));
        if (marker == 0xDA || marker == 0xD9)
            break;
        const int length = (uchar(bytes.at(at + 2)) << 8) | uchar(bytes.at(at + 3));
        if (length < 2)
            break;
        const QByteArray data = bytes.mid(at + 4, length - 2);
        if (marker == 0xFE && data.size() > 7 && data.startsWith("Metadat1")) {
            found = data;
            ++count;
        }
        at += 2 + length;
    }
    return count == 1 ? found : QByteArray();
}

QByteArray aviBlock(const QByteArray &bytes)
{
    if (bytes.size() < 8)
        return QByteArray();
    qint64 at = 8 + qint64(qFromLittleEndian<qint32>(bytes.constData() + 4));
    QByteArray last;
    while (at >= 8 && at + 8 <= bytes.size()) {
        const qint32 size = qFromLittleEndian<qint32>(bytes.constData() + at + 4);
        if (size < 0 || at + 8 + size > bytes.size())
            return QByteArray();
        last = bytes.mid(at, 8 + size);
        at += 8 + qint64(size);
    }
    if (at != bytes.size() || !last.startsWith("JUNK"))
        return QByteArray();
    return last.mid(8);
}

QByteArray mp4Block(const QString &path)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid() || !file.tag() || !file.tag()->contains("covr"))
        return QByteArray();
    const TagLib::MP4::CoverArtList items = file.tag()->item("covr").toCoverArtList();
    if (items.size() != 2)
        return QByteArray();
    const TagLib::ByteVector data = items[1].data();
    return QByteArray(data.data(), qsizetype(data.size()));
}

// The payload of a clip's top-level "mdat" atom when its top-level atoms
// tile the file exactly; null otherwise.
QByteArray movieData(const QByteArray &bytes)
{
    qint64 at = 0;
    QByteArray movie;
    while (bytes.size() - at >= 8) {
        quint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
        qint64 header = 8;
        if (size == 1 && bytes.size() - at >= 16) {
            size = qFromBigEndian<quint64>(bytes.constData() + at + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(bytes.size() - at);
        }
        if (size < quint64(header) || size > quint64(bytes.size() - at))
            return QByteArray();
        if (bytes.mid(at + 4, 4) == "mdat")
            movie = bytes.mid(at + header, qsizetype(size) - header);
        at += qint64(size);
    }
    return at == bytes.size() && !movie.isNull() ? movie : QByteArray();
}

void requireRecord(const QByteArray &block, const char *kind)
{
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    if (record.loadBlock(reinterpret_cast<const unsigned char *>(block.constData()), size_t(block.size())) != CPF_OK)
        fail("rewritten file holds no record that loads", kind);
    QList<QByteArray> entries = QByteArray(record.text()).split('`');
    if (entries.isEmpty() || !entries.last().isEmpty())
        fail("record does not end with a whole entry", kind);
    entries.removeLast();
    if (entries.size() < 11)
        fail("record lacks patient keys", kind);
    entries = entries.mid(entries.size() - 11);
    for (int i = 0; i < 11; ++i)
        if (!entries.at(i).startsWith(QByteArray(kKeys[i]) + '='))
            fail("record does not end with the patient keys in order", kind);
    if (entries.at(1) != "PATIENT_NAME=Rex's")
        fail("patient name not written", kind);
}

} // namespace

// Each input allocates and frees some megabytes (three files, their copies,
// the JPEG library's buffers): with the sanitizer's default quarantine of
// 256 MB every allocation lands on fresh pages, and faulting them in was
// most of the time of a run. A quarantine of 16 MB still holds what several
// inputs freed.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // One folder for the whole run, in memory where the system offers it,
    // removed when the run ends.
    static QTemporaryDir folderOfRun(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/fuzz_metadata_XXXXXX"));
    static QTemporaryDir *folder = [] {
        if (!folderOfRun.isValid())
            std::abort();
        return &folderOfRun;
    }();
    static const PatientQuery::Result who = patient();
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    for (const char *name : {"f.jpg", "f.avi", "f.mp4"}) {
        const QString path = folder->filePath(QString::fromLatin1(name));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
                std::abort();
        }
        const bool ok = MediaMetadata(QStringList{path}).updateMetadata(who);
        if (QFile::exists(FileReplace::temporaryPath(path)))
            fail("temporary copy left behind", name);
        if (!ok) {
            if (readAll(path) != input)
                fail("failed rewrite changed the file", name);
            continue;
        }
        const QByteArray after = readAll(path);
        // New tags take a few kilobytes (the record, the placeholder picture,
        // TagLib's padding); a clip that grew more had its damage rewritten
        // into it.
        if (name[2] == 'm' && after.size() > input.size() + kMaxMp4Growth)
            fail("clip grew beyond its new tags", name);
        // Only the tags change: the movie data stays as it was.
        if (name[2] == 'm' && !movieData(input).isNull() && movieData(after) != movieData(input))
            fail("movie data changed", name);
        const QByteArray block = name[2] == 'j' ? jpegBlock(after) : name[2] == 'a' ? aviBlock(after) : mp4Block(path);
        requireRecord(block, name);
    }
    return 0;
}
