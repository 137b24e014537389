/*
 * Reads and writes the text field of the daemon's payload and names message kinds for log lines.
 * The field holds either a string or a 32-bit number; the kind decides which, and these accessors
 * do not check it.
 */
#include "BT_Msg.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
struct KindName {
    int32_t type;
    const char *name;
};

constexpr KindName kNames[] = {
    {BT_MSG_ENABLE, "BT_MSG_ENABLE"},
    {BT_MSG_DISABLE, "BT_MSG_DISABLE"},
    {BT_MSG_SCAN, "BT_MSG_SCAN"},
    {BT_MSG_STATUS, "BT_MSG_STATUS"},
    {BT_MSG_CONNECT, "BT_MSG_CONNECT"},
    {BT_MSG_DISCONNECT, "BT_MSG_DISCONNECT"},
    {BT_MSG_PIN_CODE, "BT_MSG_PIN_CODE"},
    {BT_MSG_REMOTE_TYPE, "BT_MSG_REMOTE_TYPE"},
    {BT_MSG_NEW_DEVICE, "BT_MSG_NEW_DEVICE"},
    {BT_MSG_RFID, "BT_MSG_RFID"},
    {BT_MSG_RFID_TEMP, "BT_MSG_RFID_TEMP"},
    {BT_MSG_BATTERY_LEVEL, "BT_MSG_BATTERY_LEVEL"},
};
} // namespace

const char *BT_MsgTypeName(int32_t type)
{
    const auto it =
        std::find_if(std::begin(kNames), std::end(kNames), [type](const KindName &k) { return k.type == type; });
    return it == std::end(kNames) ? nullptr : it->name;
}

QByteArray BT_Msg::textBytes() const
{
    return QByteArray(text, qsizetype(::strnlen(text, TEXT_SIZE)));
}

void BT_Msg::setText(const char *value, std::size_t maxBytes)
{
    std::memset(text, 0, TEXT_SIZE);
    if (!value)
        return;
    // A text that fills the field leaves no terminator: by default, 70 bytes are cut to 64, which
    // textBytes() reads back whole.
    std::memcpy(text, value, ::strnlen(value, std::min(maxBytes, TEXT_SIZE)));
}

int32_t BT_Msg::textInt() const
{
    int32_t value;
    // Copying avoids reading a char array through an int32_t pointer, which the aliasing rules
    // forbid.
    std::memcpy(&value, text, sizeof value);
    return value;
}

void BT_Msg::setTextInt(int32_t value)
{
    std::memset(text, 0, TEXT_SIZE);
    std::memcpy(text, &value, sizeof value);
}
