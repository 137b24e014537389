// The quick patient chooser of the built QtFrontEnd, driven from outside: an
// image the Save key stored for Bella is loaded from the review browser, and
// the review menu's "Move File" or "Copy File" with a patient chosen by the
// arrows gives it to Rex: moved into Rex's folder with his record written
// into it, or copied there with the original left byte for byte; a file of
// the same name that Rex already has stays untouched; what a move cut short
// left hidden in Rex's folder is gone once the front end has started. Keys
// come through the hardware monitor's port 5678; "mv" and "cp" are wrappers
// under the unit's device root that record their arguments.
#include "EndToEndTest.h"
#include "SavedMedia.h"
#include "ShellTools.h"

#include "PatientDatabase.h"
#include "PatientInsert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kSave = '[';
constexpr int kReview = '+';
constexpr int kSelect = Qt::Key_Return;
constexpr int kSoftKey0 = Qt::Key_F1;
// The review menu of a stored image on one row: Annotate, Caliper, then
// these two.
constexpr int kMoveFile = kSoftKey0 + 2;
constexpr int kCopyFile = kSoftKey0 + 3;
constexpr int kOk = kSoftKey0; // an error's only answer
const QRect kSoftKeys(0, 572, kWidth, 28);
const QRect kMiddle(200, 150, 400, 300);
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kRex = kData + QStringLiteral("/Patients/Rex");
} // namespace

class TestQuickSelectEndToEnd : public EndToEndTest
{
    Q_OBJECT

    // Bella's save folder (a device path) and Rex's key.
    QString m_folder;
    int m_rexKey = -1;
    QImage m_homeKeys;

    QString onUnit(const QString &devicePath) const { return m_run->unit.path(devicePath); }
    QString root() const { return m_run->unit.path(QString()); }
    QImage softKeys() const { return m_run->unit.screen().copy(kSoftKeys); }
    // The middle of the image area, where the chooser and its messages
    // stand; the chooser keeps the review menu's soft keys.
    QImage middle() const { return m_run->unit.screen().copy(kMiddle); }
    double coveredShare() const { return m_run->unit.overlayCoveredShare(); }
    QList<QStringList> calls(const char *tool) const { return sim::StubTool::calls(root(), QLatin1String(tool)); }

