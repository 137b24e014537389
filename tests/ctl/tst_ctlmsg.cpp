/*
 * Checks the message format shared with the control manager, without any connection: where
 * arguments sit in a message, which texts fit, how messages are named in the log and which kinds
 * are awaited. Sample values are encoded and compared with bytes written out by hand, then those
 * same bytes are decoded, so that both directions are held to a fixed reference. The remaining
 * tests work at the edges: texts around the field sizes, fields without a terminator, and kinds
 * and setting ids outside their range. The tests share only a constant table of samples and can
 * run in any order.
 */
#include "Cfg_Settings.h"
#include "Ctl_MsgLayouts.h"
#include "StdoutCapture.h"

#include <QMetaEnum>
#include <QTest>

#include <functional>

namespace A = Ctl_Args;

namespace {
// What one layout puts on the wire for a sample: the bytes at each offset,
// every other byte zero. Written out by hand, not from the layout.
struct Bytes {
    // Counted from the start of the message, so the arguments, which follow type and status, begin
    // at 8.
    int offset;
    QByteArray bytes;
};
// The digits are given in the order of the bytes in memory, lowest byte first: "a00f0000" is
// 0x0FA0, or 4000.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// Holds one sample of a layout behind two functions that no longer mention its type, so that
// samples of different types fit in one list.
struct LayoutCase {
    const char *name;
    std::function<bool(Ctl_Msg &)> encodeSample;
    std::function<bool(const Ctl_Msg &)> decodesToSample;
    QList<Bytes> wire;
};

// The sample is captured by value, because the callers pass temporaries that are gone by the time
// a test runs the functions. Decoding compares whole layouts with ==, so a field lost on the way
// back is noticed.
template <class L>
LayoutCase layoutCase(const char *name, const L &sample, const QList<Bytes> &wire)
{
    return {name, [sample](Ctl_Msg &msg) { return A::encode(sample, msg); },
        [sample](const Ctl_Msg &msg) { return A::decode<L>(msg) == sample; }, wire};
}

const QList<LayoutCase> &layoutCases()
{
    // Built on first use and then constant, so the index in a test row keeps pointing at the same
    // case. Negative numbers appear in two's complement: the -27 in the limits is e5ffffff.
    // Offsets follow from the field sizes: the limits have five 32-bit fields from 8, so their
    // text starts at 28, and a source has two of them and two single bytes, so its path starts at
    // 18. A byte not mentioned, such as the three after the flag of a record status, must be zero.
    static const QList<LayoutCase> cases{
        layoutCase("setting", A::Setting{5, "27"}, {{8, hex("05000000")}, {16, "27"}}),
        layoutCase("setting write", A::SettingWrite{49, Ctl_MsgPayload::APPLY_NOW, "Barn"},
            {{8,
                 hex("31000000"
                     "01000000")},
                {16, "Barn"}}),
        layoutCase("metadata read", A::MetadataRead{73, 2},
            {{8,
                hex("49000000"
                    "02000000")}}),
        layoutCase("limits", A::Limits{12, -27, 27, 1, true, "0"},
            {{8,
                 hex("0c000000"
                     "e5ffffff"
                     "1b000000"
                     "01000000"
                     "01000000")},
                {28, "0"}}),
        layoutCase("record start", A::RecordStart{4000}, {{8, hex("a00f0000")}}),
        layoutCase("record status", A::RecordStatus{true, 48}, {{8, hex("01")}, {12, hex("30000000")}}),
        layoutCase("view mode", A::ViewMode{2, true, true},
            {{8,
                hex("02000000"
                    "0101")}}),
        layoutCase("path", A::Path{"/a.jpg", 'J'}, {{8, "/a.jpg"}, {1032, hex("4a000000")}}),
        layoutCase("user", A::User{3}, {{8, hex("03000000")}}),
        layoutCase("area", A::Area{10, 20, 400, 300},
            {{8,
                hex("0a000000"
                    "14000000"
                    "90010000"
                    "2c010000")}}),
        layoutCase("roi", A::Roi{{1, 2, 3, -4}},
            {{8,
                hex("01000000"
                    "02000000"
                    "03000000"
                    "fcffffff")}}),
        layoutCase("step frame", A::StepFrame{-3}, {{8, hex("fdffffff")}}),
        layoutCase("switch", A::Switch{true}, {{8, hex("01")}}),
        layoutCase("cineloop saved", A::CineloopSaved{7, "cineloop.mp4"}, {{8, hex("07000000")}, {18, "cineloop.mp4"}}),
        layoutCase("save progress", A::SaveProgress{100}, {{8, hex("64000000")}}),
        layoutCase("source", A::Source{1, 3, true, true, "/a.jpg"},
            {{8,
                hex("01000000"
                    "03000000"
                    "0101")
                    + "/a.jpg"}}),
        layoutCase("tag", A::Tag{true, 2},
            {{8,
                hex("01000000"
                    "02000000")}}),
        layoutCase("power readings", A::PowerReadings{11800, 850, 76, 31, 5000, 3300},
            {{8,
                hex("182e0000"
                    "52030000"
                    "4c000000"
                    "1f000000"
                    "88130000"
                    "e40c0000")}}),
        layoutCase("sound", A::Sound{5}, {{8, hex("05000000")}}),
        layoutCase("probe config", A::ProbeConfig{"C5-2", "PCB-7", "SIM0001", "Convex", {1, -2, 3, 4}, {100, 200, 300}},
            {{8, "C5-2"}, {40, "PCB-7"}, {72, "SIM0001"}, {104, "Convex"},
                {136,
                    hex("0100"
                        "feff"
                        "0300"
                        "0400"
                        "64000000"
                        "c8000000"
                        "2c010000")}}),
        layoutCase("focus", A::Focus{2, true},
            {{8,
                hex("02000000"
                    "01")}}),
        layoutCase("text", A::Text{"bmode,cfm"}, {{16, "bmode,cfm"}}),
        layoutCase("lua test", A::LuaTest{4, "PASS"}, {{8, hex("04000000")}, {16, "PASS"}}),
        layoutCase("chain test", A::ChainTest{{true, false, true}},
            {{8,
                hex("01000000"
                    "00000000"
                    "01000000")}}),
        layoutCase("probe interrupts", A::ProbeInterrupts{0x12, 0x34},
            {{8,
                hex("12000000"
                    "34000000")}}),
        layoutCase("fpga dna", A::FpgaDna{{0x1A2B, 0x1A2C, 0x1A2D, 0x1A2E}},
            {{8,
                hex("2b1a"
                    "2c1a"
                    "2d1a"
                    "2e1a")}}),
        layoutCase("circle", A::Circle{0x0102, 0x0304, 0x0506, 7, 8},
            {{8,
                hex("0201"
                    "0403"
                    "0605"
                    "07"
                    "08")}}),
    };
    return cases;
}

// Takes the whole message, unused bytes included, so that a comparison also finds a stray write
// outside the fields.
QByteArray wireOf(const Ctl_Msg &msg)
{
    return QByteArray(reinterpret_cast<const char *>(&msg), sizeof msg);
}
} // namespace

