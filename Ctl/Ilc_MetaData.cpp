/*
 * Keeps KEY=value entries as one NUL-terminated text in a heap buffer and edits that text in
 * place. The typed getters and setters convert to and from strings and go through getStringForKey
 * and setStringForKey, which locate entries with findEntry; the setting-id variants first turn the
 * id into a key name. Whole records come and go through load, save and clone, while the block and
 * extract functions wrap the same bytes with a tag or a count line. Nothing here locks, so threads
 * that share a record must take turns.
 */
#include "Ilc_MetaData.h"

#include "Cfg_Settings.h"
#include "DeviceRoot.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {
constexpr char EntryEnd = '`';
// A backtick inside a value would end its entry early.
constexpr char BacktickStandIn = '\'';
// Number conversions read at most this many characters of a value.
constexpr unsigned NumberBufferSize = 64;
// The count line of an extract is read into at most this many characters.
constexpr int CountLineChars = 31;
} // namespace

Ilc_MetaData::Ilc_MetaData(size_t capacity)
    // A record always has room for its NUL; the device never asks for more
    // than a few kilobytes.
    : m_capacity(capacity == 0    ? 1u
            : capacity > UINT_MAX ? UINT_MAX
                                  : static_cast<unsigned>(capacity))
{
    m_buffer.reset(new char[m_capacity]);
    // Zeroing makes the new record an empty text and sets up the NUL that the later scans rely on.
    std::memset(m_buffer.get(), 0, m_capacity);
}

Ilc_MetaData::~Ilc_MetaData() = default;

size_t Ilc_MetaData::textLength() const
{
    return ::strnlen(m_buffer.get(), m_capacity);
}

unsigned Ilc_MetaData::getSize() const
{
    return static_cast<unsigned>(textLength()) + 1;
}

Cpf_Status Ilc_MetaData::clear()
{
    std::memset(m_buffer.get(), 0, m_capacity);
    return CPF_OK;
}

Cpf_Status Ilc_MetaData::save(unsigned char *destination, unsigned int length) const
{
    if (!destination)
        return CPF_NUL_PTR;
    // length is the room at destination: it must hold the text and its NUL, yet may not exceed the
    // capacity although only size bytes are copied. For "A=1`" in a record of 4096, lengths 5 to
    // 4096 are accepted, 4 and 5000 are not.
    const unsigned size = getSize();
    if (length > m_capacity || length < size)
        return CPF_OUT_OF_RANGE;
    std::memcpy(destination, m_buffer.get(), size);
    return CPF_OK;
}

// A refused call leaves the present record as it was, unlike the FILE overload, which empties it.
Cpf_Status Ilc_MetaData::load(const unsigned char *source, unsigned int length)
{
    if (!source)
        return CPF_NUL_PTR;
    // Nothing to load: there is no last byte to turn into the NUL.
    if (length == 0 || length > m_capacity)
        return CPF_OUT_OF_RANGE;
    // length counts the NUL, because the last loaded byte is overwritten below. Loading the 4
    // bytes "A=1`" without a NUL leaves "A=1", which still reads back as 1 since the end of the
    // text also ends a value.
    std::memcpy(m_buffer.get(), source, length);
    std::memset(m_buffer.get() + length, 0, m_capacity - length);
    m_buffer[length - 1] = '\0';
    return CPF_OK;
}

// The file must already stand at the first byte of the text, and it stays open for the caller to
// close.
Cpf_Status Ilc_MetaData::load(FILE *file, unsigned int length)
{
    if (!file) {
        clear();
        return CPF_NUL_PTR;
    }
    if (length == 0 || length > m_capacity) {
        clear();
        return CPF_OUT_OF_RANGE;
    }
    const size_t got = std::fread(m_buffer.get(), 1, length, file);
    if (got != length) {
        // fread wrote straight into the buffer, so a short read has mixed new bytes with the old
        // text; clearing restores a valid record.
        clear();
        std::printf("%s %s - %s error loading metadata tag; expected %d bytes but got %d\n", "Ilc_MetaData.cpp", "load",
            "Ilc_Metadata", static_cast<int>(length), static_cast<int>(got));
        std::fflush(stdout);
        return CPF_OUT_OF_RANGE;
    }
    std::memset(m_buffer.get() + length, 0, m_capacity - length);
    m_buffer[length - 1] = '\0';
    return CPF_OK;
}