    QByteArray readFile(const QString &devicePath) const
    {
        QFile file(onUnit(devicePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Saves an image with the Save key (open, then save) and returns the new
    // file's device path.
    QString saveImage()
    {
        const QString folder = onUnit(m_folder);
        const QStringList before = filesUnder(folder, QStringLiteral(".jpg"));
        const int confirmations = int(m_run->unit.sounds().count(AUDIO_CONFIRM));
        if (!press(kSave) || !press(kSave))
            return QString();
        QStringList after;
        if (!QTest::qWaitFor(
                [&] {
                    after = filesUnder(folder, QStringLiteral(".jpg"));
                    return after.size() > before.size();
                },
                10000)
            || !QTest::qWaitFor([&] { return m_run->unit.sounds().count(AUDIO_CONFIRM) > confirmations; }, 10000)
            || !QTest::qWaitFor([this] { return coveredShare() >= 0 && coveredShare() < 0.1; }, 10000)
            || !m_run->unit.waitQuiet())
            return QString();
        for (const QString &file : after)
            if (!before.contains(file))
                return m_folder + QLatin1Char('/') + QFileInfo(file).fileName();
        return QString();
    }

    // Loads path from the review browser with Select and waits for the
    // review menu.
    bool showInReview(const QString &path)
    {
        // The browser opens on the file loaded last: this one.
        cm().setValue(S::LAST_LOAD_DIR, path.toUtf8(), true);
        if (!m_run->frontEndHas(S::LAST_LOAD_DIR, path.toUtf8()) || !m_run->unit.waitQuiet() || !press(kReview)
            || !QTest::qWaitFor([this] { return coveredShare() > 0.9; }, 10000) || !m_run->unit.waitQuiet())
            return false;
        cm().clearReceived();
        if (!press(kSelect))
            return false;
        return m_run->unit.received(T::CTL_MSG_SET_SOURCE,
                   [&](const Ctl_Msg &m) {
                       return QString::fromUtf8(Ctl_Args::decode<Ctl_Args::Source>(m).path) == path;
                   })
            && QTest::qWaitFor([this] { return coveredShare() < 0.1; }, 10000) && m_run->unit.waitQuiet();
    }

    // The chooser of the review menu's key: Down to the patients (past
    // "Create Patient" and the "OR" between), Right to Rex, Down to the
    // action button, Select.
    bool giveToRex(int key, const QString &picture)
    {
        const QImage review = middle();
        if (!press(key) || !QTest::qWaitFor([&] { return middle() != review; }, 10000) || !press(Qt::Key_Down)
            || !press(Qt::Key_Right) || !press(Qt::Key_Down))
            return false;
        if (!picture.isEmpty() && !m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/") + picture))
            return false;
        return press(kSelect);
    }

    // Leaves the review menu and the browser for the home menu.
    void backHome()
    {
        QVERIFY(press(kReview));
        QVERIFY(press(kReview));
        QTRY_VERIFY_WITH_TIMEOUT(softKeys() == m_homeKeys, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX",
            "tst_quickselect_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        QVERIFY(sim::ShellTools::installFileTools(root()));
        // Bella, whose images are saved, and Rex, who is given them.
        PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
        PatientDatabase::Instance();
        PatientInsert bella(QStringLiteral("Bella"), QStringLiteral("Hill Farm"), QStringLiteral("UK123"),
            QStringLiteral("Bovine"), QStringLiteral("03/01/2022"), QStringLiteral("AB12"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("450"));
        QVERIFY2(!bella.hasError(), qPrintable(bella.error()));
        PatientInsert rex(QStringLiteral("Rex"), QStringLiteral("Kim Lo"), QStringLiteral("DK7"),
            QStringLiteral("Canine"), QStringLiteral("05/02/2020"), QString(), QStringLiteral("M"), QStringLiteral("Y"),
            QStringLiteral("31"));
        QVERIFY2(!rex.hasError(), qPrintable(rex.error()));
        m_rexKey = rex.idKey();
        // What a move to Rex that a cut power stopped left in his folder:
        // a rewritten copy beside its file, a copy's hidden folder.
        for (const char *name : {"/2026Dec01_08.00/a.jpg", "/2026Dec01_08.00/.a.jpg.tmp", "/.b.jpg.tmp/b.jpg"}) {
            const QString path = onUnit(kRex + QLatin1String(name));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name) > 0);
        }
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
        cm().setValue(S::PATIENT_KEY, QByteArray::number(bella.idKey()), true);
        cm().setValue(S::PATIENT_NAME, "Bella", true);
        cm().setValue(S::PATIENT_OWNER, "Hill Farm", true);
        cm().setValue(S::PATIENT_DIRECTORY, "Bella", true);
        QVERIFY(m_run->unit.waitQuiet());
        m_folder = kData + QStringLiteral("/Patients/Bella/") + QString::fromUtf8(cm().value(S::SYSTEM_START_TIME));
        m_homeKeys = softKeys();
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    // The start took away what the move cut short had left hidden, and
    // nothing else.
    void theStartRemovedTheLeftoversOfAMoveCutShort()
    {
        QVERIFY(!QFileInfo::exists(onUnit(kRex + QStringLiteral("/2026Dec01_08.00/.a.jpg.tmp"))));
        QVERIFY(!QFileInfo::exists(onUnit(kRex + QStringLiteral("/.b.jpg.tmp"))));
        QCOMPARE(readFile(kRex + QStringLiteral("/2026Dec01_08.00/a.jpg")), QByteArray("/2026Dec01_08.00/a.jpg"));
    }

    void moveFileGivesTheImageToTheChosenPatient()
    {
        const QString saved = saveImage();
        QVERIFY2(!saved.isEmpty(), m_run->frontEnd.output().right(3000).constData());
        m_homeKeys = softKeys();
        QVERIFY(sim::SavedMedia::readMetadataBlock(onUnit(saved)).contains("PATIENT_NAME=Bella`"));
        QVERIFY2(showInReview(saved), m_run->frontEnd.output().right(3000).constData());
        const QImage review = middle();

        QVERIFY(giveToRex(kMoveFile, QStringLiteral("quick_select_move_zol3.png")));
        const QString moved = kRex + QLatin1Char('/') + QFileInfo(saved).fileName();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(onUnit(moved)), 10000);
        QVERIFY(!QFileInfo::exists(onUnit(saved)));
        const QByteArray record = sim::SavedMedia::readMetadataBlock(onUnit(moved));
        QVERIFY2(record.contains("PATIENT_NAME=Rex`"), record.constData());
        QVERIFY(record.contains("PATIENT_KEY=" + QByteArray::number(m_rexKey) + '`'));
        QVERIFY(record.contains("PATIENT_OWNER=Kim Lo`"));
        QVERIFY(record.contains("PATIENT_ID=DK7`"));
        QVERIFY(!record.contains("PATIENT_NAME=Bella`"));
        // The image went as its rewritten copy, not through "mv".
        QVERIFY(calls(sim::ShellTools::kMv).isEmpty());
        // The chooser closed itself: the image shows as before once the
        // notice has gone.
        QTRY_VERIFY_WITH_TIMEOUT(middle() == review, 10000);
        backHome();
    }

    void copyFileLeavesTheOriginalAsItWas()
    {
        const QString saved = saveImage();
        QVERIFY(!saved.isEmpty());
        // As after the first save: the bar as the save dialog left it.
        m_homeKeys = softKeys();
        const QByteArray original = readFile(saved);
        QVERIFY(showInReview(saved));
        const QImage review = middle();

        QVERIFY(giveToRex(kCopyFile, QStringLiteral("quick_select_copy_zol3.png")));
        const QString copy = kRex + QLatin1Char('/') + QFileInfo(saved).fileName();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(onUnit(copy)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(middle() == review, 10000);
        QCOMPARE(readFile(saved), original);
        const QByteArray record = sim::SavedMedia::readMetadataBlock(onUnit(copy));
        QVERIFY2(record.contains("PATIENT_NAME=Rex`"), record.constData());
        QVERIFY(record.contains("PATIENT_KEY=" + QByteArray::number(m_rexKey) + '`'));
        QCOMPARE(calls(sim::ShellTools::kCp).size(), 1);
        backHome();
    }

    void aFileOfTheSameNameAtTheDestinationStaysUntouched()
    {
        const QString saved = saveImage();
        QVERIFY(!saved.isEmpty());
        // As after the first save: the bar as the save dialog left it.
        m_homeKeys = softKeys();
        const QString rexOwn = kRex + QLatin1Char('/') + QFileInfo(saved).fileName();
        QVERIFY(QDir().mkpath(onUnit(kRex)));
        {
            QFile file(onUnit(rexOwn));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Rex's own") == 9);
        }
        const QByteArray original = readFile(saved);
        QVERIFY(showInReview(saved));
        const QImage review = middle();
        const int moves = int(calls(sim::ShellTools::kMv).size());

        QVERIFY(giveToRex(kMoveFile, QString()));
        // The refusal stands over the chooser until it is answered.
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/quick_select_refused_zol3.png")));
        QCOMPARE(readFile(rexOwn), QByteArray("Rex's own"));
        QCOMPARE(readFile(saved), original);
        QCOMPARE(int(calls(sim::ShellTools::kMv).size()), moves);
        const QImage refused = middle();
        QVERIFY(refused != review);
        // OK: the chooser is still there; its Back: the image as before.
        QVERIFY(press(kOk));
        QTRY_VERIFY_WITH_TIMEOUT(middle() != refused, 10000);
        QVERIFY(middle() != review);
        QVERIFY(press(kSoftKey0 + 6));
        QTRY_VERIFY_WITH_TIMEOUT(middle() == review, 10000);
        QCOMPARE(readFile(saved), original);
        backHome();
    }
};

QTEST_GUILESS_MAIN(TestQuickSelectEndToEnd)
#include "tst_quickselect_e2e.moc"
