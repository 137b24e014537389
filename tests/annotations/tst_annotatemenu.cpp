// The annotation menu over the frozen image: its pages of stored texts for
// the enabled rows on both soft-key layouts, typing, the stored-text keys,
// the arrow, Select and the annotate key, and the refusal when no row is
// enabled. Keys go through the focus window, as the keypad delivers them.
#include "AnnotationsTest.h"

#include "AnnotateMenu.h"
#include "ButtonBar.h"
#include "CaliperMenu.h"
#include "Catchup.h"
#include "DeviceRoot.h"
#include "DistanceDrawing.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "Settings.h"
#include "TextDrawing.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QCursor>
#include <QPointer>
#include <QTest>

namespace {
using S = Cfg_Settings;
using K = KeyContainer;

VideoPaneDrawing &host()
{
    return VideoPane::Instance()->drawing;
}

template <class H>
bool onTop()
{
    return dynamic_cast<H *>(bar()->ActiveHandler()) != nullptr;
}

// The soft key of slot, as its function key presses it.
int functionKey(int slot)
{
    return Qt::Key_F1 + slot;
}

// Where the texts of a row stand on a page: one soft-key row takes slots 1
// to 6; two rows fill the columns from column 1, top before bottom (slots 0
// to 5 on top, 6 to 11 below), leaving the slot under "Arrow" blank.
QList<int> textSlots()
{
    return Veltrin::SoftKeyRows() > 1 ? QList<int>{1, 7, 2, 8, 3, 9, 4, 10, 5, 11} : QList<int>{1, 2, 3, 4, 5, 6};
}

// The labels of the page of a row of stored texts ("T1" to "T30").
QStringList pageOf(int row)
{
    QStringList labels(Veltrin::SoftKeyCount());
    labels[0] = QStringLiteral("Arrow");
    const QList<int> places = textSlots();
    for (int position = 0; position < places.size(); ++position)
        labels[places.at(position)] = QStringLiteral("T%1").arg(row * places.size() + position + 1);
    return labels;
}

QList<TextDrawing *> texts()
{
    return host().findDrawings<TextDrawing>();
}

QStringList textsOf(const QList<TextDrawing *> &drawings)
{
    QStringList all;
    for (const TextDrawing *drawing : drawings)
        all << drawing->text();
    return all;
}

const QPoint kPointer(200, 150);
} // namespace

class TestAnnotateMenu : public QObject
{
    Q_OBJECT

    AnnotationsTest m_unit;

