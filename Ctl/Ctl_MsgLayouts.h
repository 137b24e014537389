#pragma once

#include "Cfg_Settings.h"
#include "Cpf_Status.h"
#include "Ctl_Msg.h"

#include <QByteArray>
#include <QRect>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>

// The argument layouts of the control-manager messages: for each message one
// struct of named arguments and one table of where each sits in Ctl_Msg.
// The client (Ctl_MgrIf), the stand-in (sim::ControlManagerSim) and the tests
// encode and decode through these tables only, so a layout is written down
// once and both ends of the wire read it from the same place.
//
// Adding a message: declare a struct here with its members, a defaulted ==
// and a `static constexpr auto fields()` table; add it to the fitsMessage
// check at the end and to the known-bytes table of tests/ctl/tst_ctlmsg;
// then `Ctl_Args::encode(args, msg)` on the sending side and
// `Ctl_Args::decode<Layout>(msg)` on the receiving one. Offsets count from
// the start of Ctl_Msg (type at 0, status at 4, arguments from 8); the
// numbers in the tables are the only place they are written.
namespace Ctl_Args {

// A number: the member's value travels as the wire type W at the offset
// (bool as 0 or 1, an enum or int as its number).
template <class W, class L, class M>
struct NumberField {
    M L::*member;
    int offset;

    bool write(const L &args, Ctl_Msg &msg) const
    {
        msg.write<W>(offset, static_cast<W>(args.*member));
        return true;
    }
    void read(const Ctl_Msg &msg, L &args) const { args.*member = static_cast<M>(msg.read<W>(offset)); }
    constexpr int end() const { return offset + int(sizeof(W)); }
};

// N numbers side by side, each a wire type W.
template <class W, class L, class M, std::size_t N>
struct NumbersField {
    std::array<M, N> L::*member;
    int offset;

    bool write(const L &args, Ctl_Msg &msg) const
    {
        for (std::size_t i = 0; i < N; ++i)
            msg.write<W>(offset + int(i * sizeof(W)), static_cast<W>((args.*member)[i]));
        return true;
    }
    void read(const Ctl_Msg &msg, L &args) const
    {
        for (std::size_t i = 0; i < N; ++i)
            (args.*member)[i] = static_cast<M>(msg.read<W>(offset + int(i * sizeof(W))));
    }
    constexpr int end() const { return offset + int(N * sizeof(W)); }
};

// A text that the receiver needs terminated. A sender refuses a text longer
// than maxLength (the field then stays zero and encode() says false) rather
// than cut it. The member is a QByteArray when a reader takes what the field
// holds up to its terminator or its end; a std::optional when a reader must
// refuse a field without a terminator (nullopt), and a sender's nullopt
// leaves the field zero.
template <class L, class M>
struct TextField {
    M L::*member;
    int offset;
    int size;
    int maxLength;

    bool write(const L &args, Ctl_Msg &msg) const
    {
        const M &text = args.*member;
        if constexpr (std::is_same_v<M, QByteArray>) {
            return msg.setText(offset, size, text, maxLength);
        } else {
            if (!text) {
                msg.setText(offset, size, QByteArray(), maxLength);
                return true;
            }
            return msg.setText(offset, size, *text, maxLength);
        }
    }
    void read(const Ctl_Msg &msg, L &args) const
    {
        if constexpr (std::is_same_v<M, QByteArray>)
            args.*member = msg.text(offset, size);
        else
            args.*member = msg.isTerminated(offset, size) ? M(msg.text(offset, size)) : M();
    }
    constexpr int end() const { return offset + size; }
};

// A fixed-width text that needs no terminator: cut to the field on sending.
template <class L>
struct FixedTextField {
    QByteArray L::*member;
    int offset;
    int size;

