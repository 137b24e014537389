#pragma once

#include "Cpf_Status.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdio>
#include <memory>

// The metadata record that every saved image and clip carries: a text of
// entries KEY=value, each closed by a backtick (0x60), ended by a NUL, in a
// buffer of fixed capacity (4096 bytes everywhere in the system).
//
// Inside saved files the record travels as a block: the 8 bytes "Metadat1"
// followed by the text and its NUL (JPEG comment segment, AVI chunk, MP4
// cover-art item). The control manager extracts the record of a saved file
// into "/tmp/meta.raw": a first line with the decimal byte count, then the
// text and its NUL.
//
// Invariant: the buffer always holds a NUL within its capacity, so every scan
// of the text stays inside the buffer whatever was loaded into it.
class Ilc_MetaData
{
public:
    // The capacity every record of the system has.
    static constexpr unsigned DefaultCapacity = 4096;
    // The tag that opens a record block inside saved files.
    static constexpr char BlockTag[] = "Metadat1";
    static constexpr unsigned BlockTagSize = 8;
    // The device path of the extract written by the control manager.
    static constexpr char ExtractFile[] = "/tmp/meta.raw";

    explicit Ilc_MetaData(size_t capacity);
    virtual ~Ilc_MetaData();

    Ilc_MetaData(const Ilc_MetaData &) = delete;
    Ilc_MetaData &operator=(const Ilc_MetaData &) = delete;

    unsigned getCapacity() const { return m_capacity; }
    // Length of the text plus its NUL.
    unsigned getSize() const;
    // The text without its NUL.
    const char *text() const { return m_buffer.get(); }

    Cpf_Status clear();
    Cpf_Status save(unsigned char *destination, unsigned int length) const;
    Cpf_Status load(const unsigned char *source, unsigned int length);
    Cpf_Status load(FILE *file, unsigned int length);
    Cpf_Status clone(const Ilc_MetaData *other);

    Cpf_Status getStringForKey(const char *key, char *output, unsigned int length) const;
    Cpf_Status getDoubleForKey(const char *key, double *output) const;
    Cpf_Status getIntegerForKey(const char *key, int *output) const;
    Cpf_Status getBooleanForKey(const char *key, bool *output) const;
    Cpf_Status setStringForKey(const char *key, const char *value);
    Cpf_Status setDoubleForKey(const char *key, double value);
    Cpf_Status setIntegerForKey(const char *key, int value);
    Cpf_Status setBooleanForKey(const char *key, bool value);
    Cpf_Status removeKey(const char *key);

    // The same with a setting id; the key is the setting's name.
    Cpf_Status getStringForCfgSetting(int id, char *output, unsigned int length) const;
    Cpf_Status getDoubleForCfgSetting(int id, double *output) const;
    Cpf_Status getIntegerForCfgSetting(int id, int *output) const;
    Cpf_Status getBooleanForCfgSetting(int id, bool *output) const;
    Cpf_Status setStringForCfgSetting(int id, const char *value);
    Cpf_Status setDoubleForCfgSetting(int id, double value);
    Cpf_Status setIntegerForCfgSetting(int id, int value);
    Cpf_Status setBooleanForCfgSetting(int id, bool value);

    Cpf_Status dump() const;
    Cpf_Status rawdump() const;

    // ---- The block inside saved files ----

    // Whether bytes start with the block tag (a container holding such bytes
    // holds a record block, even when nothing follows the tag).
    static bool isBlock(const unsigned char *data, size_t length);
    // Loads the record from a block (tag, then the text): CPF_INV_VAL when the
    // bytes are no block, CPF_OUT_OF_RANGE when nothing follows the tag, else
    // as load() of the bytes after the tag.
    Cpf_Status loadBlock(const unsigned char *data, size_t length);
    // The block of this record: the tag, the text and its NUL.
    QByteArray block() const;

    // ---- The extract file ----

    // ExtractFile under the device root.
    static QString extractPath();
    // Reads an extract: the count line (at most 31 characters before its line
    // feed, a decimal number from 1 to maxCount) and then exactly that many
    // bytes. The file is never read past the announced count. CPF_FILE_ERROR
    // when it does not open, CPF_OUT_OF_RANGE for a missing, malformed or too
    // large count or a short file; the output is then empty.
    static Cpf_Status readExtract(const QString &path, unsigned maxCount, QByteArray *bytes);
    // Loads the record from an extract whose count must fit the capacity
    // (the text is emptied on any failure).
    Cpf_Status loadExtract(const QString &path = extractPath());
    // Writes this record as an extract (what the control manager does).
    Cpf_Status saveExtract(const QString &path = extractPath()) const;

private:
    // Offset of the key's entry in the text, or -1 when the key is missing.
    long findEntry(const char *key) const;
    size_t textLength() const;
    // Reads the count line of an extract.
    static Cpf_Status readCountLine(FILE *file, unsigned maxCount, unsigned *count);

    std::unique_ptr<char[]> m_buffer;
    unsigned m_capacity;
};
