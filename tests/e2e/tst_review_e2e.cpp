// The review browser of the built QtFrontEnd, driven from outside: an image
// the Save key stored is found again with the review key, the arrows and
// Select, and shown under the review menu; the browser opened again starts
// on that file; an image from a model with another screen is refused. Keys
// come through the hardware monitor's port 5678; the control manager's
// stand-in writes and reads the files under the unit's device root and
// records what it was asked, in order; what is on top is read from the soft
// keys and the image area of the screen the front end mirrors.
#include "EndToEndTest.h"
#include "SavedMedia.h"

#include "Ilc_MetaData.h"
#include "Qdm_Types.h"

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
constexpr int kOk = Qt::Key_F1; // an error's only answer
// The soft-key bar of the ZOL3 model, under the image area.
const QRect kSoftKeys(0, 572, kWidth, 28);
const QString kData = QStringLiteral("/home/root/veltrin_data");
// Joins the steps of a load, so that a failure shows them all.
const QString kBetween = QStringLiteral(" | ");

} // namespace

class TestReviewEndToEnd : public EndToEndTest
{
    Q_OBJECT

    // The device paths of the patient's save folder, the image the Save key
    // stored there, and the image from another model beside it.
    QString m_folder;
    QString m_saved;
    QString m_foreign;
    QImage m_homeKeys;
    QImage m_browserKeys;
    QImage m_reviewKeys;

    QString onUnit(const QString &devicePath) const { return m_run->unit.path(devicePath); }

    QImage softKeys() const { return m_run->unit.screen().copy(kSoftKeys); }

    double coveredShare() const { return m_run->unit.overlayCoveredShare(); }

    // What a load asks of the control manager, in order: the extracts of
    // metadata records (kind letter, path), the sources shown (location,
    // source, path) and the freeze states written.
    QStringList loadTrace() const
    {
        return requests({T::CTL_MSG_EXTRACT_METADATA, T::CTL_MSG_SET_SOURCE, T::CFG_MSG_SET},
            [](int id) { return id == S::SCANNING_FROZEN; });
    }

    // The review key opens the browser: full size, over the image area.
    bool openBrowser()
    {
        return press(kReview) && QTest::qWaitFor([this] { return coveredShare() > 0.9; }, 10000)
            && m_run->unit.waitQuiet();
    }

