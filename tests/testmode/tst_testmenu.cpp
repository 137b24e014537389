// Script-test replies and test-mode menu definitions, read without widgets.

#include "testmode/TestMenu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace testmode;

namespace {

// Writes an entry as one short line, so that a table row can state all that was read and a
// mismatch shows both texts in full.
QString describe(const MenuEntry &e)
{
    // Indexed by the numeric value of EntryKind, so the letters must stay in the order of its
    // enumerators: slider, enum, check, combobox. A new kind needs a letter here, or the index
    // runs past the array.
    static const char kinds[] = {'S', 'E', 'C', 'L'};
    QString s = QStringLiteral("%1 %2#%3").arg(QLatin1Char(kinds[int(e.kind)])).arg(e.name).arg(e.id);
    // Tested before the kind, so a slider with options is written as a choice, without range: "S
    // Mode#2 [a|b|c] =2".
    if (!e.options.isEmpty())
        return s + QStringLiteral(" [%1] =%2").arg(e.options.join(QLatin1Char('|'))).arg(e.initialIndex);
    // For a numeric slider initialIndex holds the start value itself and not a position in a list.
    // Gain with default 4 and unit dB reads "S Gain#3 0..10/1 x0.5 d1 =4dB".
    if (e.kind == EntryKind::Slider)
        return s
            + QStringLiteral(" %1..%2/%3 x%4 d%5 =%6%7")
                  .arg(e.minimum)
                  .arg(e.maximum)
                  .arg(e.step)
                  .arg(double(e.scale))
                  .arg(e.decimals)
                  .arg(e.initialIndex)
                  .arg(e.unit);
    // What is left has no options and is a switch, where a non-zero initialIndex means on.
    return s + (e.initialIndex ? QStringLiteral(" On") : QStringLiteral(" Off"));
}

// The whole reading as one line: validity, tabs with their entries, then
// the top-level area when there is one.
QString describe(const TestMenu &menu)
{
    QStringList parts{menu.valid ? QStringLiteral("ok") : QStringLiteral("bad")};
    for (const MenuTab &tab : menu.tabs) {
        QStringList entries;
        for (const MenuEntry &e : tab.entries)
            entries << describe(e);
        parts << QStringLiteral("tab %1(%2)").arg(tab.title, entries.join(QStringLiteral("; ")));
    }
    // Goes by the flag and not by the number of entries, so an area that exists but is empty shows
    // as "top()" and can be told from no area at all.
    if (menu.hasTopLevel) {
        QStringList entries;
        for (const MenuEntry &e : menu.topLevel)
            entries << describe(e);
        parts << QStringLiteral("top(%1)").arg(entries.join(QStringLiteral("; ")));
    }
    // Inline sliders are written with their index first and F or P for the selector, as in "1:Gain
    // dB F 0..10/1 =4".
    for (const InlineSlider &s : menu.sliders)
        parts << QStringLiteral("%1:%2 %3 %4 %5..%6/%7 =%8")
                     .arg(s.index)
                     .arg(s.label, s.unit, s.fpar ? QStringLiteral("F") : QStringLiteral("P"))
                     .arg(s.minimum)
                     .arg(s.maximum)
                     .arg(s.step)
                     .arg(s.initial);
    return parts.join(QStringLiteral(" | "));
}

TestMenu definition(const QString &text)
{
    TestMenu menu;
    // Set before reading, so a "bad" result in the table means that readDefinition() itself
    // cleared the flag.
    menu.valid = true;
    readDefinition(text, menu);
    return menu;
}

} // namespace