    bool write(const L &args, Ctl_Msg &msg) const
    {
        msg.setFixed(offset, size, args.*member);
        return true;
    }
    void read(const Ctl_Msg &msg, L &args) const { args.*member = msg.text(offset, size); }
    constexpr int end() const { return offset + size; }
};

// The table entries, spelt with the wire type first: number<int32_t>(&L::x, 8).
template <class W, class L, class M>
constexpr NumberField<W, L, M> number(M L::*member, int offset)
{
    return {member, offset};
}
template <class W, class L, class M, std::size_t N>
constexpr NumbersField<W, L, M, N> numbers(std::array<M, N> L::*member, int offset)
{
    return {member, offset};
}
template <class L, class M>
constexpr TextField<L, M> text(M L::*member, int offset, int size, int maxLength)
{
    return {member, offset, size, maxLength};
}
template <class L>
constexpr FixedTextField<L> fixedText(QByteArray L::*member, int offset, int size)
{
    return {member, offset, size};
}

// Writes every argument of the layout; false when a text did not fit (that
// field is left zero, the message must not be sent).
template <class L>
bool encode(const L &args, Ctl_Msg &msg)
{
    return std::apply([&](const auto &...field) { return (field.write(args, msg) & ... & true); }, L::fields());
}

template <class L>
L decode(const Ctl_Msg &msg)
{
    L args{};
    std::apply([&](const auto &...field) { (field.read(msg, args), ...); }, L::fields());
    return args;
}

// Whether every field of a layout lies within the message's arguments.
template <class L>
constexpr bool fitsMessage()
{
    return std::apply(
        [](const auto &...field) { return ((field.offset >= 8 && field.end() <= Ctl_Msg::SIZE) && ...); }, L::fields());
}

// The 1004-byte text field of settings and answers, and the longest text a
// sender puts in (a reader accepts one byte more with its terminator).
constexpr int TEXT_SIZE = 1004;
constexpr int TEXT_MAX_SEND = 1002;
// Paths travel in 1024 bytes with their terminator.
constexpr int PATH_SIZE = 1024;

// One setting: CFG_MSG_GET and its answer, CFG_MSG_PUSH_NEW_VALUE,
// CFG_MSG_GET_LIMITS and CFG_MSG_CLEAR_SETTING (which send the id only).
struct Setting {
    int32_t id = 0;
    std::optional<QByteArray> value;

    bool operator==(const Setting &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&Setting::id, 8), text(&Setting::value, 16, TEXT_SIZE, TEXT_MAX_SEND)};
    }
};

// CFG_MSG_SET: the value and how the control manager applies it.
struct SettingWrite {
    int32_t id = 0;
    int32_t format = Ctl_MsgPayload::APPLY_STORE; // Ctl_MsgPayload::ApplyFormat
    std::optional<QByteArray> value;

    bool operator==(const SettingWrite &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&SettingWrite::id, 8), number<int32_t>(&SettingWrite::format, 12),
            text(&SettingWrite::value, 16, TEXT_SIZE, TEXT_MAX_SEND)};
    }
};

// CFG_MSG_GET_METADATA: the setting as recorded for the image at a screen
// location; answered as a Setting.
struct MetadataRead {
    int32_t id = 0;
    int32_t location = 0; // Qdm_ScreenLocation_t

    bool operator==(const MetadataRead &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&MetadataRead::id, 8), number<int32_t>(&MetadataRead::location, 12)};
    }
};

// The answer to CFG_MSG_GET_LIMITS and CFG_MSG_PUSH_NEW_LIMITS.
struct Limits {
    int32_t id = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    bool enabled = false;
    std::optional<QByteArray> defaultValue;

    bool operator==(const Limits &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&Limits::id, 8), number<int32_t>(&Limits::minimum, 12),
            number<int32_t>(&Limits::maximum, 16), number<int32_t>(&Limits::step, 20),
            number<int32_t>(&Limits::enabled, 24), text(&Limits::defaultValue, 28, TEXT_SIZE, TEXT_MAX_SEND)};
    }

    static Limits from(int id, const Cfg_Settings::SettingLimits &limits);
    // The limits as the settings cache keeps them. An unterminated default
    // is logged and left out; the range still applies.
    Cfg_Settings::SettingLimits settingLimits() const;
};

