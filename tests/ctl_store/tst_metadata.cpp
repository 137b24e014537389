/*
 * Exercises Ilc_MetaData, a text record of limited capacity whose entries read KEY=value, each
 * closed by a backtick, with one NUL after the last. The same text moves between three forms: the
 * extract file, which puts a line with the byte count before it, the record in memory, and the
 * block, which puts an eight byte tag before it. Cases that use the extract path make a
 * TestDeviceRoot first, because the path lies under it. Refusals are often followed by a look at
 * the whole text, to show that the record kept what it had.
 */
#include "Cfg_Settings.h"
#include "Ilc_MetaData.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QFile>
#include <QTest>

#include <climits>
#include <cstring>

namespace {
const QString Fixture = QStringLiteral(VELTRIN_TEST_DATA "/metadata/meta.raw");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record's text with its NUL, as save() gives it.
QByteArray saved(const Ilc_MetaData &record)
{
    // The buffer starts as 0xff bytes, so a byte that save() leaves unwritten shows up in the
    // comparison; the size from getSize() already counts the NUL.
    QByteArray bytes(static_cast<int>(record.getSize()), '\xff');
    if (record.save(reinterpret_cast<unsigned char *>(bytes.data()), record.getSize()) != CPF_OK)
        return QByteArray("save failed");
    return bytes;
}

Cpf_Status loadText(Ilc_MetaData &record, const QByteArray &text)
{
    // Passes the bytes with just the length the caller chose and adds no NUL: whether the text has
    // one is part of what the cases test.
    return record.load(reinterpret_cast<const unsigned char *>(text.constData()), static_cast<unsigned>(text.size()));
}

QByteArray value(const Ilc_MetaData &record, const char *key, Cpf_Status *status = nullptr)
{
    char out[256];
    // With the buffer full of 'x', an empty result for a missing key shows that getStringForKey()
    // wrote the NUL itself; the QByteArray made below needs that NUL to find its end.
    std::memset(out, 'x', sizeof out);
    const Cpf_Status s = record.getStringForKey(key, out, sizeof out);
    if (status)
        *status = s;
    return QByteArray(out);
}
} // namespace