// Takes over the other record's capacity as well as its text, so later size checks use the new
// limit.
Cpf_Status Ilc_MetaData::clone(const Ilc_MetaData *other)
{
    if (!other)
        return CPF_INV_VAL;
    // memcpy must not be given overlapping ranges, and a record is already its own copy.
    if (other == this)
        return CPF_OK;
    if (other->m_capacity > m_capacity) {
        // Allocated before the old buffer is released, so a failed allocation leaves this record
        // unchanged.
        char *bigger = new (std::nothrow) char[other->m_capacity];
        if (!bigger)
            return CPF_INSUF_RES;
        m_buffer.reset(bigger);
    }
    // A smaller capacity keeps the larger buffer; only the capacity shrinks.
    m_capacity = other->m_capacity;
    std::memcpy(m_buffer.get(), other->m_buffer.get(), m_capacity);
    m_buffer[m_capacity - 1] = '\0';
    return CPF_OK;
}

// Compares the key only at the start of the text and right after each backtick, so a match inside
// a value or at the tail of a longer key does not count. In "AB=1`B=2`" the key "B" is found at
// offset 5, not 1. If a loaded text repeats a key, the first entry wins.
long Ilc_MetaData::findEntry(const char *key) const
{
    const size_t n = std::strlen(key);
    if (n == 0)
        return -1;
    const char *text = m_buffer.get();
    const char *p = text;
    for (;;) {
        // strncmp stops at the text's NUL, so p[n] is only read inside the text.
        if (std::strncmp(p, key, n) == 0 && p[n] == '=')
            return p - text;
        const char *next = std::strchr(p, EntryEnd);
        if (!next)
            return -1;
        p = next + 1;
    }
}

Cpf_Status Ilc_MetaData::getStringForKey(const char *key, char *output, unsigned int length) const
{
    if (!output || !key || length < 2)
        return CPF_OUT_OF_RANGE;
    // Emptied before the search, so a missing key gives an empty string along with CPF_INV_VAL.
    output[0] = '\0';
    const long entry = findEntry(key);
    if (entry < 0)
        return CPF_INV_VAL;
    // Skips the key and its "=". For "ISO=200`" at offset 0 the value starts at offset 4; with a
    // length of 3 the output becomes "20" and the status is still CPF_OK.
    const char *value = m_buffer.get() + entry + std::strlen(key) + 1;
    unsigned i = 0;
    // A value longer than the output is cut: callers size their buffers for
    // what they need (15 characters of a model id, for example).
    while (i < length - 1 && value[i] != '\0' && value[i] != EntryEnd) {
        output[i] = value[i];
        ++i;
    }
    output[i] = '\0';
    return CPF_OK;
}

// Text after the digits is ignored: "12mm" gives 12 and CPF_OK. "mm" stores 0 and returns
// CPF_OUT_OF_RANGE, while a missing key leaves output untouched.
Cpf_Status Ilc_MetaData::getIntegerForKey(const char *key, int *output) const
{
    if (!key || !output)
        return CPF_OUT_OF_RANGE;
    char text[NumberBufferSize];
    const Cpf_Status read = getStringForKey(key, text, sizeof text);
    if (read != CPF_OK)
        return read;
    // strtol sets errno on failure but does not reset it on success, so an older error would
    // otherwise be taken for one of this conversion.
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    const int error = errno;
    bool rangeError = error == ERANGE;
    // The device's long has 32 bits: a value beyond int is a range error there,
    // with the largest or smallest integer as the result.
    if (value > INT_MAX) {
        value = INT_MAX;
        rangeError = true;
    } else if (value < INT_MIN) {
        value = INT_MIN;
        rangeError = true;
    }
    *output = static_cast<int>(value);
    if (end == text)
        return CPF_OUT_OF_RANGE;
    // The value alone cannot show an overflow: "2147483647" is a valid result and passes, whereas
    // "3000000000" is clamped to the same number with rangeError set and is refused.
    if (rangeError && (value == INT_MAX || value == INT_MIN || value == 0))
        return CPF_OUT_OF_RANGE;
    if (error != 0 && error != ERANGE && value == 0)
        return CPF_OUT_OF_RANGE;
    return CPF_OK;
}