// The tables build on one another: key lookup and item splitting first, then whole definitions
// that show the effects of both, then replies. Definitions and replies are compared through
// describe(), so a change to that format means changing the expected texts too.
class TestTestMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyLookup_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("value");
        // Needed as a column of its own because QString compares null and empty as equal; without
        // it an absent key and an empty value could not be told apart.
        QTest::addColumn<bool>("isNull");
        QTest::newRow("plain") << "Name=Gain,ID=3" << "ID=" << ',' << "3" << false;
        QTest::newRow("last pair") << "Name=Gain,ID=3" << "Name=" << ',' << "Gain" << false;
        QTest::newRow("absent") << "Name=Gain" << "ID=" << ',' << QString() << true;
        QTest::newRow("empty counts as absent") << "Name=,ID=1" << "Name=" << ',' << QString() << true;
        QTest::newRow("quoted comma kept, quotes gone") << "Name=\"Gain, rx\",ID=1" << "Name=" << ','
                                                        << "Gain, rx" << false;
        // The key is searched as plain text, with no regard to where a pair begins. "ID=" is first
        // found inside the name "xID=9", so the result is 9 and not 3.
        QTest::newRow("first occurrence wins") << "Name=xID=9,ID=3" << "ID=" << ',' << "9" << false;
        // The brace inside the quotes does not end the value; the one after c does. The quotes
        // themselves are dropped, which leaves a,b},c.
        QTest::newRow("options end at brace") << "opt={a,\"b}\",c},def=1" << "opt={" << '}' << "a,b},c" << false;
        QTest::newRow("unclosed quote runs to the end") << "Name=\"a,b" << "Name=" << ',' << "a,b" << false;
        QTest::newRow("case-sensitive") << "name=Gain" << "Name=" << ',' << QString() << true;
    }
    void keyLookup()
    {
        QFETCH(QString, body);
        QFETCH(QString, key);
        QFETCH(char, separator);
        QFETCH(QString, value);
        QFETCH(bool, isNull);
        const QString found = extractKeyValue(body, key, separator);
        QCOMPARE(found, value);
        QCOMPARE(found.isNull(), isNull);
    }

    void itemSplitting_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("braces protect commas") << "a={x,y},b" << QStringList{"a={x,y}", "b"};
        // Unlike the key lookup, splitting pays no heed to quotes. A quoted comma inside an entry
        // still survives, because the entry's braces protect it.
        QTest::newRow("quotes do not") << "a=\"x,y\",b" << QStringList{"a=\"x", "y\"", "b"};
        QTest::newRow("empty items dropped") << ",,a,,b," << QStringList{"a", "b"};
        QTest::newRow("nested braces") << "S={opt={a,b},c},d" << QStringList{"S={opt={a,b},c}", "d"};
        // The unmatched brace upsets the nesting, so the comma after it no longer counts as being
        // outside braces and the text stays in one piece.
        QTest::newRow("stray closing brace") << "}a,b" << QStringList{"}a,b"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void itemSplitting()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        QCOMPARE(splitCfg(list), items);
    }

    void definitions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("numeric slider")
            << "Slider={Name=Gain,ID=3,unit=dB,min=0,max=10,step=1,scale=0.5,decPlaces=1,def=4}"
            << "ok | top(S Gain#3 0..10/1 x0.5 d1 =4dB)";
        QTest::newRow("option slider") << "Slider={Name=Mode,ID=2,opt={a,b,c},def=2}" << "ok | top(S Mode#2 [a|b|c] =2)";
        // The key not given is decPlaces; min, max, step and scale are all there. One absent key
        // of the range is enough to refuse a numeric slider, while unit and def may be left out.
        QTest::newRow("slider without range")
            << "Slider={Name=Gain,ID=3,min=0,max=10,step=1,scale=1}" << "bad | top()";
        QTest::newRow("missing name") << "Enum={ID=3,opt={a}}" << "bad | top()";
        QTest::newRow("missing id") << "Enum={Name=X,opt={a}}" << "bad | top()";
        // With options def is an index, so 1 selects y. Without options it is a word compared
        // regardless of case, so "oN" switches on.
        QTest::newRow("enum options and switch") << "Enum={Name=A,ID=1,opt={x,y},def=1},Enum={Name=B,ID=2,def=oN}"
                                                 << "ok | top(E A#1 [x|y] =1; E B#2 On)";
        // The lookup treats an empty value as absent, so opt={} is the same as giving no options.
        QTest::newRow("empty options make a switch") << "Enum={Name=B,ID=2,opt={}}" << "ok | top(E B#2 Off)";
        QTest::newRow("empty options leave slider needing range")
            << "Slider={Name=G,ID=2,opt={}}" << "bad | top()";
        QTest::newRow("check without options stays a switch") << "Check={Name=C,ID=5,def=on}" << "ok | top(C C#5 On)";
        // A combobox names its default by item text, not by index: "two" is found at position 1.
        QTest::newRow("combobox default item")
            << "Combobox={Name=L,ID=7,opt={one,two,three},def=two}" << "ok | top(L L#7 [one|two|three] =1)";
        QTest::newRow("combobox default matching nothing starts on first")
            << "Combobox={Name=L,ID=7,opt={one,two},def=six}" << "ok | top(L L#7 [one|two] =0)";
        // "[] =0" comes from a list that holds one empty item. A list with no items would make
        // describe() write "Off" instead.
        QTest::newRow("combobox without options") << "Combobox={Name=L,ID=7}" << "ok | top(L L#7 [] =0)";
        QTest::newRow("quoted label keeps comma") << "Enum={Name=\"A, b\",ID=1}" << "ok | top(E A, b#1 Off)";
        // The lookup removes the quotes before the options are split, so "x,y" falls apart and the
        // list has three items.
        QTest::newRow("quotes in options keep no comma")
            << "Enum={Name=A,ID=1,opt={\"x,y\",z}}" << "ok | top(E A#1 [x|y|z] =0)";
        // Option lists keep empty items, unlike splitCfg(), which drops them; the indices of the
        // later options therefore stay as written.
        QTest::newRow("two commas give an empty option") << "Enum={Name=A,ID=1,opt={x,,z}}"
                                                         << "ok | top(E A#1 [x||z] =0)";
        // The name is read up to the comma as "AID=4", and the search for "ID=" then hits inside
        // it. The id becomes 4 and the real ID=9 is never reached.
        QTest::newRow("name runs into id") << "Enum={Name=AID=4,ID=9}" << "ok | top(E AID=4#4 Off)";
        // With no comma between them the two blocks are one item, and as the first occurrence of a
        // key wins, the values are those of A and nothing of B remains.
        QTest::newRow("two entries without comma form one")
            << "Slider={Name=A,ID=1,min=0,max=5,step=1,scale=1,decPlaces=0}"
               "Slider={Name=B,ID=2,min=1,max=9,step=2,scale=2,decPlaces=1}"
            << "ok | top(S A#1 0..5/1 x1 d0 =0)";
        // The keyword must stand at the very start of an item, so the two blanks after the comma
        // make the second entry unknown; it is skipped without making the definition bad.
        QTest::newRow("indented entry ignored") << "Enum={Name=A,ID=1},  Enum={Name=B,ID=2}" << "ok | top(E A#1 Off)";
        QTest::newRow("unknown keyword skipped") << "Knob={Name=A},Enum={Name=B,ID=2}" << "ok | top(E B#2 Off)";
        QTest::newRow("non-numbers read as zero")
            << "Slider={Name=G,ID=x,min=a,max=b,step=c,scale=d,decPlaces=e}" << "ok | top(S G#0 0..0/0 x0 d0 =0)";
        QTest::newRow("option index past the list selects first")
            << "Slider={Name=M,ID=2,opt={a,b},def=5},Enum={Name=E,ID=3,opt={a,b},def=-1}"
            << "ok | top(S M#2 [a|b] =0; E E#3 [a|b] =0)";
        QTest::newRow("keyword without brace has no body") << "Slider=Name=A,ID=1" << "bad | top()";
        QTest::newRow("keyword with brace only") << "Enum={" << "bad | top()";
        // Text outside the tab blocks forms the top-level area. Check stands between the two tabs
        // in the text but is reported after both.
        QTest::newRow("tabs in order with top level after")
            << "TAB=[NAME=\"First\",Enum={Name=A,ID=1}]Check={Name=C,ID=3}TAB=[NAME=Second,Enum={Name=B,ID=2}]"
            << "ok | tab First(E A#1 Off) | tab Second(E B#2 Off) | top(C C#3 Off)";
        // The title is what follows the equals sign of the first item, whatever the key is called;
        // the header must have exactly one such sign, as the next two rows show.
        QTest::newRow("other header key still titles") << "TAB=[TITLE=T]" << "ok | tab T()";
        QTest::newRow("header with two =") << "TAB=[NAME=a=b,Enum={Name=B,ID=2}]" << "bad";
        QTest::newRow("header without =") << "TAB=[Enum]" << "bad";
        QTest::newRow("separators only") << "TAB=[,]" << "bad";
        QTest::newRow("only tab blocks: no second area") << "TAB=[NAME=A]TAB=[NAME=B]" << "ok | tab A() | tab B()";
        // The comma left over after cutting out the tab is enough to create the top-level area,
        // though it holds no entry.
        QTest::newRow("separator left gives an empty area") << "TAB=[NAME=A],"
                                                            << "ok | tab A() | top()";
        QTest::newRow("combobox in tab skipped")
            << "TAB=[NAME=A,Combobox={Name=L,ID=1},Enum={Name=E,ID=2}]" << "ok | tab A(E E#2 Off)";
        // Both tabs are read, and neither block leaves text behind for the top-level area, where
        // just the Enum remains.
        QTest::newRow("repeated tab block cut everywhere")
            << "TAB=[NAME=A]TAB=[NAME=A]Enum={Name=E,ID=2}" << "ok | tab A() | tab A() | top(E E#2 Off)";
        // Neither the tab nor the top level shows up: the faulty tab is not added and reading ends
        // before the rest of the text.
        QTest::newRow("bad entry in tab stops reading") << "TAB=[NAME=A,Enum={ID=1}]Enum={Name=E,ID=2}" << "bad";
    }
    void definitions()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        QCOMPARE(describe(definition(text)), read);
    }

    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("read");
        QTest::newRow("empty") << "" << int(ReplyKind::Empty) << "bad";
        // Seven comma-separated fields make a slider: label, unit, selector, minimum, maximum,
        // step and start value. Backslashes separate sliders, which are numbered from 1, and the
        // selector ignores case.
        QTest::newRow("inline two sliders") << "Gain,dB,true,0,10,1,4\\Rate,Hz,FALSE,-5,5,1,0" << int(ReplyKind::Inline)
                                            << "ok | 1:Gain dB F 0..10/1 =4 | 2:Rate Hz P -5..5/1 =0";
        QTest::newRow("selector contains true") << "A,,untrue,0,1,1,0" << int(ReplyKind::Inline)
                                                << "ok | 1:A  F 0..1/1 =0";
        QTest::newRow("selector other word") << "A,,yes,0,1,1,0" << int(ReplyKind::Inline) << "bad";
        // The backslash opens a second, empty piece, which is invalid. The slider before it stays
        // in the list, so callers must look at valid and not just at the sliders.
        QTest::newRow("trailing backslash") << "A,,true,0,1,1,0\\" << int(ReplyKind::Inline)
                                            << "bad | 1:A  F 0..1/1 =0";
        QTest::newRow("six fields") << "A,,true,0,1,1" << int(ReplyKind::Inline) << "bad";
        QTest::newRow("no comma") << "hello" << int(ReplyKind::Inline) << "bad";
        // Stricter than a definition, where a text that is no number reads as zero: here "1x"
        // makes the reply invalid.
        QTest::newRow("number must convert") << "A,,true,0,1x,1,0" << int(ReplyKind::Inline) << "bad";
        QTest::newRow("file path with =") << "file=/tmp/a=b" << int(ReplyKind::File) << "bad";
        // The kind follows from the prefix alone, so it is File even if nothing can be read.
        QTest::newRow("file missing") << "file=/nowhere/menu.cfg" << int(ReplyKind::File) << "bad";
    }
    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(int, kind);
        QFETCH(QString, read);
        const TestMenu menu = readReply(reply);
        QCOMPARE(int(menu.kind), kind);
        QCOMPARE(describe(menu), read);
    }

    void errorReplyKeepsMessage()
    {
        TestMenu menu = readReply(QStringLiteral("ERROR=probe: no answer = timeout"));
        QCOMPARE(menu.kind, ReplyKind::Error);
        // Everything after the first equals sign belongs to the message, further equals signs
        // included.
        QCOMPARE(menu.error, QStringLiteral("probe: no answer = timeout"));
        QCOMPARE(readReply(QStringLiteral("ERROR=")).error, QString());
        // Prefixes are case-sensitive: this is an (invalid) inline reply.
        QCOMPARE(readReply(QStringLiteral("error=x")).kind, ReplyKind::Inline);
    }

    // The index must fit the low 8 bits of the value each slider sends.
    void inlineSliderCountIsBounded()
    {
        QStringList pieces;
        for (int i = 0; i < kMaxInlineSliders; ++i)
            pieces << QStringLiteral("S%1,,true,0,1,1,0").arg(i);
        TestMenu menu = readReply(pieces.join(QLatin1Char('\\')));
        QVERIFY(menu.valid);
        // Numbering starts at 1, so the last index equals the number of sliders, and 255 is the
        // largest value that fits in 8 bits. The next slider would be 256, and then the whole
        // reply is refused instead of being cut short.
        QCOMPARE(menu.sliders.last().index, 255);
        pieces << QStringLiteral("over,,true,0,1,1,0");
        menu = readReply(pieces.join(QLatin1Char('\\')));
        QVERIFY(!menu.valid);
    }

    // The file is named by its device path; line breaks carry no meaning,
    // blanks do.
    void fileReplyReadsUnderDeviceRoot()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Must be set before readReply(), which has to find /tmp/menu.cfg below the temporary
        // folder.
        qputenv("VELTRIN_ROOT", root.path().toUtf8());
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/tmp")));
        QFile file(root.path() + QStringLiteral("/tmp/menu.cfg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Breaks are placed after a comma and inside a number: "max=", a break and "10" must read
        // as 10. Once the breaks are gone, the last Enum still has two blanks in front and is
        // ignored, so "Lost" does not appear.
        file.write("TAB=[NAME=Tx,\r\nSlider={Name=Gain,ID=3,min=0,max=\n10,step=1,scale=0.5,decPlaces=1}]\n"
                   "Enum={Name=Mode,ID=4,opt={a,b}},\n  Enum={Name=Lost,ID=5}\n");
        // Closing flushes the buffered text, so that readReply() finds the whole file on disk.
        file.close();
        const TestMenu menu = readReply(QStringLiteral("file=/tmp/menu.cfg"));
        QCOMPARE(menu.path, QStringLiteral("/tmp/menu.cfg"));
        QCOMPARE(describe(menu), QStringLiteral("ok | tab Tx(S Gain#3 0..10/1 x0.5 d1 =0) | top(E Mode#4 [a|b] =0)"));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\n\n");
        file.close();
        QVERIFY(!readReply(QStringLiteral("file=/tmp/menu.cfg")).valid);
        // The temporary folder is deleted when the function returns, so the variable must not go
        // on pointing to it.
        qunsetenv("VELTRIN_ROOT");
    }
};

// The guiless form creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestTestMenu)
#include "tst_testmenu.moc"
