/*
 * Names the message kinds, decides which of them await an answer, and reads and writes text fields
 * by their byte offset from the start of the message. The client relies on both decisions: a kind
 * with 0 in the table returns right after the send, and the names from MsgString are compared to
 * match an answer to its request, so changing them affects more than the log.
 */
#include "Ctl_Msg.h"

#include "Cfg_Settings.h"
#include "Cpf_Trace.h"
#include "Ctl_MsgLayouts.h"

#include <QMetaEnum>

#include <iterator>

namespace {
// The log line has always named the header by its old spelling; keep the
// text that log searches rely on.
constexpr const char *kHeaderPath = "Ctl/Ctl_msg.h";

// One entry per kind below CTL_MSG_LAST: 1 when the kind awaits an answer.
// Sized by its entries, not by the kinds, so that a kind added to the enum
// without an entry here fails to build instead of silently awaiting nothing.
constexpr unsigned char kReplyTable[] = {
    0, 1, 1, 1, 0, 0, 1, 0, 1, 1, // 0-9
    1, 1, 1, 1, 0, 1, 0, 0, 1, 1, // 10-19
    0, 1, 1, 1, 0, 0, 1, 1, 1, 1, // 20-29
    1, 1, 1, 1, 0, 1, 1, 1, 1, 1, // 30-39
    0, 1, 1, 1, 1, 1, 1, 1, 1, 0, // 40-49
    1, 0, 1, 1, 0, 1, 1, 1, 0, 0, // 50-59
    0, 1, 1, 1, 0, 1, // 60-65
};
// Only the number of entries is checked, not their order. A kind inserted in the middle of the
// enum needs its entry at the same index, or the later kinds read their neighbour's.
static_assert(std::size(kReplyTable) == Ctl_MsgTypes::CTL_MSG_LAST,
    "kReplyTable needs one entry per kind: say whether each new kind awaits an answer");

// A kind the table (and the enum) covers; 0 and CTL_MSG_LAST only bound it.
constexpr bool isKind(int kind)
{
    return kind > Ctl_MsgTypes::CTL_MSG_FIRST && kind < Ctl_MsgTypes::CTL_MSG_LAST;
}

// MsgString adds the setting for these kinds, which lets the client tell answers about different
// settings apart.
bool namesSetting(int kind)
{
    return kind == Ctl_MsgTypes::CFG_MSG_SET || kind == Ctl_MsgTypes::CFG_MSG_GET
        || kind == Ctl_MsgTypes::CFG_MSG_GET_LIMITS || kind == Ctl_MsgTypes::CFG_MSG_CLEAR_SETTING;
}
} // namespace

const char *Ctl_MsgTypes::typeName(int kind)
{
    static const QMetaEnum meta = QMetaEnum::fromType<Ctl_MsgTypes::Ctl_MsgType>();
    return meta.valueToKey(kind);
}

// Without a terminator the whole field is returned, so only isTerminated() can tell a full field
// from a cut one. The caller keeps offset + fieldSize within the message.
QByteArray Ctl_Msg::text(int offset, int fieldSize) const
{
    const char *start = reinterpret_cast<const char *>(this) + offset;
    const void *nul = std::memchr(start, 0, static_cast<size_t>(fieldSize));
    const int length = nul ? int(static_cast<const char *>(nul) - start) : fieldSize;
    return QByteArray(start, length);
}

bool Ctl_Msg::isTerminated(int offset, int fieldSize) const
{
    return std::memchr(reinterpret_cast<const char *>(this) + offset, 0, static_cast<size_t>(fieldSize)) != nullptr;
}

bool Ctl_Msg::setText(int offset, int fieldSize, const QByteArray &value, int maxLength)
{
    unsigned char *field = reinterpret_cast<unsigned char *>(this) + offset;
    // Clearing first removes old text and supplies the terminator. A field of 8 takes at most 7
    // bytes; a refused value leaves it all zero.
    std::memset(field, 0, static_cast<size_t>(fieldSize));
    if (value.size() > maxLength || value.size() >= fieldSize)
        return false;
    std::memcpy(field, value.constData(), static_cast<size_t>(value.size()));
    return true;
}

// Unlike setText, this cuts a long value and may leave no terminator: 8 bytes fill a field of 8
// completely.
void Ctl_Msg::setFixed(int offset, int fieldSize, const QByteArray &value)
{
    unsigned char *field = reinterpret_cast<unsigned char *>(this) + offset;
    std::memset(field, 0, static_cast<size_t>(fieldSize));
    std::memcpy(field, value.constData(), static_cast<size_t>(qMin<qsizetype>(value.size(), fieldSize)));
}

bool Ctl_MsgAwaitsReply(int kind)
{
    return isKind(kind) && kReplyTable[kind] != 0;
}

QString MsgString(const Ctl_Msg &msg)
{
    QString name;
    const char *kindName = isKind(msg.type) ? Ctl_MsgTypes::typeName(msg.type) : nullptr;
    name = kindName ? QString::fromLatin1(kindName) : QString::number(msg.type);
    if (namesSetting(msg.type)) {
        // The id comes out of the message and can be any number, so its range is checked before
        // the lookup; an unknown one is printed as digits.
        const int id = Ctl_Args::decode<Ctl_Args::Setting>(msg).id;
        const char *setting = id >= 0 && id < Cfg_Settings::LAST_SETTING ? Cfg_Settings::settingName(id) : nullptr;
        name += QLatin1Char('(') + (setting ? QString::fromLatin1(setting) : QString::number(id)) + QLatin1Char(')');
    }
    return name;
}

Cpf_Status QVariantFromBuffer(const Ctl_Msg &msg, int offset, QVariant &value)
{
    // The optional keeps an unterminated field distinct from an empty text, which is valid.
    const std::optional<QByteArray> text = msg.isTerminated(offset, Ctl_Args::TEXT_SIZE)
        ? std::optional(msg.text(offset, Ctl_Args::TEXT_SIZE))
        : std::nullopt;
    return Ctl_Args::variantFromText(text, Ctl_Args::decode<Ctl_Args::Setting>(msg).id, value);
}

Cpf_Status Ctl_Args::variantFromText(const std::optional<QByteArray> &text, int id, QVariant &value)
{
    if (!text) {
        // Named after the reader that has always logged it.
        cpf_log("%s %s - Receive variant for id %d not NULL terminated", kHeaderPath, "QVariantFromBuffer", id);
        return CPF_INSUF_RES;
    }
    value = QVariant(*text);
    return CPF_OK;
}

Ctl_Args::Limits Ctl_Args::Limits::from(int id, const Cfg_Settings::SettingLimits &limits)
{
    const QVariant def = limits.defaultValue();
    return {id, limits.minimum(), limits.maximum(), limits.step(), limits.enabled(),
        def.isValid() ? def.toByteArray() : QByteArray()};
}

Cfg_Settings::SettingLimits Ctl_Args::Limits::settingLimits() const
{
    // The 0 remains as the default value when the text was unterminated.
    Cfg_Settings::SettingLimits limits(QVariant(0), minimum, maximum, step, enabled);
    QVariant def;
    if (variantFromText(defaultValue, id, def) == CPF_OK)
        limits.setDefaultValue(def);
    return limits;
}