// strtod here and "%f" in setDoubleForKey both use the decimal separator of the C locale, so a
// value must be read under the same locale setting it was written with.
Cpf_Status Ilc_MetaData::getDoubleForKey(const char *key, double *output) const
{
    if (!key || !output)
        return CPF_OUT_OF_RANGE;
    char text[NumberBufferSize];
    const Cpf_Status read = getStringForKey(key, text, sizeof text);
    if (read != CPF_OK)
        return read;
    errno = 0;
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    const int error = errno;
    *output = value;
    if (end == text)
        return CPF_OUT_OF_RANGE;
    // Overflow to infinity ("1e999") and underflow to zero are refused; a tiny non-zero result is
    // kept even if strtod reports ERANGE for it.
    if (error == ERANGE && (std::isinf(value) || value == 0.0))
        return CPF_OUT_OF_RANGE;
    if (error != 0 && error != ERANGE && value == 0.0)
        return CPF_OUT_OF_RANGE;
    return CPF_OK;
}

Cpf_Status Ilc_MetaData::getBooleanForKey(const char *key, bool *output) const
{
    if (!output)
        return CPF_OUT_OF_RANGE;
    *output = false;
    if (!key)
        return CPF_OUT_OF_RANGE;
    char text[NumberBufferSize];
    const Cpf_Status read = getStringForKey(key, text, sizeof text);
    // Only the first four characters are compared, and case matters: "true" gives true, while
    // "TRUE" and "1" give false with CPF_OK.
    if (read == CPF_OK)
        *output = std::strncmp(text, "true", 4) == 0;
    return read;
}

// Replaces an entry by removing it and appending the new one, so a changed key moves to the end of
// the text. key and value must not point into this record's own text, because removeKey shifts it
// before they are copied.
Cpf_Status Ilc_MetaData::setStringForKey(const char *key, const char *value)
{
    if (!key || !value)
        return CPF_INSUF_RES;
    // A key with "=" could never be found again, and a backtick would start a
    // new entry inside it.
    if (key[0] == '\0' || std::strpbrk(key, "=`"))
        return CPF_INV_VAL;

    const size_t length = textLength();
    // Bytes the present entry gives back, closing backtick included; stays 0 for a new key.
    size_t oldEntry = 0;
    const long entry = findEntry(key);
    if (entry >= 0) {
        const char *end = std::strchr(m_buffer.get() + entry, EntryEnd);
        oldEntry = end ? static_cast<size_t>(end - (m_buffer.get() + entry)) + 1 : length - static_cast<size_t>(entry);
    }
    // The 3 in the check below covers "=", the closing backtick and the NUL. Setting A to "345" in
    // "A=1`B=2`" needs 8 - 4 + 1 + 3 + 3 = 11 bytes: the ten characters of "B=2`A=345`" and the
    // NUL.
    const size_t keyLength = std::strlen(key);
    const size_t valueLength = std::strlen(value);
    // Decide before touching the text: a value that does not fit leaves the
    // earlier entry of the key in place instead of losing it.
    if (length - oldEntry + keyLength + valueLength + 3 > m_capacity)
        return CPF_INSUF_RES;

    removeKey(key);
    char *p = m_buffer.get() + textLength();
    std::memcpy(p, key, keyLength);
    p += keyLength;
    *p++ = '=';
    // One character replaces one character, so the size check above still holds.
    for (size_t i = 0; i < valueLength; ++i)
        *p++ = value[i] == EntryEnd ? BacktickStandIn : value[i];
    *p++ = EntryEnd;
    *p = '\0';
    return CPF_OK;
}

Cpf_Status Ilc_MetaData::setDoubleForKey(const char *key, double value)
{
    char text[NumberBufferSize];
    // "%f" keeps six decimals, so 0.1234567 is stored as "0.123457". snprintf returns the length
    // it needed, which exposes a cut: 2e60 needs 68 characters and is refused.
    const int n = std::snprintf(text, sizeof text, "%f", value);
    if (n < 0 || n >= static_cast<int>(sizeof text))
        return CPF_INSUF_RES;
    return setStringForKey(key, text);
}

Cpf_Status Ilc_MetaData::setIntegerForKey(const char *key, int value)
{
    char text[NumberBufferSize];
    std::snprintf(text, sizeof text, "%d", value);
    return setStringForKey(key, text);
}

Cpf_Status Ilc_MetaData::setBooleanForKey(const char *key, bool value)
{
    return setStringForKey(key, value ? "true" : "false");
}

