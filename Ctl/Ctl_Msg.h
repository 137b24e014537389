#pragma once

#include "Cpf_Status.h"
#include "Ctl_MsgTypes.h"
#include "Qdm_Types.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstring>

// How the control manager applies a setting write.
struct Ctl_MsgPayload {
    enum ApplyFormat : int32_t {
        APPLY_STORE = 0, // store, apply with a later write of format 1
        APPLY_NOW = 1, // apply now, sent even when unchanged
        APPLY_NORMAL = 2, // the ordinary write
    };
};

// The argument layouts of every message are Ctl_Args (Ctl_MsgLayouts.h).

// One control message, byte for byte as it travels (little-endian).
#pragma pack(push, 1)
struct Ctl_Msg {
    int32_t type = 0;
    int32_t status = 0;
    unsigned char args[1036] = {};

    static constexpr int SIZE = 1044;

    // Typed access by offset. Messages are read and written through their
    // layouts (Ctl_Args); these are the layouts' building blocks.
    template <class T>
    T read(int offset) const
    {
        T v;
        std::memcpy(&v, reinterpret_cast<const unsigned char *>(this) + offset, sizeof v);
        return v;
    }
    template <class T>
    void write(int offset, T v)
    {
        std::memcpy(reinterpret_cast<unsigned char *>(this) + offset, &v, sizeof v);
    }
    int32_t i32(int offset) const { return read<int32_t>(offset); }
    uint32_t u32(int offset) const { return read<uint32_t>(offset); }
    int16_t i16(int offset) const { return read<int16_t>(offset); }
    uint16_t u16(int offset) const { return read<uint16_t>(offset); }
    uint8_t u8(int offset) const { return read<uint8_t>(offset); }
    void setI32(int offset, int32_t v) { write(offset, v); }
    void setU32(int offset, uint32_t v) { write(offset, v); }
    void setI16(int offset, int16_t v) { write(offset, v); }
    void setU16(int offset, uint16_t v) { write(offset, v); }
    void setU8(int offset, uint8_t v) { write(offset, v); }

    // The text of a field up to its terminator, never past the field's end.
    QByteArray text(int offset, int fieldSize) const;
    bool isTerminated(int offset, int fieldSize) const;
    // Copies text into a zeroed field when it fits with its terminator in
    // maxLength bytes; false (field left zero) when it does not.
    bool setText(int offset, int fieldSize, const QByteArray &text, int maxLength);
    // Copies at most fieldSize bytes and zero-fills; used for fixed-width
    // fields that need no terminator (probe texts).
    void setFixed(int offset, int fieldSize, const QByteArray &text);
};
#pragma pack(pop)
static_assert(sizeof(Ctl_Msg) == Ctl_Msg::SIZE, "the control message is 1044 bytes on the wire");

// Whether a message kind awaits an answer from the control manager.
bool Ctl_MsgAwaitsReply(int kind);

// The log name of a message: "CFG_MSG_GET(GAIN)", "CTL_MSG_RECORD_START", "0".
// The client also compares these names to match an answer to its request.
QString MsgString(const Ctl_Msg &msg);

// Decodes the 1004-byte text field at offset into a byte-array variant.
// CPF_INSUF_RES (and value untouched) when the field holds no terminator.
Cpf_Status QVariantFromBuffer(const Ctl_Msg &msg, int offset, QVariant &value);
