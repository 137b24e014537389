// The annotations dialog: a box per row of stored texts over a column of its
// texts, on both soft-key layouts, and the mask of enabled rows it stores,
// which the annotation menu reads when it is next opened.
#include "AnnotationsTest.h"

#include "AnnotateMenu.h"
#include "AnnotationsDialog.h"
#include "ButtonBar.h"
#include "Catchup.h"
#include "CheckboxField.h"
#include "DeviceRoot.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "HomeMenu.h"
#include "LineEditField.h"
#include "MyDialog.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QTest>

namespace {
using S = Cfg_Settings;

// The grid row and column of a field of dialog.
QPoint cellOf(AnnotationsDialog *dialog, DialogField *field)
{
    // The grid holds each field as a nested layout, so the field is found by comparing layout
    // pointers. The result has the column in x and the row in y, or (-1, -1) when the grid does
    // not hold the field.
    QGridLayout *grid = dialog->dialogWindow()->gridLayout();
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->itemAt(i)->layout() == field->fieldLayout()) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            return QPoint(column, row);
        }
    }
    return QPoint(-1, -1);
}

QList<bool> checkedBoxes(const AnnotationsDialog *dialog)
{
    QList<bool> checked;
    for (const CheckboxField *box : dialog->rowBoxes())
        checked << box->ivalue();
    return checked;
}
} // namespace

// All tests share one unit and its main window, so each leaves the bar at the home menu and the
// image clear for the next. The mask is not restored; open() sets it anew.
class TestAnnotationsDialog : public QObject
{
    Q_OBJECT

    AnnotationsTest m_unit;