class TestCtlMsg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Spells out one complete message, header included, as the other layout checks leave type and
    // status at zero.
    void fieldsSitAtTheirOffsets()
    {
        Ctl_Msg msg;
        msg.type = Ctl_MsgTypes::CFG_MSG_SET;
        msg.status = 9;
        QVERIFY(A::encode(A::SettingWrite{Cfg_Settings::GAIN, Ctl_MsgPayload::APPLY_NORMAL, "27"}, msg));
        const QByteArray bytes(reinterpret_cast<const char *>(&msg), sizeof msg);
        // 8 bytes of type and status and 1036 bytes of arguments. Both ends exchange the message
        // as raw memory, so a change of this size breaks the format.
        QCOMPARE(bytes.size(), 1044);
        // Type 7, status 9, setting 8, format 2, then the text at offset 16. The length is passed
        // explicitly because the literal contains zero bytes, at which it would otherwise end.
        QCOMPARE(bytes.left(20),
            QByteArray("\x07\0\0\0\x09\0\0\0\x08\0\0\0\x02\0\0\0"
                       "27\0\0",
                20));
        // The text ends at 18; the 1026 bytes from there to the end must all be zero.
        QCOMPARE(bytes.mid(18).count('\0'), 1044 - 18);
    }

    void textFieldLimits()
    {
        Ctl_Msg msg;
        // 1002 bytes is the most a sender puts in; 1003 is refused.
        QVERIFY(A::encode(A::Text{QByteArray(1002, 'a')}, msg));
        // The message still holds the 1002 bytes from the call before, so the check that follows
        // shows that a refusal also clears the field.
        QVERIFY(!A::encode(A::Text{QByteArray(1003, 'a')}, msg));
        QCOMPARE(msg.text(16, 1004), QByteArray()); // a refused text leaves the field empty

        // A reader accepts 1003 bytes and its terminator; 1004 without one is refused.
        std::memset(msg.args + 8, 'b', 1003);
        QVariant value(42);
        // The field is 1004 bytes long and starts at 16, which is args + 8. With 1003 bytes
        // filled, its last byte is still the zero that ends the text.
        QCOMPARE(QVariantFromBuffer(msg, 16, value), CPF_OK);
        QCOMPARE(value.metaType().id(), QMetaType::QByteArray);
        QCOMPARE(value.toByteArray(), QByteArray(1003, 'b'));

        // Overwrites the last byte of the field, so no terminator is left within it.
        msg.args[8 + 1003] = 'b';
        msg.setI32(8, 8); // the setting id the log names
        QVariant untouched(42);
        StdoutCapture capture;
        QCOMPARE(QVariantFromBuffer(msg, 16, untouched), CPF_INSUF_RES);
        // A refused text must not replace what the caller's variant held.
        QCOMPARE(untouched, QVariant(42));
        QVERIFY(capture.text().contains("QVariantFromBuffer - Receive variant for id 8 not NULL terminated"));
        QCOMPARE(msg.text(16, 1004).size(), 1004); // never read past the field
    }

    // Kinds that work on a setting are logged with its name in brackets; an id without a name is
    // shown as a number.
    void logNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("get gain") << int(Ctl_MsgTypes::CFG_MSG_GET) << int(Cfg_Settings::GAIN) << "CFG_MSG_GET(GAIN)";
        QTest::newRow("get invalid") << int(Ctl_MsgTypes::CFG_MSG_GET) << -1 << "CFG_MSG_GET(-1)";
        // 393 lies past the last setting, so it must be printed and not used to look up a name.
        QTest::newRow("set past the end") << int(Ctl_MsgTypes::CFG_MSG_SET) << 393 << "CFG_MSG_SET(393)";
        QTest::newRow("limits") << int(Ctl_MsgTypes::CFG_MSG_GET_LIMITS) << 73 << "CFG_MSG_GET_LIMITS(DEPTH_INDEX)";
        QTest::newRow("clear") << int(Ctl_MsgTypes::CFG_MSG_CLEAR_SETTING) << 0 << "CFG_MSG_CLEAR_SETTING(GRID)";
        // Id 8 is the gain, as in the first row, but this kind is logged without it.
        QTest::newRow("metadata has no setting name")
            << int(Ctl_MsgTypes::CFG_MSG_GET_METADATA) << 8 << "CFG_MSG_GET_METADATA";
        QTest::newRow("kind 0") << 0 << 0 << "0";
        // 54 is a gap among the kinds, inside their range but without a name, so it is logged like
        // one out of range.
        QTest::newRow("unnamed kind") << 54 << 0 << "54";
        QTest::newRow("last") << int(Ctl_MsgTypes::CTL_MSG_LAST) << 0 << QString::number(Ctl_MsgTypes::CTL_MSG_LAST);
        QTest::newRow("record") << 1 << 0 << "CTL_MSG_RECORD_START";
    }

    void logNames()
    {
        QFETCH(int, kind);
        QFETCH(int, id);
        QFETCH(QString, name);
        Ctl_Msg msg;
        msg.type = kind;
        // Puts the id at the start of the arguments whatever the kind, so the rows differ only in
        // how the kind treats it. No value is given, as the name does not depend on one.
        A::encode(A::Setting{id, {}}, msg);
        QCOMPARE(MsgString(msg), name);
    }

    // A sender that waited for an answer to a kind that gets none would be held up until its
    // timeout.
    void unansweredKindsNeverBlock()
    {
        using T = Ctl_MsgTypes;
        // The last five are no real kinds: the two ends of the range, a gap, a negative number and
        // one far past the end. They too must come out as not awaited.
        for (int kind : std::initializer_list<int>{T::CFG_MSG_SET, T::CFG_MSG_PUSH_NEW_LIMITS,
                 T::CFG_MSG_PUSH_NEW_VALUE, T::CTL_MSG_UPDATE_SCREEN, T::CTL_MSG_SET_ZOOM,
                 T::CTL_MSG_AUDIO_USER_NOTIFICATION, T::CTL_MSG_VIEW_MODE_SET, T::CTL_MSG_RESET_ALL_SETTINGS,
                 T::CTL_MSG_SHUTDOWN, 0, 54, T::CTL_MSG_LAST, -1, 1000})
            QVERIFY2(!Ctl_MsgAwaitsReply(kind), QByteArray::number(kind));
        // The counterpart, so that a function that simply returned false would not pass.
        for (int kind : std::initializer_list<int>{T::CFG_MSG_GET, T::CFG_MSG_GET_LIMITS, T::CTL_MSG_COMMUNICATION_SYNC,
                 T::CTL_MSG_RECORD_START, T::CTL_MSG_DSP_DRAW_CIRCLE, T::CTL_MSG_EXTRACT_METADATA})
            QVERIFY2(Ctl_MsgAwaitsReply(kind), QByteArray::number(kind));
    }
    // CTL_MSG_LAST bounds the kinds: the reply table and the log names
    // reach every kind below it, so a kind at or past it would be logged by
    // number and never awaited.
    void everyKindLiesBelowTheLast()
    {
        // Takes the kinds from the enum's meta-object, so a newly added one is covered without
        // touching this test.
        const QMetaEnum kinds = QMetaEnum::fromType<Ctl_MsgTypes::Ctl_MsgType>();
        for (int i = 0; i < kinds.keyCount(); ++i) {
            const int kind = kinds.value(i);
            // These two only mark the ends of the range and are not messages themselves.
            if (kind == Ctl_MsgTypes::CTL_MSG_FIRST || kind == Ctl_MsgTypes::CTL_MSG_LAST)
                continue;
            QVERIFY2(kind > Ctl_MsgTypes::CTL_MSG_FIRST && kind < Ctl_MsgTypes::CTL_MSG_LAST, kinds.key(i));
            Ctl_Msg msg;
            msg.type = kind;
            // Only the start is compared, because kinds that work on a setting add its name: id 0
            // in an empty message gives CFG_MSG_CLEAR_SETTING(GRID).
            QVERIFY2(MsgString(msg).startsWith(QLatin1String(kinds.key(i))), kinds.key(i));
        }
    }

    void layoutsPutTheirArgumentsAtKnownBytes_data()
    {
        // A row carries only the index, since an int can be a test column as it is, while
        // LayoutCase would have to be made known to the meta-type system.
        QTest::addColumn<int>("index");
        for (int i = 0; i < layoutCases().size(); ++i)
            QTest::newRow(layoutCases().at(i).name) << i;
    }

    // Each layout against bytes written out by hand: encoding a sample gives
    // exactly those bytes, and decoding them gives the sample back.
    void layoutsPutTheirArgumentsAtKnownBytes()
    {
        QFETCH(int, index);
        const LayoutCase &c = layoutCases().at(index);
        // Starts out zeroed, and only the listed bytes are laid over it, so the comparison covers
        // the bytes between the fields as well.
        Ctl_Msg expected;
        for (const Bytes &b : c.wire)
            std::memcpy(reinterpret_cast<char *>(&expected) + b.offset, b.bytes.constData(), size_t(b.bytes.size()));

        Ctl_Msg encoded;
        QVERIFY(c.encodeSample(encoded));
        // Compared as hex so that a failure prints readable digits in place of raw bytes.
        QCOMPARE(wireOf(encoded).toHex(), wireOf(expected).toHex());
        // Decodes the hand-written message and not the encoded one; otherwise the same mistake in
        // both directions would cancel out.
        QVERIFY(c.decodesToSample(expected));
    }

    // The steps follow the field sizes. A path has 1024 bytes, so 1023 fit with the terminator.
    // The file name runs from 18 to the end at 1044, which is 1026 bytes, so 1025 fit. Setting
    // values stop at 1002, one less than a reader accepts.
    void textsThatDoNotFit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("settingFits");
        QTest::addColumn<bool>("pathFits");
        QTest::addColumn<bool>("fileNameFits");
        QTest::newRow("1002") << 1002 << true << true << true;
        QTest::newRow("1003") << 1003 << false << true << true;
        QTest::newRow("1023") << 1023 << false << true << true;
        QTest::newRow("1024") << 1024 << false << false << true;
        QTest::newRow("1025") << 1025 << false << false << true;
        QTest::newRow("1026") << 1026 << false << false << false;
    }

    // A text that does not fit with its terminator is refused, never cut: the
    // field stays zero. Only the probe's fixed-width texts are cut.
    void textsThatDoNotFit()
    {
        QFETCH(int, length);
        QFETCH(bool, settingFits);
        QFETCH(bool, pathFits);
        QFETCH(bool, fileNameFits);
        const QByteArray text(length, 't');

        Ctl_Msg setting;
        QCOMPARE(A::encode(A::SettingWrite{1, 2, text}, setting), settingFits);
        // Only the text is dropped: the numbers beside it are still written, so the return value
        // of encode() must be checked before such a message is sent. The extra brackets keep the
        // commas in the braces from splitting the macro's arguments.
        QCOMPARE(A::decode<A::SettingWrite>(setting), (A::SettingWrite{1, 2, settingFits ? text : QByteArray()}));
        Ctl_Msg path;
        QCOMPARE(A::encode(A::Path{text, 3}, path), pathFits);
        QCOMPARE(A::decode<A::Path>(path), (A::Path{pathFits ? text : QByteArray(), 3}));
        Ctl_Msg source;
        // The path of a source starts at 18 rather than 8 but has the same limit as a plain path,
        // hence the same column.
        QCOMPARE(A::encode(A::Source{1, 2, true, false, text}, source), pathFits);
        QCOMPARE(A::decode<A::Source>(source).path, pathFits ? text : QByteArray());
        Ctl_Msg saved;
        QCOMPARE(A::encode(A::CineloopSaved{4, text}, saved), fileNameFits);
        QCOMPARE(A::decode<A::CineloopSaved>(saved).fileName, fileNameFits ? text : QByteArray());

        Ctl_Msg probe;
        QVERIFY(A::encode(A::ProbeConfig{text, {}, {}, {}, {}, {}}, probe));
        // Even the shortest row is far longer than the 32 bytes of this field, all of which are
        // used, with no terminator. The empty neighbour at 40 shows that the cut text does not run
        // on into it.
        QCOMPARE(A::decode<A::ProbeConfig>(probe).text8, QByteArray(32, 't'));
        QCOMPARE(A::decode<A::ProbeConfig>(probe).text40, QByteArray());
    }

    // A reader refuses a setting value without a terminator; the range of
    // limits still applies when only their default has none.
    void unterminatedTextsAreRefused()
    {
        Ctl_Msg msg;
        A::encode(A::Limits{7, 1, 9, 2, true, "5"}, msg);
        // The sixth field of the layout, the default value. Taking its position from the layout
        // keeps this test right if the field moves.
        const auto defaultField = std::get<5>(A::Limits::fields());
        msg.setFixed(defaultField.offset, defaultField.size, QByteArray(defaultField.size, 'd'));
        const A::Limits limits = A::decode<A::Limits>(msg);
        // An empty optional marks a text without a terminator, which is different from a text of
        // length zero.
        QVERIFY(!limits.defaultValue);
        QByteArray log;
        Cfg_Settings::SettingLimits cached;
        {
            // The capture lives only in this block, so output is back to normal before the checks
            // below can report a failure.
            StdoutCapture capture;
            cached = limits.settingLimits();
            log = capture.text();
        }
        QVERIFY2(log.contains("QVariantFromBuffer - Receive variant for id 7 not NULL terminated"), log);
        // The range given in the message survives, although its default value was refused.
        QCOMPARE(cached.maximum(), 9);
        QCOMPARE(cached.defaultValue(), QVariant(0)); // as if none had come

        // Reuses the message; what the limits left in the value field does not matter, as the
        // field is filled completely two lines on.
        A::encode(A::Setting{7, {}}, msg);
        const auto valueField = std::get<1>(A::Setting::fields());
        msg.setFixed(valueField.offset, valueField.size, QByteArray(valueField.size, 'v'));
        QVERIFY(!A::decode<A::Setting>(msg).value);
    }
};

QTEST_GUILESS_MAIN(TestCtlMsg)
#include "tst_ctlmsg.moc"
