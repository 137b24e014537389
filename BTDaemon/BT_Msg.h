#pragma once

#include "Cpf_IpcMsg.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The Bluetooth daemon's fixed mailbox port on the device.
constexpr uint16_t BT_DAEMON_PORT = 35831;

// What a message asks for (front end to daemon) or reports (daemon to front
// end); the same numbers serve both directions. 3 is not used.
enum BT_MsgType : int32_t {
    BT_MSG_ENABLE = 0,
    BT_MSG_DISABLE = 1,
    BT_MSG_SCAN = 2,
    BT_MSG_STATUS = 4,
    BT_MSG_CONNECT = 5,
    BT_MSG_DISCONNECT = 6,
    BT_MSG_PIN_CODE = 7,
    BT_MSG_REMOTE_TYPE = 8,
    BT_MSG_NEW_DEVICE = 9,
    BT_MSG_RFID = 10,
    BT_MSG_RFID_TEMP = 11,
    BT_MSG_BATTERY_LEVEL = 12,
};

// The kind's name ("BT_MSG_CONNECT"), or nullptr for a number without one.
const char *BT_MsgTypeName(int32_t type);

// The daemon's slot argument: one remote control and one RFID reader.
constexpr int32_t BT_SLOT_RFID_READER = 0;
constexpr int32_t BT_SLOT_REMOTE = 1;

// The payload of a Bluetooth-daemon datagram, byte for byte (84 bytes,
// little-endian). Bytes a message does not use are zero.
struct BT_Msg {
    static constexpr std::size_t TEXT_SIZE = 64;

    int32_t msgType; // BT_MsgType
    int32_t status; // 0 in requests; the daemon's result in answers
    int32_t arg; // the slot for connect, disconnect and scan; else 0
    char text[TEXT_SIZE]; // NUL-terminated only when shorter than the field
    int32_t radioState; // pushes: 0 off
    int32_t connectionState; // pushes: 0 nothing paired

    // The text up to its NUL, or the whole field when the sender left none:
    // never a byte beyond the field.
    QByteArray textBytes() const;
    // Copies at most maxBytes (never more than the field) of a NUL-terminated
    // text; the field's other bytes are zeroed. A null text leaves it empty.
    void setText(const char *value, std::size_t maxBytes = TEXT_SIZE);
    // The battery-level push carries a signed 32-bit level in the text's
    // first four bytes.
    int32_t textInt() const;
    void setTextInt(int32_t value);
};

static_assert(std::is_trivially_copyable_v<BT_Msg>);
static_assert(sizeof(BT_Msg) == 84);
static_assert(offsetof(BT_Msg, msgType) == 0);
static_assert(offsetof(BT_Msg, status) == 4);
static_assert(offsetof(BT_Msg, arg) == 8);
static_assert(offsetof(BT_Msg, text) == 12);
static_assert(offsetof(BT_Msg, radioState) == 76);
static_assert(offsetof(BT_Msg, connectionState) == 80);
static_assert(sizeof(Cpf_IpcMsg<BT_Msg>) == 88);
static_assert(Cpf_IpcMsg<BT_Msg>::datagramSize() == 88);
