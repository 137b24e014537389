// Help pages: their file names, the pages shipped for the keys, a page shown
// from the device root, anchors, scrolling and the window's place over the
// image area.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "ShellDialogTest.h"

#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "KeyContainer.h"
#include "MyDialog.h"
#include "TextBrowserField.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

// All tests share one front end and one window, built in initTestCase. Dialogs go after each test,
// but pages written by writePage stay under the device root, so each test that writes one uses a
// file name of its own.
class TestHelpDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    ButtonBar *m_bar = nullptr;
    QWidget *m_screen = nullptr;

    static QScrollBar *scrollBar(HelpDialog *dialog) { return dialog->browser()->textBrowser()->verticalScrollBar(); }
    // Null when Install refuses the dialog, so callers check the result before using it. An
    // installed dialog needs no delete in the test, as cleanup clears the handlers.
    HelpDialog *open(const QString &topic, const QString &anchor = QString())
    {
        auto *dialog = new HelpDialog(topic, anchor);
        return dialog->Install(-1, true) ? dialog : nullptr;
    }
    // A page of the test's own under the device root, as long as needed.
    static bool writePage(const QString &file, const QByteArray &body)
    {
        // QFile creates the file but not its folder, so the help folder must exist by now. An
        // older page of the same name is overwritten. Comparing with 0 also catches the -1 of a
        // failed write.
        QFile page(DeviceRoot::path(QStringLiteral("/usr/local/veltrin/help/") + file));
        return page.open(QIODevice::WriteOnly) && page.write("<html><body>" + body + "</body></html>") > 0;
    }
    static QByteArray paragraphs(int count)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "<p>Line " + QByteArray::number(i) + "</p>";
        return text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        m_bar = ButtonBar::Instance();

        // The frame: top bar, image area and side bar, soft-key bar.
        MainWindow *window = MainWindow::Instance();
        // Created without a parent: the layouts hand their widgets to central, and
        // setCentralWidget hands central to the window, which then owns them all.
        auto *central = new QWidget;
        auto *column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *top = new QWidget;
        top->setFixedHeight(Veltrin::getTopBorderHeight());
        column->addWidget(top);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(VideoPane::Instance(), 1);
        auto *side = new QWidget;
        // Keeps the image area's right edge 80 pixels inside the window's, so the placement test
        // can tell a dialog aligned to the image area from one aligned to the screen.
        side->setFixedWidth(80);
        row->addWidget(side);
        column->addLayout(row, 1);
        column->addWidget(m_bar);
        window->setCentralWidget(central);
        placeOnModelScreen(window);
        QVERIFY(showActive(window));
        m_screen = window;
    }
    // A dialog of the test before may have held the activation, so the window takes it back. If
    // that fails, QTest skips the test function.
    void init() { QVERIFY(showActive(m_screen)); }
    void cleanup()
    {
        // Handlers are removed first, then pending deletions run, so no dialog lives on into the
        // next test.
        m_bar->DeleteAllMenuHandlers();
        drainDeletes();
    }

    void fileAndAnchorNames()
    {
        QCOMPARE(helpFilename(QStringLiteral("Key_Freeze")), QStringLiteral("/usr/local/veltrin/help/Key_Freeze.html"));
        // Only the space turns into an underscore; the leading digit and the capitals stay. An
        // anchor gets the same treatment, keeping its colon, but no folder or extension.
        QCOMPARE(helpFilename(QStringLiteral("8HomeMenu_Clip Length")),
            QStringLiteral("/usr/local/veltrin/help/8HomeMenu_Clip_Length.html"));
        QCOMPARE(helpAnchorname(QStringLiteral("Clinic Name:")), QStringLiteral("Clinic_Name:"));
    }

    // Every page named after a key names a real key, and the keys a user
    // meets first have one.
    void shippedPagesCoverTheMainKeys()
    {
        const QStringList pages = sim::HelpPages::files();
        QVERIFY(pages.size() >= 20);
        for (const QString &page : pages) {
            if (!page.startsWith(QLatin1String("Key_")))
                continue;
            // Drops the five characters of ".html": "Key_Freeze.html" becomes "Key_Freeze", which
            // must not map to -1, the value for an unknown name.
            const QString key = page.chopped(5);
            QVERIFY2(KeyContainer::Value(key) != -1, qPrintable(page));
        }
        // The other direction, from key to page: the loop above sees only pages that exist and
        // can't notice a missing one.
        for (int key : {KeyContainer::Key_Freeze, KeyContainer::Key_Save, KeyContainer::Key_Record,
                 KeyContainer::Key_Review, KeyContainer::Key_Caliper, KeyContainer::Key_DepthPlus,
                 KeyContainer::Key_DepthMinus, KeyContainer::Key_GainPlus, KeyContainer::Key_GainMinus,
                 KeyContainer::Key_Super, KeyContainer::Key_Fullscreen, KeyContainer::Key_Help})
            QVERIFY2(HelpDialog::FileExists(KeyContainer::Name(key)), qPrintable(KeyContainer::Name(key)));
    }

    void keyPageOpensFromTheDeviceRoot()
    {
        HelpDialog *dialog = open(QStringLiteral("Key_Freeze"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Help"));
        QCOMPARE(dialog->fieldCount(), 1);
        QVERIFY(dialog->browser()->textBrowser()->toPlainText().contains(QLatin1String("Stops the live image")));
        QVERIFY(dialog->anchor().isEmpty());
        QVERIFY(savePicture(screenShot(m_screen), QStringLiteral("help")));
    }

    void topicWithSpacesReadsTheUnderscoredFile()
    {
        // The file has the underscore and the topic the space, so both FileExists and the dialog
        // must convert the name to find it.
        QVERIFY(writePage(QStringLiteral("Probe_Care.html"), "<p>Wipe the probe after every scan.</p>"));
        QVERIFY(HelpDialog::FileExists(QStringLiteral("Probe Care")));
        HelpDialog *dialog = open(QStringLiteral("Probe Care"));
        QVERIFY(dialog);
        QCOMPARE(dialog->browser()->textBrowser()->toPlainText(), QStringLiteral("Wipe the probe after every scan."));
    }

    void missingPageStillOpensAndNamesTheFile()
    {
        // Has to be set before the call that logs. Each expectation covers one message, and QTest
        // fails the test if it never comes, so this also proves that the full path under the
        // device root is logged.
        QTest::ignoreMessage(QtDebugMsg,
            QRegularExpression(QStringLiteral("^Looking for help file .*/usr/local/veltrin/"
                                              "help/No_Such_Topic\\.html$")));
        QVERIFY(!HelpDialog::FileExists(QStringLiteral("No Such Topic")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Looking for help file ")));
        HelpDialog *dialog = open(QStringLiteral("No Such Topic"), QStringLiteral("a b"));
        QVERIFY(dialog);
        // The page shows the path as the device knows it, without the device root in front. The
        // anchor asked for is dropped, since there is no page to look for it in.
        QCOMPARE(dialog->browser()->textBrowser()->toPlainText(),
            QStringLiteral("/usr/local/veltrin/help/No_Such_Topic.html not found!"));
        QVERIFY(dialog->anchor().isEmpty());
    }

    void anchorWithSpacesScrollsToItsPlace()
    {
        // Sixty paragraphs before the anchor put it well below the first view, and sixty after it
        // leave room to scroll it up.
        QVERIFY(writePage(
            QStringLiteral("Long_Page.html"), paragraphs(60) + "<a name=\"far_away\">Here</a>" + paragraphs(60)));
        HelpDialog *top = open(QStringLiteral("Long Page"));
        QVERIFY(top);
        QCOMPARE(scrollBar(top)->value(), 0);
        delete top;

        HelpDialog *dialog = open(QStringLiteral("Long Page"), QStringLiteral("far away"));
        QVERIFY(dialog);
        QCOMPARE(dialog->anchor(), QStringLiteral("far_away"));
        // A loose bound, since the exact position depends on the font's line height.
        QVERIFY(scrollBar(dialog)->value() > 100);
    }

    void upAndDownScrollByTenPixels()
    {
        QVERIFY(writePage(QStringLiteral("Scroll.html"), paragraphs(80)));
        HelpDialog *dialog = open(QStringLiteral("Scroll"));
        QVERIFY(dialog);
        QScrollBar *bar = scrollBar(dialog);
        // Three steps of 10 need a range beyond 30; on a shorter page the bar would stop at its
        // maximum and hide a wrong step.
        QVERIFY(bar->maximum() > 30);
        // Activation comes from the window system with a delay, so it is awaited before keys are
        // sent.
        QTRY_VERIFY(dialog->dialogWindow()->isActiveWindow());
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        QCOMPARE(bar->value(), 30);
        pressKey(Qt::Key_Up);
        QCOMPARE(bar->value(), 20);
        // Called directly to see the return value: the dialog reports Left and Right as handled,
        // yet the text stays at 20.
        QVERIFY(dialog->keyPress(Qt::Key_Left, 1));
        QVERIFY(dialog->keyPress(Qt::Key_Right, 1));
        QCOMPARE(bar->value(), 20);
        QCOMPARE(bar->sliderPosition(), 20);
    }

    // The window's lower edge stands 10 pixels above the image area's, at
    // its right edge.
    void windowSitsAtTheImageAreasLowerRightCorner()
    {
        HelpDialog *dialog = open(QStringLiteral("Key_Save"));
        QVERIFY(dialog);
        MyDialog *window = dialog->dialogWindow();
        QCOMPARE(window->size(), QSize(400, 400));
        VideoPane *pane = VideoPane::Instance();
        // The pane's own geometry is relative to its parent, so its corner is mapped to global
        // coordinates, those of the dialog's frame. With an area bottom of 599, the frame's bottom
        // must be 589.
        const QRect area(pane->mapToGlobal(QPoint(0, 0)), pane->size());
        QCOMPARE(window->frameGeometry().right(), area.right());
        QCOMPARE(window->frameGeometry().bottom(), area.bottom() - 10);
    }
};

int main(int argc, char **argv)
{
    // Must come before the test object, whose members may need the application; being destroyed in
    // reverse order, they also go before it.
    VeltrinApplication app(argc, argv);
    TestHelpDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpdialog.moc"