// Removing a key that is not there counts as success.
Cpf_Status Ilc_MetaData::removeKey(const char *key)
{
    if (!key || key[0] == '\0')
        return CPF_NUL_PTR;
    const long entry = findEntry(key);
    if (entry < 0)
        return CPF_OK;
    // Removing B from "A=1`B=2`C=3`": length is 12, entry 4 and rest 4, so "C=3`" moves to offset
    // 4 and the 4 bytes from offset 8 are zeroed. The ranges can overlap, hence memmove.
    const size_t length = textLength();
    char *start = m_buffer.get() + entry;
    const char *end = std::strchr(start, EntryEnd);
    // An entry without its closing backtick runs to the end of the text.
    const size_t rest = end ? length - static_cast<size_t>(end + 1 - m_buffer.get()) : 0;
    if (end)
        std::memmove(start, end + 1, rest);
    // Zero what the text no longer uses, so that the buffer holds nothing of
    // the removed entry.
    std::memset(start + rest, 0, length - static_cast<size_t>(entry) - rest);
    return CPF_OK;
}

// ---- setting ids ----

Cpf_Status Ilc_MetaData::getStringForCfgSetting(int id, char *output, unsigned int length) const
{
    // A null name means an unknown id; its CPF_UNKNOWN_ERROR differs from the CPF_INV_VAL of a
    // known setting without an entry, and output is not touched.
    const char *key = Cfg_Settings::settingName(id);
    return key ? getStringForKey(key, output, length) : CPF_UNKNOWN_ERROR;
}

Cpf_Status Ilc_MetaData::getDoubleForCfgSetting(int id, double *output) const
{
    const char *key = Cfg_Settings::settingName(id);
    return key ? getDoubleForKey(key, output) : CPF_UNKNOWN_ERROR;
}

Cpf_Status Ilc_MetaData::getIntegerForCfgSetting(int id, int *output) const
{
    const char *key = Cfg_Settings::settingName(id);
    return key ? getIntegerForKey(key, output) : CPF_UNKNOWN_ERROR;
}

Cpf_Status Ilc_MetaData::getBooleanForCfgSetting(int id, bool *output) const
{
    // getBooleanForKey is not reached for an unknown id, so the default is set here as well.
    if (output)
        *output = false;
    const char *key = Cfg_Settings::settingName(id);
    return key ? getBooleanForKey(key, output) : CPF_UNKNOWN_ERROR;
}

Cpf_Status Ilc_MetaData::setStringForCfgSetting(int id, const char *value)
{
    const char *key = Cfg_Settings::settingName(id);
    return key ? setStringForKey(key, value) : CPF_UNKNOWN_ERROR;
}

Cpf_Status Ilc_MetaData::setDoubleForCfgSetting(int id, double value)
{
    const char *key = Cfg_Settings::settingName(id);
    return key ? setDoubleForKey(key, value) : CPF_UNKNOWN_ERROR;
}

Cpf_Status Ilc_MetaData::setIntegerForCfgSetting(int id, int value)
{
    const char *key = Cfg_Settings::settingName(id);
    return key ? setIntegerForKey(key, value) : CPF_UNKNOWN_ERROR;
}

Cpf_Status Ilc_MetaData::setBooleanForCfgSetting(int id, bool value)
{
    const char *key = Cfg_Settings::settingName(id);
    return key ? setBooleanForKey(key, value) : CPF_UNKNOWN_ERROR;
}

// ---- printing ----

Cpf_Status Ilc_MetaData::dump() const
{
    // Backticks become line feeds, which puts each entry on its own line.
    for (const char *p = m_buffer.get(); *p; ++p)
        std::putchar(*p == EntryEnd ? '\n' : *p);
    std::putchar('\n');
    std::fflush(stdout);
    return CPF_OK;
}

Cpf_Status Ilc_MetaData::rawdump() const
{
    std::printf("[%s]\n", m_buffer.get());
    std::fflush(stdout);
    return CPF_OK;
}

// ---- the block inside saved files ----

bool Ilc_MetaData::isBlock(const unsigned char *data, size_t length)
{
    // The length test comes first so that memcmp does not read past shorter data.
    return data && length >= BlockTagSize && std::memcmp(data, BlockTag, BlockTagSize) == 0;
}

