// The patient report of the built QtFrontEnd, driven from outside: with a
// current patient, the review browser's Report key opens the report, which
// tells the control manager to store whole screens; its Save key stores the
// report as a real JPEG in the patient's folder; Back tells the control
// manager to go back to the image area. Keys come through the hardware
// monitor's port 5678; the control manager's stand-in writes the file under
// the unit's device root and records what it was told, in order.
#include "EndToEndTest.h"

#include "PatientDatabase.h"
#include "PatientInsert.h"
#include "Qdm_Types.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kReview = '+';
// The soft keys of the ZOL3 model's one row, by slot.
constexpr int kSoftKey0 = Qt::Key_F1;
// The review browser's Report key.
constexpr int kBrowserReport = kSoftKey0 + 2;
// The report's Save key, and its Back key in the last slot.
constexpr int kReportSave = kSoftKey0;
constexpr int kReportBack = kSoftKey0 + 6;
// The image save dialog's Save key.
constexpr int kSaveDialogSave = kSoftKey0 + 5;

const QString kData = QStringLiteral("/home/root/veltrin_data");
} // namespace

class TestReportEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QString m_folder;

    // The writes of IS_OMX and SAVED_AS_FULLSCREEN the control manager
    // received, in order, as "IS_OMX=false/0".
    QStringList screenModeWrites() const
    {
        return requests({T::CFG_MSG_SET}, [](int id) { return id == S::IS_OMX || id == S::SAVED_AS_FULLSCREEN; });
    }

    double coveredShare() const { return m_run->unit.overlayCoveredShare(); }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX", "tst_report_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        // The patient, in the unit's own database.
        PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
        PatientDatabase::Instance();
        PatientInsert bella(QStringLiteral("Bella"), QStringLiteral("Hill Farm"), QStringLiteral("UK123"),
            QStringLiteral("Bovine"), QStringLiteral("03/01/2022"), QStringLiteral("AB12"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("450"));
        QVERIFY2(!bella.hasError(), qPrintable(bella.error()));
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
        // Bella is the current patient.
        cm().setValue(S::PATIENT_KEY, QByteArray::number(bella.idKey()), true);
        cm().setValue(S::PATIENT_NAME, "Bella", true);
        cm().setValue(S::PATIENT_DIRECTORY, "Bella", true);
        QVERIFY(m_run->unit.waitQuiet());
        m_folder = m_run->unit.path(
            kData + QStringLiteral("/Patients/Bella/") + QString::fromUtf8(cm().value(S::SYSTEM_START_TIME)));
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void theReportIsOpenedSavedAsAPictureAndClosed()
    {
        // The review browser, full size over the image area.
        QVERIFY(press(kReview));
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() > 0.9, 10000);
        QVERIFY(m_run->unit.waitQuiet());

        cm().clearReceived();
        QVERIFY(press(kBrowserReport));
        QTRY_COMPARE_WITH_TIMEOUT(screenModeWrites(),
            (QStringList{QStringLiteral("IS_OMX=false/2"), QStringLiteral("SAVED_AS_FULLSCREEN=true/2")}), 10000);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/report_zol3.png")));

        // Save: the image save dialog, and its Save key stores the screen.
        const QStringList before = filesUnder(m_folder, QStringLiteral(".jpg"));
        cm().clearReceived();
        QVERIFY(press(kReportSave));
        QVERIFY(m_run->unit.received(T::CTL_MSG_SCREENSHOT_TAKE));
        QVERIFY(press(kSaveDialogSave));
        QStringList after;
        QTRY_VERIFY_WITH_TIMEOUT((after = filesUnder(m_folder, QStringLiteral(".jpg"))).size() == before.size() + 1,
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.sounds().contains(AUDIO_CONFIRM), 10000);
        QVERIFY(m_run->unit.waitQuiet());
        QString saved;
        for (const QString &file : after)
            if (!before.contains(file))
                saved = file;
        const QImage picture(saved, "JPEG");
        QVERIFY2(!picture.isNull(), qPrintable(saved));
        QCOMPARE(picture.size(), QSize(kWidth, kHeight));
        // The report stays open over the image area until Back, and the
        // control manager was told nothing else of the screen's mode
        // meanwhile: Back's two writes are all it got since the save began.
        QVERIFY(coveredShare() > 0.9);

        QVERIFY(press(kReportBack));
        QTRY_COMPARE_WITH_TIMEOUT(screenModeWrites(),
            (QStringList{QStringLiteral("IS_OMX=true/2"), QStringLiteral("SAVED_AS_FULLSCREEN=false/2")}), 10000);
        // The browser is back under it.
        QVERIFY(coveredShare() > 0.9);
        QVERIFY(press(kReview));
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() < 0.1, 10000);
    }
};

QTEST_GUILESS_MAIN(TestReportEndToEnd)
#include "tst_report_e2e.moc"
