// The current patient as the group of PATIENT_* settings: choosing a patient
// by key, by RFID tag or from a record writes the group in one fixed order,
// clearing empties it in the same order, and a choice that finds nobody or
// fails leaves it as it was. Against the control-manager stand-in, which
// records every write in the order it arrives, with the patient database in
// the test's device root.

#include "Catchup.h"
#include "FrontEndTest.h"

#include "BasePatientDialog.h"
#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "VeltrinApplication.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

// The group in the order it is written.
const QList<S::SettingId> kGroup = {S::PATIENT_KEY, S::PATIENT_NAME, S::PATIENT_SPECIES, S::PATIENT_ID,
    S::PATIENT_OWNER, S::PATIENT_GENDER, S::PATIENT_NEUTERED, S::PATIENT_BIRTHDATE, S::PATIENT_AGE, S::PATIENT_WEIGHT,
    S::PATIENT_RFID_TAG, S::PATIENT_DIRECTORY, S::LAST_LOAD_DIR};

using Write = QPair<int, QByteArray>;

QStringList groupValues()
{
    QStringList values;
    for (S::SettingId id : kGroup)
        values << Settings::value(id).toString();
    return values;
}

// A row straight into the table, the weight as stored (kilograms).
int addRow(const QString &name, const QString &tag, const QString &weight = QString())
{
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into patients (name, owner, id, species, birthdate, rfidTag, gender, "
                                  "neutered, weight) values (?, 'Ann', 'A-1', 'Canine', '01/15/2021', ?, 'M', "
                                  "'Y', ?)"));
    insert.addBindValue(name);
    insert.addBindValue(tag);
    insert.addBindValue(weight);
    if (!insert.exec())
        return -1;
    return insert.lastInsertId().toInt();
}
} // namespace