class TestMetaData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The extract of the control manager, the record and the block inside
    // saved files carry the same bytes: nothing is added, lost or reordered.
    void extractRecordAndBlockRoundTrip()
    {
        TestDeviceRoot root;
        const QByteArray fixture = readAll(Fixture);
        QVERIFY(!fixture.isEmpty());
        QVERIFY(root.writeFile(QStringLiteral("/tmp/meta.raw"), fixture));
        QCOMPARE(Ilc_MetaData::extractPath(), root.file(QStringLiteral("/tmp/meta.raw")));

        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.loadExtract(), CPF_OK);
        // The text is what follows the count line, its NUL included, which is why it can be
        // compared with getSize() and saved() directly.
        const QByteArray text = fixture.mid(fixture.indexOf('\n') + 1);
        QCOMPARE(record.getSize(), unsigned(text.size()));
        QCOMPARE(saved(record), text);
        QCOMPARE(value(record, "CLINIC_NAME"), QByteArray("Tier\xc3\xa4rzte am Hof"));

        // Block: tag, text, NUL; read back into another record.
        const QByteArray block = record.block();
        QCOMPARE(block, QByteArray("Metadat1") + text);
        QVERIFY(Ilc_MetaData::isBlock(reinterpret_cast<const unsigned char *>(block.constData()), block.size()));
        Ilc_MetaData fromBlock(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(fromBlock.loadBlock(reinterpret_cast<const unsigned char *>(block.constData()), block.size()), CPF_OK);
        QCOMPARE(saved(fromBlock), text);

        // Extract written again: identical file.
        const QString again = root.file(QStringLiteral("/again.raw"));
        QCOMPARE(fromBlock.saveExtract(again), CPF_OK);
        // saveExtract() writes the count line anew, so an identical file also proves the form of
        // that line.
        QCOMPARE(readAll(again), fixture);

        QByteArray raw;
        QCOMPARE(Ilc_MetaData::readExtract(Fixture, 1 << 20, &raw), CPF_OK);
        QCOMPARE(raw, text);
    }

    void textLayoutOfStoredEntries()
    {
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        // An empty record already has size 1, for its NUL. The two stores below add 14 bytes for
        // MODEL_ID=ZOL3 with its backtick and 17 for PATIENT_NAME=Rex with its backtick, which
        // makes 32.
        QCOMPARE(record.getSize(), 1u);
        QCOMPARE(record.setStringForKey("MODEL_ID", "ZOL3"), CPF_OK);
        QCOMPARE(record.setStringForKey("PATIENT_NAME", "Rex"), CPF_OK);
        QCOMPARE(QByteArray(record.text()), QByteArray("MODEL_ID=ZOL3`PATIENT_NAME=Rex`"));
        QCOMPARE(record.getSize(), 32u); // 31 bytes of text and the NUL

        // Storing again moves the key to the end, once; a backtick in a value
        // becomes an apostrophe; "=" and empty values are kept.
        QCOMPARE(record.setStringForKey("MODEL_ID", "a`b=c"), CPF_OK);
        QCOMPARE(record.setStringForKey("NOTE", ""), CPF_OK);
        QCOMPARE(QByteArray(record.text()), QByteArray("PATIENT_NAME=Rex`MODEL_ID=a'b=c`NOTE=`"));
        QCOMPARE(record.removeKey("PATIENT_NAME"), CPF_OK);
        QCOMPARE(record.removeKey("ABSENT"), CPF_OK);
        QCOMPARE(record.removeKey(""), CPF_NUL_PTR);
        QCOMPARE(record.removeKey(nullptr), CPF_NUL_PTR);
        QCOMPARE(QByteArray(record.text()), QByteArray("MODEL_ID=a'b=c`NOTE=`"));

        // Keys that would break the text are refused and change nothing.
        QCOMPARE(record.setStringForKey("A=B", "1"), CPF_INV_VAL);
        QCOMPARE(record.setStringForKey("A`B", "1"), CPF_INV_VAL);
        QCOMPARE(record.setStringForKey("", "1"), CPF_INV_VAL);
        // A null pointer gives CPF_INSUF_RES, the status a full record gives too, so a caller
        // cannot tell the two apart by it; an empty key gives CPF_INV_VAL.
        QCOMPARE(record.setStringForKey(nullptr, "1"), CPF_INSUF_RES);
        QCOMPARE(record.setStringForKey("NOTE", nullptr), CPF_INSUF_RES);
        QCOMPARE(QByteArray(record.text()), QByteArray("MODEL_ID=a'b=c`NOTE=`"));
    }

    void keyLookup_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected");
        // The sample ends without a closing backtick, and "ID=" stands in it twice, once at the
        // end of a longer key and once inside a value. A key counts only at the start of the text
        // or right after a backtick, and only when "=" follows it, so "ID" and "PATIENT" are both
        // missing here.
        const QByteArray t("PATIENT_ID=7`X=ID=3`NOTE=`LAST=end");
        QTest::newRow("first entry") << t << QByteArray("PATIENT_ID") << 0 << QByteArray("7");
        QTest::newRow("key is a suffix of another key") << t << QByteArray("ID") << 2 << QByteArray();
        QTest::newRow("key is a prefix of another key") << t << QByteArray("PATIENT") << 2 << QByteArray();
        QTest::newRow("key text inside a value") << QByteArray("X=ID=3`") << QByteArray("ID") << 2 << QByteArray();
        QTest::newRow("after a backtick") << t << QByteArray("X") << 0 << QByteArray("ID=3");
        QTest::newRow("empty value") << t << QByteArray("NOTE") << 0 << QByteArray();
        QTest::newRow("value without closing backtick") << t << QByteArray("LAST") << 0 << QByteArray("end");
        QTest::newRow("missing") << t << QByteArray("GAIN") << 2 << QByteArray();
        QTest::newRow("empty record") << QByteArray() << QByteArray("GAIN") << 2 << QByteArray();
    }

    void keyLookup()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        // The NUL is added so that load() does not turn the last character into one, and so that
        // the empty record is loaded as 1 byte: a length of 0 would be refused.
        QCOMPARE(loadText(record, text + '\0'), CPF_OK);
        Cpf_Status s;
        QCOMPARE(value(record, key.constData(), &s), expected);
        QCOMPARE(int(s), status);
    }

    void outputBufferLimits()
    {
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.setStringForCfgSetting(Cfg_Settings::MODEL_ID, "ABCDEFGHIJKLMNOPQRST"), CPF_OK);
        char out[17];
        std::memset(out, 'x', sizeof out);
        // Of the 20 letters, 15 fit beside the NUL in 16 bytes. The value is cut without notice:
        // the status is still CPF_OK. The array is one byte longer than the length given, and that
        // byte has to stay 'x'.
        QCOMPARE(record.getStringForCfgSetting(Cfg_Settings::MODEL_ID, out, 16), CPF_OK);
        QCOMPARE(QByteArray(out), QByteArray("ABCDEFGHIJKLMNO"));
        QCOMPARE(out[16], 'x'); // nothing written past the given length
        QCOMPARE(record.getStringForKey("MODEL_ID", out, 1), CPF_OUT_OF_RANGE);
        QCOMPARE(record.getStringForKey("MODEL_ID", nullptr, 16), CPF_OUT_OF_RANGE);
        QCOMPARE(record.getStringForKey(nullptr, out, 16), CPF_OUT_OF_RANGE);

        // An id without a name.
        bool flag = true;
        QCOMPARE(record.getStringForCfgSetting(394, out, 16), CPF_UNKNOWN_ERROR);
        QCOMPARE(record.getBooleanForCfgSetting(394, &flag), CPF_UNKNOWN_ERROR);
        QVERIFY(!flag);
        QCOMPARE(record.setIntegerForCfgSetting(394, 1), CPF_UNKNOWN_ERROR);
        QCOMPARE(QByteArray(record.text()), QByteArray("MODEL_ID=ABCDEFGHIJKLMNOPQRST`"));
    }

    // Storing decides whether the new entry fits before touching the text:
    // the boundary is exact, and a refused value keeps the earlier one.
    void storeFitsExactlyAndKeepsOldValueWhenFull()
    {
        // The capacity includes the NUL. In the sum below, the 4 is the entry of A, and the 3
        // stands for the "=", the closing backtick and the NUL.
        Ilc_MetaData record(32);
        QCOMPARE(record.setStringForKey("A", "1"), CPF_OK); // "A=1`", 4 bytes
        // 4 + len("KEY") + 23 + 3 = 33 > 32; 22 characters make exactly 32.
        QCOMPARE(record.setStringForKey("KEY", QByteArray(23, 'v').constData()), CPF_INSUF_RES);
        QCOMPARE(record.setStringForKey("KEY", QByteArray(22, 'v').constData()), CPF_OK);
        QCOMPARE(record.getSize(), 32u);
        QCOMPARE(QByteArray(record.text()), "A=1`KEY=" + QByteArray(22, 'v') + '`');

        // Full record: a longer value for a present key is refused and the
        // old value stays; a shorter one replaces it.
        QCOMPARE(record.setStringForKey("A", "12"), CPF_INSUF_RES);
        QCOMPARE(value(record, "A"), QByteArray("1"));
        QCOMPARE(record.setStringForKey("KEY", QByteArray(23, 'w').constData()), CPF_INSUF_RES);
        QCOMPARE(value(record, "KEY"), QByteArray(22, 'v'));
        QCOMPARE(record.setStringForKey("KEY", "short"), CPF_OK);
        QCOMPARE(QByteArray(record.text()), QByteArray("A=1`KEY=short`"));
        // The entry being replaced makes room for its successor.
        QCOMPARE(record.setStringForKey("KEY", QByteArray(22, 'z').constData()), CPF_OK);
        QCOMPARE(record.getSize(), 32u);
    }

    void numbersAndBooleans_data()
    {
        // Statuses here are plain numbers, 0 for success and 3 for a failed conversion. A status
        // of 3 can still come with a value: a number beyond int is held at INT_MAX or INT_MIN, and
        // one too large for a double gives infinity.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("intStatus");
        QTest::addColumn<int>("intValue");
        QTest::addColumn<int>("doubleStatus");
        QTest::addColumn<double>("doubleValue");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("zero") << QByteArray("0") << 0 << 0 << 0 << 0.0 << false;
        QTest::newRow("letters") << QByteArray("abc") << 3 << 0 << 3 << 0.0 << false;
        QTest::newRow("trailing text") << QByteArray("12px") << 0 << 12 << 0 << 12.0 << false;
        QTest::newRow("eleven nines") << QByteArray("99999999999") << 3 << INT_MAX << 0 << 99999999999.0 << false;
        QTest::newRow("smallest int") << QByteArray("-2147483648") << 0 << INT_MIN << 0 << -2147483648.0 << false;
        QTest::newRow("below int") << QByteArray("-2147483649") << 3 << INT_MIN << 0 << -2147483649.0 << false;
        QTest::newRow("fraction") << QByteArray("2.5") << 0 << 2 << 0 << 2.5 << false;
        QTest::newRow("double overflow") << QByteArray("1e999") << 0 << 1 << 3 << qInf() << false;
        QTest::newRow("double underflow") << QByteArray("1e-999") << 0 << 1 << 3 << 0.0 << false;
        QTest::newRow("true") << QByteArray("true") << 3 << 0 << 3 << 0.0 << true;
        // A text counts as true when it starts with "true" in lower case, so this row is true and
        // "True" is not.
        QTest::newRow("true and more") << QByteArray("trueish") << 3 << 0 << 3 << 0.0 << true;
        QTest::newRow("capital True") << QByteArray("True") << 3 << 0 << 3 << 0.0 << false;
        QTest::newRow("false") << QByteArray("false") << 3 << 0 << 3 << 0.0 << false;
    }

    void numbersAndBooleans()
    {
        QFETCH(QByteArray, text);
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.setStringForKey("K", text.constData()), CPF_OK);
        int i = -7;
        double d = -7;
        bool b = true;
        QTEST(int(record.getIntegerForKey("K", &i)), "intStatus");
        QTEST(i, "intValue");
        QTEST(int(record.getDoubleForKey("K", &d)), "doubleStatus");
        QTEST(d, "doubleValue");
        // Succeeds in each row, unlike the number getters: a text that does not start with "true"
        // is false, not an error.
        QCOMPARE(record.getBooleanForKey("K", &b), CPF_OK);
        QTEST(b, "boolean");

        QCOMPARE(record.getIntegerForKey("MISSING", &i), CPF_INV_VAL);
        QCOMPARE(record.getBooleanForKey("MISSING", &b), CPF_INV_VAL);
        // In the rows where b was true before, this shows that a missing key also resets the
        // caller's variable to false.
        QVERIFY(!b);
    }

    void numberFormats()
    {
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.setDoubleForKey("D", 2.5), CPF_OK);
        QCOMPARE(record.setIntegerForKey("I", -42), CPF_OK);
        QCOMPARE(record.setBooleanForKey("B", true), CPF_OK);
        QCOMPARE(record.setBooleanForCfgSetting(Cfg_Settings::CFM, false), CPF_OK);
        QCOMPARE(QByteArray(record.text()), QByteArray("D=2.500000`I=-42`B=true`CFM=false`"));
        // "%f" of 1e300 needs 308 characters: refused, the old value stays.
        QCOMPARE(record.setDoubleForKey("D", 1e300), CPF_INSUF_RES);
        QCOMPARE(value(record, "D"), QByteArray("2.500000"));
    }

    // Loading never reads or writes outside the buffer and never leaves a
    // text without its NUL.
    void loadBounds()
    {
        Ilc_MetaData record(16);
        QCOMPARE(loadText(record, "A=1`"), CPF_OK);
        QCOMPARE(QByteArray(record.text()), QByteArray("A=1")); // no NUL: the last byte becomes it

        const QByteArray exact = "B=22222222222`C" + QByteArray(1, '\0');
        QCOMPARE(exact.size(), 16);
        QCOMPARE(loadText(record, exact), CPF_OK);
        QCOMPARE(record.getSize(), 16u);
        QCOMPARE(value(record, "B"), QByteArray("22222222222"));

        const QByteArray tooLong(17, 'x');
        QCOMPARE(loadText(record, tooLong), CPF_OUT_OF_RANGE);
        QCOMPARE(record.load(reinterpret_cast<const unsigned char *>("x"), 0u), CPF_OUT_OF_RANGE);
        QCOMPARE(record.load(static_cast<const unsigned char *>(nullptr), 4u), CPF_NUL_PTR);
        QCOMPARE(QByteArray(record.text()), QByteArray("B=22222222222`C")); // unchanged by refused loads

        // A shorter load after a longer one leaves nothing of the old text.
        QCOMPARE(loadText(record, QByteArray("D=4`", 5)), CPF_OK);
        QCOMPARE(saved(record), QByteArray("D=4`", 5));
        QCOMPARE(value(record, "C"), QByteArray());

        // Entry without closing backtick at the end of the text: removed whole.
        QCOMPARE(loadText(record, QByteArray("A=1`B=2\0", 8)), CPF_OK);
        QCOMPARE(record.removeKey("B"), CPF_OK);
        QCOMPARE(QByteArray(record.text()), QByteArray("A=1`"));

        unsigned char small[4];
        // save() takes a length from getSize() up to the capacity, here 5 to 16; the 4 here and
        // the 17 below lie just outside.
        QCOMPARE(record.save(small, 4), CPF_OUT_OF_RANGE); // needs 5
        unsigned char large[17];
        QCOMPARE(record.save(large, 17), CPF_OUT_OF_RANGE); // more than the capacity
        QCOMPARE(record.save(nullptr, 5), CPF_NUL_PTR);

        // A block with nothing after its tag, and bytes that are no block.
        const unsigned char tagOnly[] = {'M', 'e', 't', 'a', 'd', 'a', 't', '1'};
        QVERIFY(Ilc_MetaData::isBlock(tagOnly, 8));
        QCOMPARE(record.loadBlock(tagOnly, 8), CPF_OUT_OF_RANGE);
        QCOMPARE(record.loadBlock(reinterpret_cast<const unsigned char *>("Metadat2A=1"), 11), CPF_INV_VAL);
        QCOMPARE(QByteArray(record.text()), QByteArray("A=1`"));
    }

    void extractBounds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("printed");
        const QByteArray rec("MODEL_ID=ZOL3`\0", 15);
        QTest::newRow("good") << "15\n" + rec << 0 << QByteArray("MODEL_ID=ZOL3`") << QByteArray();
        QTest::newRow("blanks around the count")
            << " 15 \r\n" + rec << 0 << QByteArray("MODEL_ID=ZOL3`") << QByteArray();
        QTest::newRow("record without NUL") << QByteArray("4\nA=1`") << 0 << QByteArray("A=1") << QByteArray();
        QTest::newRow("count larger than the file")
            << "40\n" + rec << 3 << QByteArray()
            << QByteArray(
                   "Ilc_MetaData.cpp load - Ilc_Metadata error loading metadata tag; expected 40 bytes but got 15\n");
        QTest::newRow("count zero") << "0\n" + rec << 3 << QByteArray() << QByteArray();
        QTest::newRow("count above the capacity")
            << "4097\n" + QByteArray(4097, 'a') << 3 << QByteArray() << QByteArray();
        QTest::newRow("huge count") << "99999999999999999999\n" + rec << 3 << QByteArray() << QByteArray();
        QTest::newRow("negative count") << "-15\n" + rec << 3 << QByteArray() << QByteArray();
        QTest::newRow("count with letters") << "15x\n" + rec << 3 << QByteArray() << QByteArray();
        QTest::newRow("no count line") << rec << 3 << QByteArray() << QByteArray();
        QTest::newRow("count line too long") << QByteArray(31, '0') + "15\n" + rec << 3 << QByteArray() << QByteArray();
        QTest::newRow("empty file") << QByteArray() << 3 << QByteArray() << QByteArray();
    }

    void extractBounds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, printed);
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/tmp/meta.raw"), file));
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.setStringForKey("OLD", "value"), CPF_OK);
        StdoutCapture capture;
        QTEST(int(record.loadExtract()), "status");
        QCOMPARE(capture.text(), printed);
        // A failed load leaves an empty record, never the previous text.
        QCOMPARE(QByteArray(record.text()), text);

        // The raw reader (export) takes the same bytes, or nothing.
        QByteArray raw("stale");
        QTEST(int(Ilc_MetaData::readExtract(Ilc_MetaData::extractPath(), 4096, &raw)), "status");
        // In the rows that succeed the raw bytes keep their last character: A=1 with its backtick
        // stays four bytes here, although the record turns the backtick into the NUL. An empty
        // text marks the failing rows, and there "stale" has to be gone.
        QCOMPARE(raw, text.isEmpty() ? QByteArray() : file.mid(file.indexOf('\n') + 1));
    }

    void missingExtract()
    {
        TestDeviceRoot root;
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.setStringForKey("OLD", "value"), CPF_OK);
        QCOMPARE(record.loadExtract(), CPF_FILE_ERROR);
        QCOMPARE(record.getSize(), 1u);
        QByteArray raw;
        QCOMPARE(Ilc_MetaData::readExtract(Ilc_MetaData::extractPath(), 4096, &raw), CPF_FILE_ERROR);
    }

    // A lying count far above what the file holds is refused before any
    // buffer is made for it, whatever limit the caller allows.
    void readExtractRefusesLyingCountWithoutAllocating()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/tmp/meta.raw"), QByteArray("2000000000\nA=1`\0", 16)));
        QByteArray raw;
        // UINT_MAX takes the limit out of play: 2000000000 is below it, so the refusal has to come
        // from comparing the count with the 5 bytes that follow the line.
        QCOMPARE(Ilc_MetaData::readExtract(Ilc_MetaData::extractPath(), UINT_MAX, &raw), CPF_OUT_OF_RANGE);
        QVERIFY(raw.isEmpty());
    }

    void cloneTakesTheOtherCapacity()
    {
        Ilc_MetaData big(64);
        QCOMPARE(big.setStringForKey("K", QByteArray(50, 'b').constData()), CPF_OK);
        Ilc_MetaData small(8);
        // The text of big takes 54 bytes with its NUL and would not fit the old 8, so clone() has
        // to bring the capacity along with the text.
        QCOMPARE(small.clone(&big), CPF_OK);
        QCOMPARE(small.getCapacity(), 64u);
        QCOMPARE(saved(small), saved(big));

        Ilc_MetaData tiny(4);
        QCOMPARE(tiny.setStringForKey("A", ""), CPF_OK);
        QCOMPARE(big.clone(&tiny), CPF_OK);
        QCOMPARE(big.getCapacity(), 4u);
        QCOMPARE(QByteArray(big.text()), QByteArray("A=`"));
        // The entry of A and the NUL fill the 4 bytes taken over from tiny, so the three bytes for
        // an empty B are refused although big began with 64.
        QCOMPARE(big.setStringForKey("B", ""), CPF_INSUF_RES);
        QCOMPARE(big.clone(nullptr), CPF_INV_VAL);
    }

    void dumps()
    {
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(record.setStringForKey("A", "1"), CPF_OK);
        QCOMPARE(record.setStringForKey("B", "2"), CPF_OK);
        StdoutCapture capture;
        QCOMPARE(record.dump(), CPF_OK);
        QCOMPARE(record.rawdump(), CPF_OK);
        // dump() writes one entry per line without the backticks, and rawdump() writes the text as
        // stored, between brackets. One capture spans both calls, so their order is fixed by this
        // comparison too.
        QCOMPARE(capture.text(), QByteArray("A=1\nB=2\n\n[A=1`B=2`]\n"));
    }
};

QTEST_GUILESS_MAIN(TestMetaData)
#include "tst_metadata.moc"