// CTL_MSG_RECORD_START.
struct RecordStart {
    int32_t length = 0; // the clip's length limit, 0 for none

    bool operator==(const RecordStart &) const = default;
    static constexpr auto fields() { return std::tuple{number<int32_t>(&RecordStart::length, 8)}; }
};

// The answer to CTL_MSG_RECORD_STATUS.
struct RecordStatus {
    bool recording = false;
    uint32_t frames = 0;

    bool operator==(const RecordStatus &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<uint8_t>(&RecordStatus::recording, 8), number<uint32_t>(&RecordStatus::frames, 12)};
    }
};

// CTL_MSG_VIEW_MODE_SET.
struct ViewMode {
    int32_t mode = 0; // Qdm_ViewMode_t
    bool fullscreen = false;
    bool flag = false;

    bool operator==(const ViewMode &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&ViewMode::mode, 8), number<uint8_t>(&ViewMode::fullscreen, 12),
            number<uint8_t>(&ViewMode::flag, 13)};
    }
};

// Every request that names a file: CTL_MSG_RUN_LUA_SCRIPT,
// CTL_MSG_SCREENSHOT_SAVE, CTL_MSG_VIDEO_SAVE, CTL_MSG_START_AUDIO_RECORDING
// and _PLAYBACK (with their argument), CTL_MSG_EXTRACT_METADATA (the file
// type's letter as the argument).
struct Path {
    QByteArray path;
    int32_t argument = 0;

    bool operator==(const Path &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{text(&Path::path, 8, PATH_SIZE, PATH_SIZE - 1), number<int32_t>(&Path::argument, 1032)};
    }
};

// CFG_MSG_SET_USER and the answer to CFG_MSG_GET_USER.
struct User {
    int32_t user = 0;

    bool operator==(const User &) const = default;
    static constexpr auto fields() { return std::tuple{number<int32_t>(&User::user, 8)}; }
};

// An area of the screen: CTL_MSG_UPDATE_SCREEN and CTL_MSG_SET_ZOOM. The
// height travels before the width.
struct Area {
    int32_t x = 0;
    int32_t y = 0;
    int32_t height = 0;
    int32_t width = 0;

    bool operator==(const Area &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&Area::x, 8), number<int32_t>(&Area::y, 12),
            number<int32_t>(&Area::height, 16), number<int32_t>(&Area::width, 20)};
    }

    static Area from(const QRect &rect) { return {rect.left(), rect.top(), rect.height(), rect.width()}; }
    QRect rect() const { return QRect(x, y, width, height); }
};

// CTL_MSG_SET_ROI: four words, passed through as given.
struct Roi {
    std::array<int32_t, 4> words{};

    bool operator==(const Roi &) const = default;
    static constexpr auto fields() { return std::tuple{numbers<int32_t>(&Roi::words, 8)}; }
};

// CTL_MSG_STEP_FRAME.
struct StepFrame {
    int32_t frames = 0; // negative: back

    bool operator==(const StepFrame &) const = default;
    static constexpr auto fields() { return std::tuple{number<int32_t>(&StepFrame::frames, 8)}; }
};

// One switch: CTL_MSG_CINELOOP_PLAY, CTL_MSG_STREAMING_SET and the answer to
// CTL_MSG_STREAMING_GET, CTL_LCD_BACKLIGHT_SET.
struct Switch {
    bool on = false;

    bool operator==(const Switch &) const = default;
    static constexpr auto fields() { return std::tuple{number<uint8_t>(&Switch::on, 8)}; }
};

// The answer to CTL_MSG_CINELOOP_SAVE: the result and the saved file's name,
// which runs to the end of the message.
struct CineloopSaved {
    int32_t result = 0;
    QByteArray fileName;