class TestCurrentPatient : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    // The setting writes the control manager received, in order.
    QList<Write> writes()
    {
        m_unit.sync();
        QList<Write> found;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type != T::CFG_MSG_SET)
                continue;
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
            found << Write(write.id, write.value.value_or(QByteArray()));
        }
        return found;
    }

    // Every setting of the group holds a value that no choice or clearing
    // below writes, so that each write of the group is sent.
    void staleGroup()
    {
        for (S::SettingId id : kGroup)
            QVERIFY(m_unit.pushValue(id, "stale"));
        m_unit.clearReceived();
    }

    static QList<Write> group(const QStringList &values)
    {
        QList<Write> expected;
        for (int i = 0; i < kGroup.size(); ++i)
            expected << Write(kGroup.at(i), values.at(i).toUtf8());
        return expected;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        PatientDatabase::Instance();
        QVERIFY(showActive(showScreen()));
    }

    void init()
    {
        PatientDatabase::Recreate();
        QVERIFY(m_unit.pushValue(S::WEIGHT_UNITS, "kg"));
        staleGroup();
    }

    void cleanup()
    {
        ButtonBar::Instance()->DeleteAllMenuHandlers();
        drainDeletes();
    }

    void choosingWritesTheGroupInOrder_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("tag");
        QTest::newRow("by key") << "key" << QString();
        QTest::newRow("by tag") << "tag"
                                << "AB12";
        QTest::newRow("by tag in other letter case") << "tag"
                                                     << "ab12";
        QTest::newRow("from the record") << "record" << QString();
    }
    void choosingWritesTheGroupInOrder()
    {
        QFETCH(QString, road);
        QFETCH(QString, tag);
        PatientInsert insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"), QStringLiteral("01/15/21"), QStringLiteral("AB12"), QStringLiteral("M"),
            QStringLiteral("Y"), QStringLiteral("12.5"));
        QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
        const int key = insert.idKey();
        m_unit.clearReceived();

        bool chosen = false;
        if (road == QLatin1String("key")) {
            chosen = BasePatientDialog::setPatientAttributes(key);
        } else if (road == QLatin1String("tag")) {
            chosen = BasePatientDialog::setPatientAttributes(tag);
        } else {
            PatientQuery query(key);
            QVERIFY(query.next());
            chosen = BasePatientDialog::setPatientAttributes(query.result());
        }
        QVERIFY(chosen);
        // The folder is named after the patient; the review browser's last
        // folder is forgotten.
        const QStringList expected = {QString::number(key), "Rex", "Canine", "A-1", "Ann", "M", "Y", "01/15/2021",
            PatientQuery::age(QStringLiteral("01/15/2021")), "12.5", "AB12", "Rex", ""};
        QCOMPARE(writes(), group(expected));
        QCOMPARE(groupValues(), expected);
    }

    void clearingEmptiesTheGroupInTheSameOrder()
    {
        QVERIFY(BasePatientDialog::setPatientAttributes(addRow(QStringLiteral("Rex"), QStringLiteral("T1"))));
        QVERIFY(m_unit.pushValue(S::LAST_LOAD_DIR, "/Patients/Rex/2026-12-12"));
        m_unit.clearReceived();

        PatientDialog::ClearPatient();
        QStringList empty;
        for (int i = 0; i < kGroup.size(); ++i)
            empty << QString();
        QCOMPARE(writes(), group(empty));
        QCOMPARE(groupValues(), empty);

        // Nothing is current: clearing again sends nothing.
        m_unit.clearReceived();
        PatientDialog::ClearPatient();
        QCOMPARE(writes(), QList<Write>());
    }

    // Whatever the next file was saved as (a patient, a carcass animal with
    // its weight, a reproduction animal with its second tag, a sheep
    // session), the next target leaves nothing of it: every setting a
    // file's record, its folder and the top bar are made from is the new
    // target's or empty, and a new session counts its animals from one.
    void everyTargetLeavesNothingOfTheOneBefore_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QStringList targets{"pet", "carcass", "repro", "sheep"};
        for (const QString &before : targets) {
            for (const QString &after : targets + QStringList{"clear", "end"}) {
                if (after != before)
                    QTest::newRow(qPrintable(before + " then " + after)) << before << after;
            }
        }
    }
    void everyTargetLeavesNothingOfTheOneBefore()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        PatientQuery::Result max;
        max.idKey = QStringLiteral("7");
        max.name = QStringLiteral("max");
        max.owner = QStringLiteral("schneider");
        max.id = QStringLiteral("2001");
        max.species = QStringLiteral("Canine");
        max.birthdate = QStringLiteral("03/01/2020");
        max.age = QStringLiteral("6.8");
        max.weight = QStringLiteral("12");
        max.rfidTag = QStringLiteral("AB12");
        max.gender = QStringLiteral("M");
        max.neutered = QStringLiteral("N");
        const QStringList pet{"7", "max", "Canine", "2001", "schneider", "M", "N", "03/01/2020", "6.8", "12", "AB12",
            "max", "", "", "", "0"};
        const auto animal = [](const QString &session, const QString &id, const QString &weight,
                                const QString &secondTag, int count) {
            return QStringList{"", session, "", id, "", "", "", "", "", weight, "", session, "", session, secondTag,
                QString::number(count)};
        };
        const QMap<QString, std::function<void()>> choose{
            {"pet", [&] { SaveTarget::choosePatient(max); }},
            {"carcass",
                [] {
                    SaveTarget::chooseAnimal({"MAST", "4711", "300", ""});
                }},
            {"repro",
                [] {
                    SaveTarget::chooseAnimal({"HERDE", "4712", "", "T2"});
                }},
            {"sheep", [] { SaveTarget::chooseSession("FLOCK"); }},
            {"clear", [] { SaveTarget::clear(); }},
            {"end", [] { SaveTarget::endSession(); }},
        };
        const QStringList nothing{"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "0"};
        const QMap<QString, QStringList> expected{
            {"pet", pet},
            {"carcass", animal("MAST", "4711", "300", "", 1)},
            {"repro", animal("HERDE", "4712", "", "T2", 1)},
            {"sheep", animal("FLOCK", "", "", "", 0)},
            {"clear", nothing},
            {"end", before == "pet" ? pet : nothing},
        };
        choose.value(before)();
        QVERIFY(m_unit.pushValue(S::LAST_LOAD_DIR, "/home/root/veltrin_data/Patients/before"));
        QSignalSpy ended(SaveTarget::events(), &SaveTargetEvents::examEnded);
        choose.value(after)();
        // The exam before ended, unless the end of a session left the pet's.
        QCOMPARE(ended.size(), after == "end" && before == "pet" ? 0 : 1);
        QStringList values = groupValues();
        for (const S::SettingId id : {S::CARCASS_SCAN_SESSION, S::SECOND_TAG, S::CARCASS_MERIT_ANIMAL_COUNT})
            values << Settings::value(id).toString();
        QStringList wanted = expected.value(after);
        // A patient kept keeps the folder the review browser showed last.
        if (after == "end" && before == "pet")
            wanted[12] = QStringLiteral("/home/root/veltrin_data/Patients/before");
        QCOMPARE(values, wanted);
        SaveTarget::clear();
    }

    // From nothing a target starts without an exam ending (a picture frozen
    // before is the new target's); the same patient or sheep session chosen
    // again goes on; the session's next animal, or another session, ends
    // the one before.
    void anExamEndsOnlyWhenItsTargetGivesWay_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("ends"); // examEnded() after each step, in all
        QTest::newRow("a pet from nothing") << QStringList{"pet"} << QList<int>{0};
        QTest::newRow("the same pet again") << QStringList{"pet", "pet"} << QList<int>{0, 0};
        QTest::newRow("nothing ended") << QStringList{"clear"} << QList<int>{0};
        QTest::newRow("an animal from nothing") << QStringList{"carcass 4711"} << QList<int>{0};
        QTest::newRow("the session's next animal") << QStringList{"carcass 4711", "carcass 4712"} << QList<int>{0, 1};
        QTest::newRow("the same sheep session again") << QStringList{"sheep FLOCK", "sheep FLOCK"} << QList<int>{0, 0};
        QTest::newRow("another sheep session") << QStringList{"sheep FLOCK", "sheep NORD"} << QList<int>{0, 1};
        QTest::newRow("a session's end, none running") << QStringList{"end"} << QList<int>{0};
    }
    void anExamEndsOnlyWhenItsTargetGivesWay()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, ends);
        PatientQuery::Result max;
        max.idKey = QStringLiteral("7");
        max.name = QStringLiteral("max");
        SaveTarget::clear();
        QSignalSpy ended(SaveTarget::events(), &SaveTargetEvents::examEnded);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QStringList step = steps.at(i).split(QLatin1Char(' '));
            if (step.first() == "pet")
                SaveTarget::choosePatient(max);
            else if (step.first() == "carcass")
                SaveTarget::chooseAnimal({"MAST", step.at(1), "300", ""});
            else if (step.first() == "sheep")
                SaveTarget::chooseSession(step.at(1));
            else if (step.first() == "end")
                SaveTarget::endSession();
            else
                SaveTarget::clear();
            QCOMPARE(ended.size(), ends.at(i));
        }
        SaveTarget::clear();
    }

    // Animals of one session: the count goes on, the review browser keeps
    // the session's folder, and the session knows its animals, which the top
    // bar tells the current one from.
    void animalsOfOneSession()
    {
        SaveTarget::chooseAnimal({"MAST", "4711", "300", ""});
        QVERIFY(m_unit.pushValue(S::LAST_LOAD_DIR, "/home/root/veltrin_data/Patients/MAST"));
        SaveTarget::chooseAnimal({"MAST", "4712", "310", ""});
        QCOMPARE(Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt(), 2);
        QCOMPARE(Settings::value(S::PATIENT_WEIGHT).toString(), QStringLiteral("310"));
        QCOMPARE(Settings::value(S::LAST_LOAD_DIR).toString(), QStringLiteral("/home/root/veltrin_data/Patients/MAST"));
        QCOMPARE(SaveTarget::sessionAnimals(), (QStringList{"4711", "4712"}));
        // Another session starts its count anew, its animals its own.
        SaveTarget::chooseAnimal({"MAST 2", "4711", "300", ""});
        QCOMPARE(Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt(), 1);
        QCOMPARE(Settings::value(S::LAST_LOAD_DIR).toString(), QString());
        QCOMPARE(SaveTarget::sessionAnimals(), QStringList{"4711"});
        SaveTarget::clear();
        QCOMPARE(SaveTarget::sessionAnimals(), QStringList());
    }

    void weightIsPublishedInTheDisplayUnits_data()
    {
        QTest::addColumn<QByteArray>("units");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("published");
        QTest::newRow("pounds") << QByteArray("lb") << "4.53593"
                                << "10";
        QTest::newRow("kilograms") << QByteArray("kg") << "4.53593"
                                   << "4.53593";
        QTest::newRow("kilograms upper case") << QByteArray("KG") << "4.53593"
                                              << "4.53593";
    }
    void weightIsPublishedInTheDisplayUnits()
    {
        QFETCH(QByteArray, units);
        QFETCH(QString, stored);
        QFETCH(QString, published);
        QVERIFY(m_unit.pushValue(S::WEIGHT_UNITS, units));
        QVERIFY(BasePatientDialog::setPatientAttributes(addRow(QStringLiteral("Rex"), QString(), stored)));
        QCOMPARE(m_unit.writtenValues(S::PATIENT_WEIGHT), QList<QByteArray>{published.toUtf8()});
    }

    // A tag that two patients hold (rows stored before the forms refused
    // another's tag) chooses neither: which animal was read is the vet's to
    // tell. The group stays, and the log says why.
    void aTagOfTwoPatientsChoosesNeither()
    {
        addRow(QStringLiteral("Rex"), QStringLiteral("T7"));
        addRow(QStringLiteral("Max"), QStringLiteral("t7"));
        const QStringList before = groupValues();
        StdoutCapture capture;
        QVERIFY(!BasePatientDialog::setPatientAttributes(QStringLiteral("T7")));
        const QStringList logged = sourceLogLines(capture.text(), QStringLiteral("BasePatientDialog"), false);
        QCOMPARE(writes(), QList<Write>());
        QCOMPARE(groupValues(), before);
        QCOMPARE(logged, QStringList{"WARN: RFID tag T7 is held by more than one patient"});
    }

    void aChoiceThatFindsNobodyLeavesTheGroup_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("broken");
        QTest::newRow("unknown key") << "key" << QString() << false;
        QTest::newRow("unknown tag") << "tag"
                                     << "ZZ9" << false;
        // An empty tag would match every patient.
        QTest::newRow("empty tag") << "tag" << QString() << false;
        QTest::newRow("a tag that is part of one") << "tag"
                                                   << "T" << false;
        QTest::newRow("failed query by key") << "key" << QString() << true;
        QTest::newRow("failed query by tag") << "tag"
                                             << "T1" << true;
    }
    void aChoiceThatFindsNobodyLeavesTheGroup()
    {
        QFETCH(QString, road);
        QFETCH(QString, tag);
        QFETCH(bool, broken);
        const int rex = addRow(QStringLiteral("Rex"), QStringLiteral("T1"));
        QVERIFY(BasePatientDialog::setPatientAttributes(rex));
        const QStringList before = groupValues();
        QCOMPARE(before.at(1), QStringLiteral("Rex"));
        if (broken)
            QVERIFY(QSqlQuery().exec(QStringLiteral("drop table patients")));
        m_unit.clearReceived();

        StdoutCapture capture;
        const bool chosen = road == QLatin1String("key") ? BasePatientDialog::setPatientAttributes(rex + 1000)
                                                         : BasePatientDialog::setPatientAttributes(tag);
        const QStringList logged = sourceLogLines(capture.text(), QStringLiteral("BasePatientDialog"), false);
        QVERIFY(!chosen);
        QCOMPARE(writes(), QList<Write>());
        QCOMPARE(groupValues(), before);
        if (broken) {
            QCOMPARE(logged.size(), 1);
            // The statement and the driver's text, as an error.
            QVERIFY2(logged.first().startsWith(QLatin1String("ERROR: [select ")), qPrintable(logged.first()));
            QVERIFY2(logged.first().contains(QLatin1String("]: no such table")), qPrintable(logged.first()));
        } else {
            QCOMPARE(logged, QStringList());
        }
    }

    void selectPatientClosesItsDialogOnlyWhenChosen_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("known patient") << true;
        QTest::newRow("unknown patient") << false;
    }
    void selectPatientClosesItsDialogOnlyWhenChosen()
    {
        QFETCH(bool, known);
        const int rex = addRow(QStringLiteral("Rex"), QStringLiteral("T1"));
        auto *dialog = new PatientDialog;
        QVERIFY(dialog->Install(-1, true));
        const QPointer<PatientDialog> alive(dialog);

        QCOMPARE(dialog->SelectPatient(known ? rex : rex + 1), known);
        // The dialog goes after the current event, not inside the call.
        QVERIFY(alive);
        drainDeletes();
        QCOMPARE(alive.isNull(), known);
        QCOMPARE(ButtonBar::Instance()->AlreadyThere<PatientDialog>(), !known);
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), known ? QStringLiteral("Rex") : QStringLiteral("stale"));
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestCurrentPatient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_currentpatient.moc"