    // An image as a unit of model DEVEVADE2 (1024 x 768) stores it: the
    // JPEG of its screen with its metadata record in the comment.
    bool writeForeignImage(const QString &devicePath)
    {
        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        if (record.setStringForCfgSetting(S::MODEL_ID, "DEVEVADE2") != CPF_OK
            || record.setStringForCfgSetting(S::PATIENT_NAME, "Bella") != CPF_OK
            || record.setStringForCfgSetting(S::PATIENT_DIRECTORY, "Bella") != CPF_OK)
            return false;
        const QByteArray jpeg =
            sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(1024, 768)), record.block());
        // Whole or not at all, as the control manager writes its files.
        const QString target = onUnit(devicePath);
        const QString temporary = sim::SavedMedia::temporaryBeside(target);
        QFile file(temporary);
        if (jpeg.isEmpty() || temporary.isEmpty() || !file.open(QIODevice::WriteOnly)
            || file.write(jpeg) != jpeg.size())
            return false;
        file.close();
        return sim::SavedMedia::syncAndRename(temporary, target);
    }

    // Saves an image with the Save key (open, then save), waits for the
    // progress dialog's end and returns the new file's device path.
    QString saveImage()
    {
        const QString folder = onUnit(m_folder);
        const QStringList before = filesUnder(folder, QStringLiteral(".jpg"));
        if (!press(kSave) || !press(kSave))
            return QString();
        QStringList after;
        if (!QTest::qWaitFor(
                [&] {
                    after = filesUnder(folder, QStringLiteral(".jpg"));
                    return after.size() > before.size();
                },
                10000)
            || !QTest::qWaitFor([this] { return m_run->unit.sounds().contains(AUDIO_CONFIRM); }, 10000)
            || !m_run->unit.waitQuiet())
            return QString();
        for (const QString &file : after)
            if (!before.contains(file))
                return m_folder + QLatin1Char('/') + QFileInfo(file).fileName();
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX", "tst_review_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        QVERIFY2(m_run->start(), m_run->why());
        // The screen is up once the overlay shows the soft-key bar.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
        // The patient whose folder the images go to.
        cm().setValue(S::PATIENT_NAME, "Bella", true);
        cm().setValue(S::PATIENT_DIRECTORY, "Bella", true);
        QVERIFY(m_run->unit.waitQuiet());
        m_folder = kData + QStringLiteral("/Patients/Bella/") + QString::fromUtf8(cm().value(S::SYSTEM_START_TIME));
        m_homeKeys = softKeys();
        QVERIFY(coveredShare() >= 0 && coveredShare() < 0.1);
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void aSavedImageIsReachedWithTheArrowsAndShownUnderTheReviewMenu()
    {
        m_saved = saveImage();
        QVERIFY2(!m_saved.isEmpty(), m_run->frontEnd.output().right(3000).constData());
        // The home keys are back once the save dialog's cover is gone. A key
        // of the bar may keep the focus the closed dialog handed back, which
        // shifts its label by a few pixels: the later comparisons are made
        // against the bar as it stands after a closed dialog.
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() >= 0 && coveredShare() < 0.1, 10000);
        QVERIFY(m_run->unit.waitQuiet());
        m_homeKeys = softKeys();
        // A file from another model ahead of it in the folder: the browser
        // opens on that one, and Down must step over it.
        m_foreign = m_folder + QStringLiteral("/0-other-model.jpg");
        QVERIFY(writeForeignImage(m_foreign));
        QVERIFY(QFileInfo(m_foreign).fileName() < QFileInfo(m_saved).fileName());

        QVERIFY2(openBrowser(), m_run->frontEnd.output().right(3000).constData());
        m_browserKeys = softKeys();
        QVERIFY(m_browserKeys != m_homeKeys);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/review_browser_zol3.png")));

        cm().clearReceived();
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(kSelect));
        // The record is read before the file is shown in the whole image
        // area; while it shows, scanning stays frozen as a stored file's.
        const QStringList expected{QStringLiteral("extract J ") + m_saved, QStringLiteral("show 2 1 ") + m_saved,
            QStringLiteral("SCANNING_FROZEN=3/2")};
        QTRY_COMPARE_WITH_TIMEOUT(loadTrace().join(kBetween), expected.join(kBetween), 10000);
        QCOMPARE(cm().value(S::LAST_LOAD_DIR), m_saved.toUtf8());

        // The review menu on top: the browser hid itself and the file shows
        // in an uncovered image area, under soft keys of neither the browser
        // nor the home menu.
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() < 0.1, 10000);
        QVERIFY(m_run->unit.waitQuiet());
        m_reviewKeys = softKeys();
        QVERIFY(m_reviewKeys != m_browserKeys);
        QVERIFY(m_reviewKeys != m_homeKeys);
    }

    void theBrowserOpenedAgainStartsOnTheLastFile()
    {
        QVERIFY(!m_reviewKeys.isNull());
        // The review key closes the review menu: live scanning comes back
        // and the browser under it shows again.
        cm().clearReceived();
        QVERIFY(press(kReview));
        QVERIFY(m_run->unit.received(T::CTL_MSG_SET_SOURCE, [](const Ctl_Msg &m) {
            const Ctl_Args::Source show = Ctl_Args::decode<Ctl_Args::Source>(m);
            return show.source == QDM_SOURCE_LIVE && show.location == QDM_SCREEN_LOCATION_WHOLE;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() > 0.9, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_browserKeys, 10000);
        // Again: the browser closes.
        QVERIFY(press(kReview));
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() < 0.1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);

        // A new browser: in the same place, on the same file, so Select alone
        // shows it again (the first entry would be the other model's file).
        QVERIFY(openBrowser());
        QCOMPARE(softKeys(), m_browserKeys);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/review_browser_again_zol3.png")));
        cm().clearReceived();
        QVERIFY(press(kSelect));
        const QStringList expected{QStringLiteral("extract J ") + m_saved, QStringLiteral("show 2 1 ") + m_saved,
            QStringLiteral("SCANNING_FROZEN=3/2")};
        QTRY_COMPARE_WITH_TIMEOUT(loadTrace().join(kBetween), expected.join(kBetween), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_reviewKeys, 10000);

        // Back to the home menu: the review menu, then the browser.
        QVERIFY(press(kReview));
        QVERIFY(press(kReview));
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);
    }

    void anImageFromAModelWithAnotherScreenIsRefused()
    {
        QVERIFY(!m_foreign.isEmpty());
        QVERIFY(openBrowser());
        // On the last file; the other model's file is the entry above it.
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(press(kSelect));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.sounds().contains(AUDIO_ERROR), 10000);
        QVERIFY(m_run->unit.waitQuiet());
        // Its record was read, and nothing was shown.
        QCOMPARE(loadTrace().join(kBetween), QStringLiteral("extract J ") + m_foreign);
        QVERIFY(!m_run->unit.received(T::CTL_MSG_SET_SOURCE));
        const QByteArray line = "Error loading " + m_foreign.toUtf8() + ": Incompatible file from model DEVEVADE2";
        QVERIFY2(m_run->frontEnd.waitForOutput(line, 10000), m_run->frontEnd.output().right(3000).constData());
        // The next browser opens beside the file tried last.
        QCOMPARE(cm().value(S::LAST_LOAD_DIR), m_foreign.toUtf8());
        // The error on top of the browser, with its one answer.
        QVERIFY(softKeys() != m_browserKeys);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/review_incompatible_zol3.png")));

        // OK closes the error; the browser stays open.
        QVERIFY(press(kOk));
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_browserKeys, 10000);
        QVERIFY(coveredShare() > 0.9);
        QVERIFY(press(kReview));
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);
    }
};

QTEST_GUILESS_MAIN(TestReviewEndToEnd)
#include "tst_review_e2e.moc"