    bool operator==(const CineloopSaved &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&CineloopSaved::result, 8),
            text(&CineloopSaved::fileName, 18, Ctl_Msg::SIZE - 18, Ctl_Msg::SIZE - 19)};
    }
};

// The answer to CTL_MSG_SAVE_COMPLETION_PERCENTAGE.
struct SaveProgress {
    int32_t percent = 0;

    bool operator==(const SaveProgress &) const = default;
    static constexpr auto fields() { return std::tuple{number<int32_t>(&SaveProgress::percent, 8)}; }
};

// CTL_MSG_SET_SOURCE: what a screen location shows; a file source names its
// path.
struct Source {
    int32_t source = 0; // Qdm_Source_t
    int32_t location = 0; // Qdm_ScreenLocation_t
    bool first = false;
    bool third = false;
    QByteArray path;

    bool operator==(const Source &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&Source::source, 8), number<int32_t>(&Source::location, 12),
            number<uint8_t>(&Source::first, 16), number<uint8_t>(&Source::third, 17),
            text(&Source::path, 18, PATH_SIZE, PATH_SIZE - 1)};
    }
};

// The tags of the image at a screen location: CTL_MSG_HAS_AUDIO_TAG and
// CTL_MSG_HAS_PREVIEW_TAG (answered with present), CTL_MSG_PLAY_AUDIO_TAG.
struct Tag {
    bool present = false;
    int32_t location = 0; // Qdm_ScreenLocation_t

    bool operator==(const Tag &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&Tag::present, 8), number<int32_t>(&Tag::location, 12)};
    }
};

// The answer to CTL_MSG_POWER_MONITOR.
struct PowerReadings {
    int32_t current = 0; // mA
    int32_t power = 0;
    int32_t voltage = 0; // mV
    int32_t shuntVoltage = 0;
    int32_t socTemperature = 0;
    int32_t adTemperature = 0;

    bool operator==(const PowerReadings &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&PowerReadings::current, 8), number<int32_t>(&PowerReadings::power, 12),
            number<int32_t>(&PowerReadings::voltage, 16), number<int32_t>(&PowerReadings::shuntVoltage, 20),
            number<int32_t>(&PowerReadings::socTemperature, 24), number<int32_t>(&PowerReadings::adTemperature, 28)};
    }
};

// CTL_MSG_AUDIO_USER_NOTIFICATION.
struct Sound {
    int32_t sound = 0; // userAudioSounds

    bool operator==(const Sound &) const = default;
    static constexpr auto fields() { return std::tuple{number<int32_t>(&Sound::sound, 8)}; }
};

// CTL_MSG_GET_PROBE_CONFIG's answer and CTL_MSG_SET_PROBE_CONFIG: four
// 32-byte texts, four 16-bit and three 32-bit numbers, in wire order.
struct ProbeConfig {
    static constexpr int TEXT_WIDTH = 32;

    QByteArray text8;
    QByteArray text40;
    QByteArray text72;
    QByteArray text104;
    std::array<int16_t, 4> shorts{};
    std::array<int32_t, 3> words{};

    bool operator==(const ProbeConfig &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{fixedText(&ProbeConfig::text8, 8, TEXT_WIDTH),
            fixedText(&ProbeConfig::text40, 40, TEXT_WIDTH), fixedText(&ProbeConfig::text72, 72, TEXT_WIDTH),
            fixedText(&ProbeConfig::text104, 104, TEXT_WIDTH), numbers<int16_t>(&ProbeConfig::shorts, 136),
            numbers<int32_t>(&ProbeConfig::words, 144)};
    }
};

// CTL_MSG_SET_FOCUS.
struct Focus {
    int32_t location = 0; // Qdm_ScreenLocation_t
    bool flag = false;

