#include "Cfg_Settings.h"
#include "Ctl_msg.h"
#include "StdoutCapture.h"

#include <QTest>

class TestCtlMsg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldsSitAtTheirOffsets()
    {
        Ctl_Msg msg;
        msg.type = Ctl_MsgTypes::CFG_MSG_SET;
        msg.status = 9;
        msg.setI32(Ctl_MsgField::ID, Cfg_Settings::GAIN);
        msg.setI32(Ctl_MsgField::FORMAT, Ctl_MsgPayload::APPLY_NORMAL);
        QVERIFY(msg.setText(Ctl_MsgField::VALUE, Ctl_MsgField::TEXT_SIZE, "27", Ctl_MsgField::VALUE_MAX_SEND));
        const QByteArray bytes(reinterpret_cast<const char *>(&msg), sizeof msg);
        QCOMPARE(bytes.size(), 1044);
        QCOMPARE(bytes.left(20), QByteArray("\x07\0\0\0\x09\0\0\0\x08\0\0\0\x02\0\0\0" "27\0\0", 20));
        QCOMPARE(bytes.mid(18).count('\0'), 1044 - 18);
    }

    void textFieldLimits()
    {
        Ctl_Msg msg;
        // 1002 bytes is the most a sender puts in; 1003 is refused.
        QVERIFY(msg.setText(16, 1004, QByteArray(1002, 'a'), Ctl_MsgField::VALUE_MAX_SEND));
        QVERIFY(!msg.setText(16, 1004, QByteArray(1003, 'a'), Ctl_MsgField::VALUE_MAX_SEND));
        QCOMPARE(msg.text(16, 1004), QByteArray()); // a refused text leaves the field empty

        // A reader accepts 1003 bytes and its terminator; 1004 without one is refused.
        std::memset(msg.args + 8, 'b', 1003);
        QVariant value(42);
        QCOMPARE(QVariantFromBuffer(msg, 16, value), CPF_OK);
        QCOMPARE(value.metaType().id(), QMetaType::QByteArray);
        QCOMPARE(value.toByteArray(), QByteArray(1003, 'b'));

        msg.args[8 + 1003] = 'b';
        msg.setI32(Ctl_MsgField::ID, 8);
        QVariant untouched(42);
        StdoutCapture capture;
        QCOMPARE(QVariantFromBuffer(msg, 16, untouched), CPF_INSUF_RES);
        QCOMPARE(untouched, QVariant(42));
        QVERIFY(capture.text().contains("QVariantFromBuffer - Receive variant for id 8 not NULL terminated"));
        QCOMPARE(msg.text(16, 1004).size(), 1004); // never read past the field
    }

    void logNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("get gain") << int(Ctl_MsgTypes::CFG_MSG_GET) << int(Cfg_Settings::GAIN) << "CFG_MSG_GET(GAIN)";
        QTest::newRow("get invalid") << int(Ctl_MsgTypes::CFG_MSG_GET) << -1 << "CFG_MSG_GET(-1)";
        QTest::newRow("set past the end") << int(Ctl_MsgTypes::CFG_MSG_SET) << 393 << "CFG_MSG_SET(393)";
        QTest::newRow("limits") << int(Ctl_MsgTypes::CFG_MSG_GET_LIMITS) << 73 << "CFG_MSG_GET_LIMITS(DEPTH_INDEX)";
        QTest::newRow("clear") << int(Ctl_MsgTypes::CFG_MSG_CLEAR_SETTING) << 0 << "CFG_MSG_CLEAR_SETTING(GRID)";
        QTest::newRow("metadata has no setting name") << int(Ctl_MsgTypes::CFG_MSG_GET_METADATA) << 8
                                                      << "CFG_MSG_GET_METADATA";
        QTest::newRow("kind 0") << 0 << 0 << "0";
        QTest::newRow("unnamed kind") << 54 << 0 << "54";
        QTest::newRow("last") << 66 << 0 << "66";
        QTest::newRow("record") << 1 << 0 << "CTL_MSG_RECORD_START";
    }

    void logNames()
    {
        QFETCH(int, kind);
        QFETCH(int, id);
        QFETCH(QString, name);
        Ctl_Msg msg;
        msg.type = kind;
        msg.setI32(Ctl_MsgField::ID, id);
        QCOMPARE(MsgString(msg), name);
    }

    void unansweredKindsNeverBlock()
    {
        using T = Ctl_MsgTypes;
        for (int kind : std::initializer_list<int>{T::CFG_MSG_SET, T::CFG_MSG_PUSH_NEW_LIMITS, T::CFG_MSG_PUSH_NEW_VALUE, T::CTL_MSG_UPDATE_SCREEN,
                         T::CTL_MSG_SET_ZOOM, T::CTL_MSG_AUDIO_USER_NOTIFICATION, T::CTL_MSG_VIEW_MODE_SET,
                         T::CTL_MSG_RESET_ALL_SETTINGS, T::CTL_MSG_SHUTDOWN, 0, 54, 66, -1, 1000})
            QVERIFY2(!Ctl_MsgAwaitsReply(kind), QByteArray::number(kind));
        for (int kind : std::initializer_list<int>{T::CFG_MSG_GET, T::CFG_MSG_GET_LIMITS, T::CTL_MSG_COMMUNICATION_SYNC, T::CTL_MSG_RECORD_START,
                         T::CTL_MSG_DSP_DRAW_CIRCLE, T::CTL_MSG_EXTRACT_METADATA})
            QVERIFY2(Ctl_MsgAwaitsReply(kind), QByteArray::number(kind));
    }
};

QTEST_GUILESS_MAIN(TestCtlMsg)
#include "tst_ctlmsg.moc"
