#include "BootEnvironment.h"
#include "CommandRunner.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"
#include "Veltrin.h"

#include <QRegularExpression>
#include <QTest>

// The product helpers that do not depend on the unit's model: the boot
// environment (over the fw_printenv / fw_setenv stand-ins), the grid style
// names and the size fitting.
class TestProductHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheToolPrints_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("value");

        QTest::newRow("value and line end") << QByteArray("modelId=ZOL3\n") << true << QStringLiteral("ZOL3");
        QTest::newRow("blanks trimmed") << QByteArray("modelId=  ZOL3 \n") << true << QStringLiteral("ZOL3");
        QTest::newRow("empty value") << QByteArray("modelId=\n") << true << QString();
        // The name and the first "=" are cut off; later "=" signs belong to the value.
        QTest::newRow("value holding =") << QByteArray("modelId=a=b==c\n") << true << QStringLiteral("a=b==c");
        QTest::newRow("nothing printed") << QByteArray() << false
                                         << QStringLiteral("fw_printenv failed reading 'modelId', got ''");
        QTest::newRow("another variable") << QByteArray("model=ZOL3\n") << false
                                          << QStringLiteral("fw_printenv failed reading 'modelId', got 'model=ZOL3\n'");
        // modelId is in this output, but on the second line: the answer must begin with the name
        // asked for, so the read fails.
        QTest::newRow("whole environment")
            << QByteArray("baudrate=115200\nmodelId=ZOL3\n") << false
            << QStringLiteral("fw_printenv failed reading 'modelId', got 'baudrate=115200\nmodelId=ZOL3\n'");
    }

    void readsWhatTheToolPrints()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, ok);
        QFETCH(QString, value);
        TestDeviceRoot root;
        // The stub is in /usr/bin here and in /usr/sbin in
        // endOfOptionsOnlyWhereAnArgumentLooksLikeOne(), so the helper has to find the tool in
        // either place.
        QVERIFY(sim::StubTool::install(root.path(), QStringLiteral("/usr/bin/fw_printenv"), output));

        // No row expects this start text, so a helper that left the string alone would fail even
        // the row with the empty value.
        QString read = QStringLiteral("untouched");
        StdoutCapture capture;
        QCOMPARE(Veltrin::getUBootEnv(QStringLiteral("modelId"), read, false), ok);
        const QByteArray log = capture.text();
        QCOMPARE(read, value);
        QCOMPARE(sim::StubTool::calls(root.path(), QStringLiteral("/usr/bin/fw_printenv")),
            (QList<QStringList>{{QStringLiteral("modelId")}}));
        if (ok) {
            QCOMPARE(log, QByteArray());
        } else {
            QVERIFY2(log.contains("TRACE: ERROR: " + value.toUtf8()), log);
            // With quiet set, a failure leaves the caller's text alone and
            // prints nothing.
            QString quietValue = QStringLiteral("untouched");
            StdoutCapture quietCapture;
            QVERIFY(!Veltrin::getUBootEnv(QStringLiteral("modelId"), quietValue, true));
            QCOMPARE(quietCapture.text(), QByteArray());
            QCOMPARE(quietValue, QStringLiteral("untouched"));
        }
    }

    void readFailsWhenTheToolCannotRun()
    {
        TestDeviceRoot root; // no fw_printenv under it
        QString value;
        StdoutCapture capture;
        QVERIFY(!Veltrin::getUBootEnv(QStringLiteral("hwrev"), value, false));
        // The message stops after the name. A tool that ran but printed nothing gives "got ''" at
        // the end, so the two failures can be told apart.
        QCOMPARE(value, QStringLiteral("fw_printenv failed reading 'hwrev'"));
        QVERIFY(capture.text().contains("TRACE: ERROR: fw_printenv failed reading 'hwrev'\n"));
    }

    void writesAndRemovesThroughTheStandIn()
    {
        TestDeviceRoot root;
        const sim::BootEnvironment env(root.path());
        QVERIFY(env.install());

        // A value the user typed may look like an option of the tool or hold
        // "=": it is stored as it is.
        const QString typed = QStringLiteral("-s /tmp/script root=/dev/mmcblk0p2 'x' $(id)");
        // The quotes, blanks and $(id) come back unchanged only if the value travels as one
        // argument with no shell working on it, and the leading "-s" only if the tool does not
        // take it as an option.
        QVERIFY(Veltrin::setUBootEnv(QStringLiteral("serialId"), typed));
        QCOMPARE(env.value(QStringLiteral("serialId")), std::optional<QString>(typed));
        QString read;
        QVERIFY(Veltrin::getUBootEnv(QStringLiteral("serialId"), read, false));
        QCOMPARE(read, typed);

        // An empty value sets the variable empty; a null value removes it.
        QVERIFY(Veltrin::setUBootEnv(QStringLiteral("serialId"), QStringLiteral("")));
        // A null and an empty QString compare equal, so the optional is what proves presence:
        // filled means the variable exists without text, nullopt below means it is gone.
        QCOMPARE(env.value(QStringLiteral("serialId")), std::optional<QString>(QString()));
        QVERIFY(Veltrin::setUBootEnv(QStringLiteral("serialId"), QString()));
        QCOMPARE(env.value(QStringLiteral("serialId")), std::nullopt);

        // Other variables are left alone.
        QVERIFY(env.set(QStringLiteral("bootargs"), QStringLiteral("console=ttyS0,115200 quiet")));
        QVERIFY(Veltrin::setUBootEnv(QStringLiteral("modelId"), QStringLiteral("DEVEVADE2")));
        QCOMPARE(env.variables(),
            (QMap<QString, QString>{{QStringLiteral("bootargs"), QStringLiteral("console=ttyS0,115200 quiet")},
                {QStringLiteral("modelId"), QStringLiteral("DEVEVADE2")}}));
        QVERIFY(Veltrin::getUBootEnv(QStringLiteral("bootargs"), read, true));
        QCOMPARE(read, QStringLiteral("console=ttyS0,115200 quiet"));
    }

    // Older tools parse no options and would take "--" as a variable's name
    // (and exit 0): it only goes first when an argument could be taken as an
    // option, which no fixed name of the unit's variables can.
    void endOfOptionsOnlyWhereAnArgumentLooksLikeOne_data()
    {
        // The value column has three meanings: a text is stored, "" stores an empty value and
        // still passes an argument, and a null QString removes the variable, so the name goes out
        // alone.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("setArguments");
        QTest::addColumn<QStringList>("getArguments");
        QTest::newRow("plain") << "upgrade"
                               << "2.1" << QStringList{"upgrade", "2.1"} << QStringList{"upgrade"};
        QTest::newRow("removal") << "ipaddr" << QString() << QStringList{"ipaddr"} << QStringList{"ipaddr"};
        QTest::newRow("empty value") << "serialId"
                                     << "" << QStringList{"serialId", ""} << QStringList{"serialId"};
        // Only the write passes the value, so "--" goes first there; the read passes just the
        // name, which does not start with "-".
        QTest::newRow("value like an option")
            << "serialId"
            << "-s x" << QStringList{"--", "serialId", "-s x"} << QStringList{"serialId"};
        QTest::newRow("name like an option") << "-n"
                                             << "1" << QStringList{"--", "-n", "1"} << QStringList{"--", "-n"};
        QTest::newRow("removal of a name like an option")
            << "-n" << QString() << QStringList{"--", "-n"} << QStringList{"--", "-n"};
    }
    void endOfOptionsOnlyWhereAnArgumentLooksLikeOne()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        TestDeviceRoot root;
        QVERIFY(sim::StubTool::install(root.path(), QStringLiteral("/usr/sbin/fw_setenv")));
        QVERIFY(sim::StubTool::install(root.path(), QStringLiteral("/usr/sbin/fw_printenv")));
        QVERIFY(Veltrin::setUBootEnv(name, value));
        QString read;
        // The stub prints nothing, so this read fails; its result is left unchecked because the
        // recorded arguments are what counts.
        Veltrin::getUBootEnv(name, read, true);
        // value(0) gives an empty list when no call was recorded, so a missing call ends as a
        // failed comparison and not as an index out of range.
        QTEST(sim::StubTool::calls(root.path(), QStringLiteral("/usr/sbin/fw_setenv")).value(0), "setArguments");
        QTEST(sim::StubTool::calls(root.path(), QStringLiteral("/usr/sbin/fw_printenv")).value(0), "getArguments");
    }

    void writesAndReadsThroughToolsThatParseNoOptions()
    {
        TestDeviceRoot root;
        const sim::BootEnvironment env(root.path());
        QVERIFY(env.install(sim::BootEnvironment::Tools::NoOptions));
        QVERIFY(Veltrin::setUBootEnv(QStringLiteral("upgrade"), QStringLiteral("2.1")));
        // A tool of this kind reports success even when it takes "--" as a name, so the result of
        // the write proves little; comparing the full map would show a variable called "--".
        QCOMPARE(env.variables(), (QMap<QString, QString>{{QStringLiteral("upgrade"), QStringLiteral("2.1")}}));
        QString read;
        QVERIFY(Veltrin::getUBootEnv(QStringLiteral("upgrade"), read, false));
        QCOMPARE(read, QStringLiteral("2.1"));
        QVERIFY(Veltrin::setUBootEnv(QStringLiteral("upgrade"), QString()));
        QVERIFY(env.variables().isEmpty());
    }

    void standInAnswersLikeTheRealTool()
    {
        TestDeviceRoot root;
        const sim::BootEnvironment env(root.path());
        QVERIFY(env.install());
        QVERIFY(env.set(QStringLiteral("a"), QStringLiteral("1")));
        QVERIFY(env.set(QStringLiteral("ab"), QStringLiteral("x=y")));

        CommandResult r =
            CommandRunner::run(QStringLiteral("fw_printenv"), {QStringLiteral("ab"), QStringLiteral("a")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.standardOutput, QByteArray("ab=x=y\na=1\n"));

        r = CommandRunner::run(QStringLiteral("fw_printenv"), {QStringLiteral("missing")});
        QVERIFY(r.started);
        QVERIFY(r.exitCode != 0);
        QCOMPARE(r.standardOutput, QByteArray());
        QVERIFY(r.standardError.contains("\"missing\" not defined"));

        r = CommandRunner::run(QStringLiteral("fw_printenv"), {});
        QCOMPARE(r.standardOutput, QByteArray("a=1\nab=x=y\n"));

        // Several values are joined by blanks; a name with "=" is refused.
        QVERIFY(CommandRunner::run(
            QStringLiteral("fw_setenv"), {QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("q")})
                    .ok());
        QCOMPARE(env.value(QStringLiteral("c")), std::optional<QString>(QStringLiteral("p q")));
        QVERIFY(!CommandRunner::run(QStringLiteral("fw_setenv"), {QStringLiteral("c=d"), QStringLiteral("1")}).ok());
        QVERIFY(env.clear(QStringLiteral("c")));
        QCOMPARE(env.value(QStringLiteral("c")), std::nullopt);

        // Installing again keeps the variables.
        QVERIFY(env.install());
        QCOMPARE(env.variables().size(), 2);
    }

    void writeFailureIsLogged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("set") << QStringLiteral("1234")
                             << QStringLiteral("Failed to set u-boot environment variable serialId to 1234");
        QTest::newRow("unset") << QString() << QStringLiteral("Failed to unset u-boot environment variable serialId");
    }

    void writeFailureIsLogged()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        // A write can fail in two ways, with no tool to run or with a tool that ends in an error
        // (the stub installed with 1 as its last argument), and both must log the same line.
        for (const bool toolPresent : {false, true}) {
            TestDeviceRoot root;
            if (toolPresent)
                QVERIFY(sim::StubTool::install(root.path(), QStringLiteral("/usr/sbin/fw_setenv"), {}, 1));
            StdoutCapture capture;
            QVERIFY(!Veltrin::setUBootEnv(QStringLiteral("serialId"), value));
            const QList<QByteArray> lines = plainLogLines(capture.text());
            // The pattern covers a whole line, takes any digits after "Veltrin:" and matches the
            // escaped text literally. One matching line is enough, so other log lines may surround
            // it.
            const QRegularExpression expected(
                QStringLiteral("^ERROR: \\[Veltrin:\\d+\\]: ") + QRegularExpression::escape(line) + QLatin1Char('$'));
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QByteArray &l) { return expected.match(QString::fromUtf8(l)).hasMatch(); }),
                capture.text());
        }
    }

    void gridStyles()
    {
        // The position in this list is the number of the style: "Rect" is at 2 and
        // convertToGridType(2) gives GRID_RECT. Reordering the names would change what a number
        // means.
        QCOMPARE(Veltrin::getGridTypeOptions(),
            (QStringList{
                QStringLiteral("None"), QStringLiteral("Ticks"), QStringLiteral("Rect"), QStringLiteral("Circle")}));
        QCOMPARE(Veltrin::convertGridTypeToString(Veltrin::GRID_RECT), QStringLiteral("Rect"));
        // -1 and 4 lie just outside the positions 0 to 3 and fall back to "None".
        QCOMPARE(Veltrin::convertGridTypeToString(static_cast<Veltrin::GridType>(-1)), QStringLiteral("None"));
        QCOMPARE(Veltrin::convertGridTypeToString(static_cast<Veltrin::GridType>(4)), QStringLiteral("None"));

        QCOMPARE(Veltrin::convertToGridType(QStringLiteral("circle")), Veltrin::GRID_CIRCLE);
        QCOMPARE(Veltrin::convertToGridType(QStringLiteral("TICKS")), Veltrin::GRID_TICKS);
        QCOMPARE(Veltrin::convertToGridType(2), Veltrin::GRID_RECT);
        QCOMPARE(Veltrin::convertToGridType(QStringLiteral("3")), Veltrin::GRID_CIRCLE);
        QCOMPARE(Veltrin::convertToGridType(7), Veltrin::GRID_NONE);
        QCOMPARE(Veltrin::convertToGridType(-1), Veltrin::GRID_NONE);
        QCOMPARE(Veltrin::convertToGridType(QStringLiteral("Square")), Veltrin::GRID_NONE);
        QCOMPARE(Veltrin::convertToGridType(QVariant()), Veltrin::GRID_NONE);
    }

    void fitSizeToFactor()
    {
        // The result is the nearest multiple of the factor, but at least three times it: 50 / 40
        // rounds to 1, which is raised to 3 and gives 120, while 719 / 40 = 17.975 rounds to 18
        // and gives 720.
        QCOMPARE(Veltrin::fitSizeToFactor(50, 40), 120); // below three steps
        QCOMPARE(Veltrin::fitSizeToFactor(120, 40), 120);
        QCOMPARE(Veltrin::fitSizeToFactor(139, 40), 120);
        QCOMPARE(Veltrin::fitSizeToFactor(140, 40), 160); // a half rounds away from zero
        QCOMPARE(Veltrin::fitSizeToFactor(719, 40), 720);
        QCOMPARE(Veltrin::fitSizeToFactor(500, 0), 500); // no factor: nothing to fit
    }

    void keyboardConfig()
    {
        const Veltrin::KeyboardConfig withSide(1, 7, 18, "main.keys", "side.keys");
        // count() is the product of the first two arguments, 1 * 7 here and 2 * 6 = 12 below; the
        // third, 18 or 16, does not enter it.
        QCOMPARE(withSide.count(), 7);
        QVERIFY(withSide.hasSide());
        QCOMPARE(withSide.sideFile(), "side.keys");
        const Veltrin::KeyboardConfig withoutSide(2, 6, 16, "main.keys");
        QCOMPARE(withoutSide.count(), 12);
        QVERIFY(!withoutSide.hasSide());
        QCOMPARE(withoutSide.sideFile(), nullptr);
    }
};

// Runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestProductHelpers)
#include "tst_producthelpers.moc"