    // Pushes the mask before the dialog is built, then clears the record of received writes, so
    // that writes counted later exclude those made before the dialog existed. Returns null when
    // the push fails or the dialog is not installed.
    AnnotationsDialog *open(int mask)
    {
        if (!m_unit.pushMask(mask))
            return nullptr;
        m_unit.clearReceived();
        auto *dialog = new AnnotationsDialog;
        return dialog->Install(-1, true) ? dialog : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_unit.startScreen()); }

    void init() { QVERIFY(showActive(m_unit.window())); }

    void cleanup()
    {
        bar()->DeleteAllMenuHandlers();
        // Pending deletions run before the new home menu is installed, so the old handlers are
        // gone by then.
        drainDeletes();
        VideoPane::Instance()->drawing.clearAllDrawings();
        (new HomeMenu)->Install(-1, false);
        drainDeletes();
    }

    void eachColumnListsTheTextsOfOneRowUnderItsBox()
    {
        // Only two rows are enabled, yet the checks below expect a column for every row the model
        // has.
        AnnotationsDialog *dialog = open(0b11);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Annotations"));
        // Three rows of ten texts with two soft-key rows, five of six with one.
        const bool twoRows = Veltrin::SoftKeyRows() > 1;
        const int rows = twoRows ? 3 : 5;
        const int perRow = twoRows ? 10 : 6;
        const QStringList firstLine =
            twoRows ? QStringList{"T1", "T11", "T21"} : QStringList{"T1", "T7", "T13", "T19", "T25"};
        QCOMPARE(dialog->rowBoxes().size(), rows);
        // The boxes come first, then the texts: 3 + 3 * 10 = 33 fields with two soft-key rows, 5 +
        // 5 * 6 = 35 with one.
        QCOMPARE(dialog->fieldCount(), rows + rows * perRow);

        QList<int> boxColumns;
        int boxLine = -1;
        for (int row = 0; row < rows; ++row) {
            CheckboxField *box = dialog->rowBoxes().at(row);
            QCOMPARE(dialog->field(row), static_cast<DialogField *>(box));
            // A box is bound to no setting of its own, since all boxes share the one mask.
            QCOMPARE(box->settingId(), S::INVALID);
            QVERIFY(box->label().isEmpty());
            const QPoint cell = cellOf(dialog, box);
            if (row == 0)
                boxLine = cell.y();
            QCOMPARE(cell.y(), boxLine);
            QVERIFY(row == 0 || cell.x() > boxColumns.last());
            boxColumns << cell.x();
        }

        QStringList shownFirstLine;
        int previousLine = boxLine;
        for (int line = 0; line < perRow; ++line) {
            int lineRow = -1;
            for (int row = 0; row < rows; ++row) {
                auto *text = qobject_cast<LineEditField *>(dialog->field(rows + line * rows + row));
                QVERIFY(text);
                QCOMPARE(text->settingId(), S::SettingId(S::ANNOTATION1 + row * perRow + line));
                QCOMPARE(text->value(), QStringLiteral("T%1").arg(row * perRow + line + 1));
                QVERIFY(text->lineEdit()->isEnabled());
                const QPoint cell = cellOf(dialog, text);
                QCOMPARE(cell.x(), boxColumns.at(row));
                if (row == 0)
                    lineRow = cell.y();
                QCOMPARE(cell.y(), lineRow);
                if (line == 0)
                    shownFirstLine << text->value();
            }
            // Starting from the line of the boxes, this also proves that the first texts stand
            // below them.
            QVERIFY(lineRow > previousLine);
            previousLine = lineRow;
        }
        QCOMPARE(shownFirstLine, firstLine);
        saveScreen(QStringLiteral("annotations-dialog"));
    }

    void boxesShowTheMaskAndEachChangeStoresItWhole_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("box");
        QTest::addColumn<QByteArray>("stored");
        // The first bit beyond the model's rows: 8 with three rows, 32 with five.
        const int past = 1 << S::AnnotationRowCount();
        // Mask 0b101 is 5: clearing bit 0 leaves 4, and setting bit 1 gives 7.
        QTest::newRow("unchecking the first of two") << 0b101 << 0 << QByteArray("4");
        QTest::newRow("checking the second") << 0b101 << 1 << QByteArray("7");
        QTest::newRow("unchecking the only one") << 0b1 << 0 << QByteArray("0");
        // With three rows the mask starts as 8 + 1 = 9; checking box 1 must store 1 + 2 = 3, not
        // 11.
        QTest::newRow("bits past the rows are not kept") << (past | 0b1) << 1 << QByteArray("3");
    }

    void boxesShowTheMaskAndEachChangeStoresItWhole()
    {
        QFETCH(int, mask);
        QFETCH(int, box);
        QFETCH(QByteArray, stored);
        AnnotationsDialog *dialog = open(mask);
        QVERIFY(dialog);
        QList<bool> expected;
        // The shift binds tighter than the &, so this tests bit number row. Bits past the last row
        // are never looked at.
        for (int row = 0; row < S::AnnotationRowCount(); ++row)
            expected << bool(mask & 1 << row);
        QCOMPARE(checkedBoxes(dialog), expected);
        // Showing the mask stores nothing.
        QCOMPARE(m_unit.writesOf(S::ANNOTATION_ROWS_ENABLED), 0);

        QCheckBox *check = dialog->rowBoxes().at(box)->checkBox();
        check->setChecked(!check->isChecked());
        // Comparing the whole list also requires that one change makes exactly one write.
        QCOMPARE(m_unit.writtenValues(S::ANNOTATION_ROWS_ENABLED), QList<QByteArray>{stored});
        QCOMPARE(Settings::value(S::ANNOTATION_ROWS_ENABLED).toInt(), stored.toInt());
    }

    void theMenuOpensWithTheRowsLeftChecked()
    {
        AnnotationsDialog *dialog = open(0b111);
        QVERIFY(dialog);
        // Clears bit 1 of 0b111, leaving 0b101, so the menu should have a page for row 0 and one
        // for row 2.
        dialog->rowBoxes().at(1)->checkBox()->setChecked(false);
        QVERIFY(dialog->close(true));
        // Lets the closed dialog's pending deletion run before the menu is installed.
        drainDeletes();
        auto *menu = new AnnotateMenu;
        QVERIFY(menu->Install(-1, true));
        QCOMPARE(menu->pages(), 2);
        QCOMPARE(shownKeys().at(1), QStringLiteral("T1"));
        menu->nextPage();
        // Slot 1 holds the first text of a page on both layouts. The second page skips row 1 and
        // starts at 2 * 10 + 1, "T21", or at 2 * 6 + 1, "T13", with one soft-key row.
        QCOMPARE(shownKeys().at(1), QStringLiteral("T%1").arg(2 * S::AnnotationsPerRow() + 1));
    }

    void helpKeyOpensTheDialogsPage()
    {
        // The pages have to be under the device root before FileExists looks for the topic that
        // helpPage fills in.
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        AnnotationsDialog *dialog = open(0b1);
        QVERIFY(dialog);
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
    }
};

QTEST_MAIN(TestAnnotationsDialog)
#include "tst_annotationsdialog.moc"