Cpf_Status Ilc_MetaData::loadBlock(const unsigned char *data, size_t length)
{
    if (!isBlock(data, length))
        return CPF_INV_VAL;
    // Checked as size_t before the cast to unsigned could cut it. A 13-byte block leaves 5 bytes,
    // enough for "A=1`" and its NUL.
    const size_t record = length - BlockTagSize;
    if (record == 0 || record > m_capacity)
        return CPF_OUT_OF_RANGE;
    return load(data + BlockTagSize, static_cast<unsigned>(record));
}

QByteArray Ilc_MetaData::block() const
{
    // The explicit size leaves out the NUL that ends the tag's literal.
    QByteArray bytes(BlockTag, BlockTagSize);
    bytes.append(m_buffer.get(), getSize()); // the text and its NUL
    return bytes;
}

// ---- the extract file ----

QString Ilc_MetaData::extractPath()
{
    return DeviceRoot::path(QString::fromLatin1(ExtractFile));
}

Cpf_Status Ilc_MetaData::readCountLine(FILE *file, unsigned maxCount, unsigned *count)
{
    // fgets stores at most 31 characters here, the line feed among them, and the array's last
    // place is for the NUL.
    char line[CountLineChars + 1];
    if (!std::fgets(line, sizeof line, file))
        return CPF_OUT_OF_RANGE;
    // The whole line, line feed included, must fit: a longer first line is no
    // count, and reading on would take its rest for the record.
    char *end = std::strchr(line, '\n');
    if (!end)
        return CPF_OUT_OF_RANGE;
    // Blanks around the number and a carriage return before the line feed are tolerated: " 5 \r\n"
    // reads as 5.
    while (end > line && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t'))
        --end;
    const char *p = line;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p == end)
        return CPF_OUT_OF_RANGE;
    // Testing after each digit keeps the value from overflowing however many digits follow. With
    // maxCount 4096, "40960" passes 4, 40, 409 and 4096 and is refused at the last digit.
    unsigned long long value = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return CPF_OUT_OF_RANGE;
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > maxCount)
            return CPF_OUT_OF_RANGE;
    }
    // A record has at least its NUL, so a count of 0 cannot be right.
    if (value == 0)
        return CPF_OUT_OF_RANGE;
    *count = static_cast<unsigned>(value);
    return CPF_OK;
}

Cpf_Status Ilc_MetaData::readExtract(const QString &path, unsigned maxCount, QByteArray *bytes)
{
    if (!bytes)
        return CPF_NUL_PTR;
    bytes->clear();
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return CPF_FILE_ERROR;
    unsigned count = 0;
    Cpf_Status status = readCountLine(file, maxCount, &count);
    if (status == CPF_OK) {
        // A count larger than what the file still holds is a truncated
        // extract; checked before allocating for it.
        struct stat info {
        };
        // The position is now just past the count line. For "5\n" followed by 5 bytes the size is
        // 7 and the position 2, so 5 bytes remain and the count fits.
        const long position = std::ftell(file);
        if (::fstat(::fileno(file), &info) != 0 || position < 0
            || info.st_size - position < static_cast<off_t>(count)) {
            status = CPF_OUT_OF_RANGE;
        } else {
            bytes->resize(count);
            // The file can still change after the size check, so a short read is handled too.
            if (std::fread(bytes->data(), 1, count, file) != count) {
                bytes->clear();
                status = CPF_OUT_OF_RANGE;
            }
        }
    }
    std::fclose(file);
    return status;
}

Cpf_Status Ilc_MetaData::loadExtract(const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        clear();
        return CPF_FILE_ERROR;
    }
    unsigned count = 0;
    // With the capacity as the limit, an accepted count also passes the range check in load, which
    // clears the record itself if the read fails.
    Cpf_Status status = readCountLine(file, m_capacity, &count);
    if (status == CPF_OK)
        status = load(file, count);
    else
        clear();
    std::fclose(file);
    return status;
}

Cpf_Status Ilc_MetaData::saveExtract(const QString &path) const
{
    // QSaveFile replaces the target only on commit, so the early returns leave an existing extract
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return CPF_FILE_ERROR;
    const unsigned size = getSize();
    // The count includes the NUL: "A=1`" is written as "5\n" and then 5 bytes, the layout
    // readCountLine and load expect.
    const QByteArray count = QByteArray::number(size) + '\n';
    if (file.write(count) != count.size() || file.write(m_buffer.get(), size) != size)
        return CPF_FILE_ERROR;
    return file.commit() ? CPF_OK : CPF_FILE_ERROR;
}