    // An annotation menu for mask, opened with the pointer at kPointer.
    AnnotateMenu *open(int mask)
    {
        if (!m_unit.pushMask(mask))
            return nullptr;
        placePointer(kPointer);
        auto *menu = new AnnotateMenu;
        return menu->Install(-1, true) ? menu : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.startScreen());
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, "1"));
    }

    void init()
    {
        QVERIFY(showActive(m_unit.window()));
        VeltrinApplication::clearAudio(AUDIO_KEY_CLICK);
    }

    // Back to the home menu on a clear image.
    void cleanup()
    {
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        host().clearAllDrawings();
        (new HomeMenu)->Install(-1, false);
        drainDeletes();
    }

    void pagesOfferTheEnabledRowsAndTheAnnotateKeyTurnsThem_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QList<int>>("rows");
        const int rowCount = S::AnnotationRowCount();
        // Texts 21 to 30 on two soft-key rows, 13 to 18 on one.
        QTest::newRow("third row alone") << 0b100 << QList<int>{2};
        QTest::newRow("three rows") << 0b111 << QList<int>{0, 1, 2};
        QTest::newRow("first and last rows") << (1 | 1 << (rowCount - 1)) << QList<int>{0, rowCount - 1};
        QTest::newRow("bits past the model's rows name none") << (0b10 | 1 << rowCount) << QList<int>{1};
    }

    void pagesOfferTheEnabledRowsAndTheAnnotateKeyTurnsThem()
    {
        QFETCH(int, mask);
        QFETCH(QList<int>, rows);
        const QPointer<AnnotateMenu> menu = open(mask);
        QVERIFY(menu);
        QCOMPARE(menu->pages(), int(rows.size()));
        for (int page = 0; page < rows.size(); ++page) {
            QVERIFY(onTop<AnnotateMenu>());
            QCOMPARE(menu->currentPage(), page);
            QCOMPARE(shownKeys(), pageOf(rows.at(page)));
            if (QByteArray(QTest::currentDataTag()) == "three rows")
                saveScreen(QStringLiteral("annotate-page%1").arg(page + 1));
            // The annotate key shows the next page, and closes the menu on
            // the last.
            pressKey(K::Key_Annotate);
            drainDeletes();
        }
        QVERIFY(!menu);
        QVERIFY(onTop<HomeMenu>());
        // Closing abandoned the empty text it had begun.
        QVERIFY(texts().isEmpty());
    }

    void withoutAnEnabledRowTheAnnotateKeyBeepsAndOnlyTheCalipersStay_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("mask 0") << 0;
        QTest::newRow("only rows the model lacks") << (1 << S::AnnotationRowCount());
    }

    void withoutAnEnabledRowTheAnnotateKeyBeepsAndOnlyTheCalipersStay()
    {
        QFETCH(int, mask);
        QVERIFY(m_unit.pushMask(mask));
        placePointer(kPointer);
        pressKey(K::Key_Annotate);
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<AnnotateMenu>());
        QVERIFY(onTop<CaliperMenu>());
        QVERIFY(texts().isEmpty());
    }

    void annotateKeyOpensTheMenuOverTheCalipers()
    {
        QVERIFY(m_unit.pushMask(0b11));
        placePointer(kPointer);
        pressKey(K::Key_Annotate);
        drainDeletes();
        QVERIFY(onTop<AnnotateMenu>());
        QVERIFY(dynamic_cast<CaliperMenu *>(bar()->Parent(bar()->ActiveHandler())));
        QVERIFY(VeltrinApplication::audio() != AUDIO_ERROR);
        // The first text is begun at the pointer, without an arrow.
        QCOMPARE(texts().size(), 1);
        QCOMPARE(texts().first()->endPoint(), kPointer);
        QVERIFY(!texts().first()->hasArrow());
        QCOMPARE(host().selectedDrawing(), static_cast<Drawing *>(texts().first()));
    }

    void keysTypeIntoTheTextInProgress_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("text");
        const int storedT1 = functionKey(1); // "T1" stands in slot 1 on both layouts
        QTest::newRow("letters, digits, stop and blank")
            << QList<int>{K::Key_L, K::Key_V, '2', '.', Qt::Key_Space, 'Q'} << QStringLiteral("lv2. q");
        QTest::newRow("backspace cuts the last character")
            << QList<int>{K::Key_A, K::Key_B, Qt::Key_Backspace} << QStringLiteral("a");
        QTest::newRow("backspace on an empty text does nothing")
            << QList<int>{Qt::Key_Backspace, Qt::Key_Backspace, K::Key_C} << QStringLiteral("c");
        QTest::newRow("a stored text replaces what was typed")
            << QList<int>{K::Key_A, K::Key_B, storedT1} << QStringLiteral("T1");
        QTest::newRow("typing after a stored text adds to it")
            << QList<int>{storedT1, K::Key_X, '7'} << QStringLiteral("T1x7");
        QTest::newRow("other keys pass") << QList<int>{K::Key_A, ',', '/', Qt::Key_Up, K::Key_B}
                                         << QStringLiteral("ab");
    }

    void keysTypeIntoTheTextInProgress()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, text);
        AnnotateMenu *menu = open(0b1);
        QVERIFY(menu);
        for (int key : keys)
            pressKey(key);
        TextDrawing *drawing = menu->getTextDrawing();
        QVERIFY(drawing);
        QCOMPARE(drawing->text(), text);
    }

    void selectKeepsTheTextAndStartsTheNextAtThePointer()
    {
        AnnotateMenu *menu = open(0b1);
        QVERIFY(menu);
        for (int key : {int(K::Key_O), int(K::Key_K)})
            pressKey(key);
        pressKey(K::Key_Select);
        QList<TextDrawing *> all = texts();
        QCOMPARE(textsOf(all), (QStringList{QStringLiteral("ok"), QString()}));
        QVERIFY(!all.first()->selected());
        QCOMPARE(menu->getTextDrawing(), all.last());
        QCOMPARE(all.last()->endPoint(), kPointer);

        // The new text follows the pointer; left empty, Select drops it and
        // begins another where the pointer is now.
        const QPoint moved(320, 240);
        movePointer(moved);
        QCOMPARE(all.last()->endPoint(), moved);
        const QPoint elsewhere(100, 300);
        placePointer(elsewhere);
        pressKey(K::Key_Select);
        all = texts();
        QCOMPARE(textsOf(all), (QStringList{QStringLiteral("ok"), QString()}));
        QCOMPARE(all.last()->endPoint(), elsewhere);
        QCOMPARE(menu->getTextDrawing(), all.last());
    }

    void arrowFlagBelongsToTheMenu()
    {
        AnnotateMenu *menu = open(0b1);
        QVERIFY(menu);
        const int arrowKey = functionKey(0);
        pressKey(K::Key_A);
        const QPoint anchor(260, 180);
        placePointer(anchor);
        pressKey(arrowKey);
        TextDrawing *first = menu->getTextDrawing();
        QVERIFY(first->hasArrow());
        QCOMPARE(first->anchor(), anchor);
        // The text moves on; the arrow keeps pointing where it was pinned.
        movePointer(QPoint(400, 300));
        QCOMPARE(first->anchor(), anchor);

        pressKey(K::Key_Select);
        TextDrawing *second = menu->getTextDrawing();
        QVERIFY(second && second != first);
        QVERIFY(first->hasArrow()); // kept with the committed text
        QVERIFY(!second->hasArrow());
        QVERIFY(menu->arrowOn());
        // The flag was on: the next press switches it off, the one after
        // gives the new text its arrow.
        pressKey(arrowKey);
        QVERIFY(!menu->arrowOn());
        QVERIFY(!second->hasArrow());
        pressKey(arrowKey);
        QVERIFY(second->hasArrow());
    }

    void pictureOfAnAnnotatedImage()
    {
        AnnotateMenu *menu = open(0b111);
        QVERIFY(menu);
        // A typed text with its arrow, kept; the next one from a stored text.
        pressKey(functionKey(0));
        movePointer(kPointer + QPoint(60, -50));
        pressKey(Qt::Key_L, QStringLiteral("L"), Qt::ShiftModifier);
        for (int key : {K::Key_E, K::Key_F, K::Key_T})
            pressKey(key);
        pressKey(Qt::Key_Space);
        for (int key : {K::Key_K, K::Key_I, K::Key_D, K::Key_N, K::Key_E, K::Key_Y})
            pressKey(key);
        pressKey(K::Key_Select);
        movePointer(QPoint(320, 260));
        pressKey(functionKey(1));
        QCOMPARE(textsOf(texts()), (QStringList{QStringLiteral("Left kidney"), QStringLiteral("T1")}));
        saveScreen(QStringLiteral("annotate-menu"));
    }

    void closingAbandonsOnlyTheTextInProgress()
    {
        // A distance in progress under the menu is not the menu's.
        placePointer(QPoint(100, 100));
        auto *distance = host().beginDrawing<DistanceDrawing>(false);
        AnnotateMenu *menu = open(0b1);
        QVERIFY(menu);
        pressKey(K::Key_A);
        pressKey(K::Key_Select);
        pressKey(K::Key_B);
        pressKey(K::Key_Annotate);
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<AnnotateMenu>());
        QCOMPARE(textsOf(texts()), QStringList{QStringLiteral("a")});
        QVERIFY(host().findDrawings<DistanceDrawing>().contains(distance));
    }

    void closingKeepsAnAnnotationSelectedMeanwhile()
    {
        AnnotateMenu *menu = open(0b1);
        QVERIFY(menu);
        pressKey(K::Key_A);
        pressKey(K::Key_Select);
        TextDrawing *kept = texts().first();
        // Something else selects the committed text: closing the menu must
        // not take it for the one in progress.
        QVERIFY(host().selectDrawing(kept));
        pressKey(K::Key_Annotate);
        drainDeletes();
        QCOMPARE(texts(), QList<TextDrawing *>{kept});
        QCOMPARE(kept->text(), QStringLiteral("a"));
    }

    void aRefusedMenuLeavesNoTextBehind()
    {
        // In full screen over a frozen image the stack refuses new menus.
        QVERIFY(m_unit.pushMask(0b1));
        QVERIFY(m_unit.pushValue(S::FULLSCREEN, "1"));
        placePointer(kPointer);
        pressKey(K::Key_Annotate);
        drainDeletes();
        const bool refused = !bar()->AlreadyThere<AnnotateMenu>();
        const bool textLeft = !texts().isEmpty();
        QVERIFY(m_unit.pushValue(S::FULLSCREEN, "0"));
        QVERIFY(refused);
        QVERIFY(!textLeft);
    }

    void helpKeyOpensTheMenusPage()
    {
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        AnnotateMenu *menu = open(0b1);
        QVERIFY(menu);
        QString topic;
        QString anchor;
        QVERIFY(menu->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
    }
};

QTEST_MAIN(TestAnnotateMenu)
#include "tst_annotatemenu.moc"