    bool operator==(const Focus &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&Focus::location, 8), number<uint8_t>(&Focus::flag, 12)};
    }
};

// A text request or answer: CTL_MSG_GET_LUA_TESTS, CTL_MSG_GET_ILC_CHAINS,
// _CHAIN_ARGS (the chain's name, answered with its arguments),
// _COMPONENTS and CTL_MSG_SET_FR_MON_COMP.
struct Text {
    std::optional<QByteArray> text;

    bool operator==(const Text &) const = default;
    static constexpr auto fields() { return std::tuple{Ctl_Args::text(&Text::text, 16, TEXT_SIZE, TEXT_MAX_SEND)}; }
};

// CTL_MSG_RUN_LUA_TEST: the test's number, answered with its result.
struct LuaTest {
    int32_t test = 0;
    std::optional<QByteArray> result;

    bool operator==(const LuaTest &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&LuaTest::test, 8), text(&LuaTest::result, 16, TEXT_SIZE, TEXT_MAX_SEND)};
    }
};

// CTL_MSG_TEST_CHAIN: three switches, each a 32-bit 0 or 1.
struct ChainTest {
    std::array<bool, 3> flags{};

    bool operator==(const ChainTest &) const = default;
    static constexpr auto fields() { return std::tuple{numbers<int32_t>(&ChainTest::flags, 8)}; }
};

// The answer to CTL_MSG_CHECK_PROBE_REGISTER.
struct ProbeInterrupts {
    int32_t reg = 0;
    int32_t interrupt = 0;

    bool operator==(const ProbeInterrupts &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<int32_t>(&ProbeInterrupts::reg, 8), number<int32_t>(&ProbeInterrupts::interrupt, 12)};
    }
};

// The answer to CTL_MSG_GET_FPGA_DNA.
struct FpgaDna {
    std::array<uint16_t, 4> words{};

    bool operator==(const FpgaDna &) const = default;
    static constexpr auto fields() { return std::tuple{numbers<uint16_t>(&FpgaDna::words, 8)}; }
};

// CTL_MSG_DSP_DRAW_CIRCLE: three 16-bit numbers and two bytes, passed
// through as given.
struct Circle {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint8_t d = 0;
    uint8_t e = 0;

    bool operator==(const Circle &) const = default;
    static constexpr auto fields()
    {
        return std::tuple{number<uint16_t>(&Circle::a, 8), number<uint16_t>(&Circle::b, 10),
            number<uint16_t>(&Circle::c, 12), number<uint8_t>(&Circle::d, 14), number<uint8_t>(&Circle::e, 15)};
    }
};

static_assert(fitsMessage<Setting>() && fitsMessage<SettingWrite>() && fitsMessage<MetadataRead>()
        && fitsMessage<Limits>() && fitsMessage<RecordStart>() && fitsMessage<RecordStatus>() && fitsMessage<ViewMode>()
        && fitsMessage<Path>() && fitsMessage<User>() && fitsMessage<Area>() && fitsMessage<Roi>()
        && fitsMessage<StepFrame>() && fitsMessage<Switch>() && fitsMessage<CineloopSaved>()
        && fitsMessage<SaveProgress>() && fitsMessage<Source>() && fitsMessage<Tag>() && fitsMessage<PowerReadings>()
        && fitsMessage<Sound>() && fitsMessage<ProbeConfig>() && fitsMessage<Focus>() && fitsMessage<Text>()
        && fitsMessage<LuaTest>() && fitsMessage<ChainTest>() && fitsMessage<ProbeInterrupts>()
        && fitsMessage<FpgaDna>() && fitsMessage<Circle>(),
    "every argument lies within the message");

// A decoded text into a byte-array variant. CPF_INSUF_RES, logged with the
// message's setting id, and value untouched when the field held no
// terminator (nullopt).
Cpf_Status variantFromText(const std::optional<QByteArray> &text, int id, QVariant &value);

} // namespace Ctl_Args
