/*
 * Drives soft-key dialogs with real key presses on a running front end and checks what the user
 * would see: button texts, focus, grid cells, window geometry, stored settings and sounds. One
 * front end, button bar and screen are started once and shared by the tests, while cleanup between
 * tests removes the installed menus and dialogs. A typical test installs a menu, opens a dialog
 * above it, presses function keys and then looks at the bar's active handler. Dialogs may be
 * deleted a little after they close, so tests watch them through QPointer and wait with the QTRY
 * macros. The last test writes pictures instead of comparing them.
 */
#include "Catchup.h"
#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "DateEditField.h"
#include "DialogBackKey.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "ParentMenuSoftKey.h"
#include "ProgressField.h"
#include "RecordingMenu.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "SmartDialog.h"
#include "StaticTextField.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Where a widget sits in a grid: row, column, row span, column span.
QList<int> cellOf(QGridLayout *grid, QWidget *widget)
{
    // These starting values are returned for a widget that is not in the grid: {-1, -1, 0, 0}
    // matches no real cell, so the comparison fails with a readable result.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    const int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column, rowSpan, columnSpan};
}

QList<int> cellOfLayout(QGridLayout *grid, QLayout *layout)
{
    // Matches on the nested layout's pointer, because a field's content sits in the grid as a
    // layout and not as a widget.
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->itemAt(i)->layout() == layout) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            return {row, column, rowSpan, columnSpan};
        }
    }
    // An empty list differs from every four-number cell, so a layout missing from the grid fails
    // the caller's comparison.
    return {};
}

// A field that must not be shown (as for a disabled setting).
class HiddenField : public LineEditField
{
public:
    // Hidden already in the constructor, so that the field is invisible by the time AddField()
    // looks at it.
    HiddenField() : LineEditField(QStringLiteral("Hidden:"), QString()) { setVisible(false); }
};

// The order matters: tests address these keys by position, so Gain is slot 0 and F1, Depth slot 1
// and F2, Scan slot 2 and F3.
QStringList menuKeys()
{
    return {QStringLiteral("Gain"), QStringLiteral("Depth"), QStringLiteral("Scan")};
}
} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() and cleanup()
// around each test and each data row. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestDialogs : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Both pointers stay null until initTestCase() has started the front end; the test object
    // itself is built before that.
    ButtonBar *m_bar = nullptr;
    QWidget *m_screen = nullptr;

    // Reads the button on the bar, not the key of a menu or dialog, so a check covers what is
    // really displayed after handlers are stacked or removed.
    QString buttonText(int slot) const { return m_bar->button(slot)->text(); }

    // The screen as the user sees it: a stand-in image, the soft-key bar and
    // every dialog window over it.
    QImage screenShot() const
    {
        // A new QImage has undefined pixels; the gradient below covers the whole rectangle with
        // opaque colours, so none of them show through.
        QImage image(Veltrin::getScreenWidth(), Veltrin::getScreenHeight(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QLinearGradient scan(0, 0, image.width(), image.height());
        scan.setColorAt(0, QColor(20, 20, 20));
        scan.setColorAt(0.5, QColor(150, 150, 150));
        scan.setColorAt(1, QColor(20, 20, 20));
        painter.fillRect(image.rect(), scan);
        // DrawChildren alone leaves out the screen's own background, which would otherwise paint
        // over the gradient.
        m_screen->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
        // Windows are painted in the order FindAll() returns them, so where two overlap the later
        // one covers the earlier. A dialog may have no window or a hidden one, and is then
        // skipped.
        for (SmartDialog *dialog : m_bar->FindAll<SmartDialog>()) {
            if (MyDialog *window = dialog->dialogWindow(); window && window->isVisible())
                window->render(&painter, window->pos(), QRegion(), QWidget::DrawChildren);
        }
        return image;
    }
    void save(const QImage &image, const QString &name) const
    {
        // QImage::save() does not create directories. mkpath() also succeeds when the path exists,
        // so repeated runs need no special case.
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        // The model name is part of the file name, so that runs for different models keep separate
        // pictures.
        const QString file = QStringLiteral(RENDER_DIR "/%1-%2.png").arg(name, modelName());
        // A failed check returns from this helper alone: the failure is recorded, but the calling
        // test carries on with its next step.
        QVERIFY2(image.save(file), qPrintable(file));
    }

private Q_SLOTS:
    // The front end has to run before the bar and the screen are fetched. If a check fails here,
    // Qt Test skips the tests, so they need not test these pointers for null.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_bar = ButtonBar::Instance();
        m_screen = showScreen();
    }
    // Key presses need the screen to be the active window again after the previous test's dialogs
    // took that place. A failure here skips the test that would follow.
    void init() { QVERIFY(showActive(m_screen)); }
    // Also runs after a failed check, which leaves its test early with menus and dialogs still
    // installed. Tests therefore need not delete what they install on the bar.
    void cleanup()
    {
        m_bar->DeleteAllMenuHandlers();
        // Some tests switch to TAB_MODE, where Down on the last field closes a dialog instead of
        // wrapping; leaving that mode on would change the tests that follow.
        m_bar->setMode(ButtonBar::BUTTON_MODE);
        drainDeletes();
    }

    // The focus ring is wider than a button's own border: the button keeps
    // its size all the same, so that what is laid out around it stays put.
    void aButtonKeepsItsSizeWithTheFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("Collapse"));
        auto *other = new QPushButton(QStringLiteral("Stop"));
        for (QPushButton *b : {button, other}) {
            b->setStyleSheet(DialogButtonStylesheet());
            layout->addWidget(b);
        }
        QVERIFY(showActive(&window));
        // The focus goes to the other button first, so that the size read next is certainly that
        // of an unfocused button.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        const QSize unfocused = button->sizeHint();
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        // Its text changed and back while it has the focus (as the test
        // panel's collapse button does): the size is worked out afresh.
        button->setText(QStringLiteral("Expand"));
        button->setText(QStringLiteral("Collapse"));
        // sharedLookOfDialogs() checks the rule behind this: the focused style has a 2px border,
        // and zero padding to make up for it.
        QCOMPARE(button->sizeHint(), unfocused);
    }

    void sharedLookOfDialogs()
    {
        // Go by the numbers, not the names: the last one is alpha, which is 100 of 255 for OPAQUE
        // and a full 255 for TRANSLUCENT.
        QCOMPARE(DialogField::BackgroundColor(DialogField::OPAQUE), QColor(100, 100, 100, 100));
        QCOMPARE(DialogField::BackgroundColor(DialogField::TRANSLUCENT), QColor(100, 100, 100, 255));
        // The unfocused border is 2px wide as well, but fully transparent, so gaining the focus
        // changes its colour and not the space it takes.
        QCOMPARE(DialogField::TextProperties(false, 0),
            QStringLiteral("QWidget:focus {border: 2px solid #1080b0; } QWidget{border: 2px solid "
                           "rgba(0,0,0,0); color: white; font: 12px; } QWidget:disabled { color: \"slategray\" }"));
        // The first argument switches white text to black. The second is added to a base size of
        // 12: 0 gives 12px and -2 gives 10px.
        QVERIFY(DialogField::TextProperties(true, -2).contains(u"color: black; font: 10px; }"));
        // The flag is static and so affects the text of every field; it is switched back below
        // because other checks expect normal weight.
        DialogField::s_textBold = true;
        QVERIFY(DialogField::TextProperties(false, 0).contains(u"font: 12px; font-weight: bold;}"));
        DialogField::s_textBold = false;

        const QString button = DialogButtonStylesheet();
        for (const char *part : {"border-radius: 8px;", "font:  12px;", "text-decoration: none;",
                 "stop:0 rgb(100, 100, 100), stop:1 rgb(50, 50, 50))", "QPushButton:disabled { color: \"slategray\" }"})
            QVERIFY2(button.contains(QLatin1String(part)), part);
        QVERIFY(button.endsWith(u"QWidget {color: white;} QWidget:focus {border: 2px solid #1080b0; } "
                                u"QPushButton:focus { padding: 0px; }"));
        // With the three flags set together this shows that bold, italic and underline combine,
        // not which flag stands for which. The 18 comes back as the font size.
        const QString styled = PushButtonStyleSheet(18, SoftKeyStyle(true, true, true), 4);
        QVERIFY(styled.contains(u"font: bold italic  18px;") && styled.contains(u"text-decoration: underline;"));

        // The positive word comes first in both lists, so index 0 means On or True.
        QCOMPARE(DialogField::offOn(), (QStringList{"On", "Off"}));
        QCOMPARE(DialogField::trueFalse(), (QStringList{"True", "False"}));
    }

    void datesOfTypedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Month, day, year, with blanks accepted in place of slashes. Short years land in two
        // centuries: 3 becomes 2003 and 20 becomes 2020, but 99 becomes 1999.
        QTest::newRow("blanks") << "1 2 3" << QDate(2003, 1, 2);
        QTest::newRow("last century") << "12/31/99" << QDate(1999, 12, 31);
        QTest::newRow("four digits") << "1/2/2024" << QDate(2024, 1, 2);
        QTest::newRow("two parts") << "12/31" << QDate();
        // QDate(2020, 13, 1) is itself an invalid date, so this row expects an invalid result,
        // just like the row with two parts.
        QTest::newRow("no such month") << "13/1/20" << QDate(2020, 13, 1);
    }
    void datesOfTypedText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(DateEditField::date(text), date);
        QCOMPARE(DateEditField::date(text).isValid(), date.isValid());
    }

    // A field bound to a setting loads it when added and writes it on every
    // edit; leaving it unchanged writes nothing.
    void boundFieldsStoreEachEditOnce()
    {
        // Stored before the dialog is built, because the field reads its setting while it is being
        // added.
        QVERIFY(Settings::setValue(Cfg_Settings::CLINIC_NAME, QStringLiteral("Herd Health")));
        auto *dialog = new SmartDialog(QStringLiteral("Clinic"));
        auto *clinic = dialog->AddField(new LineEditField(Cfg_Settings::CLINIC_NAME, QStringLiteral("Clinic:"), true));
        dialog->AddField(new LineEditField(QStringLiteral("Note:"), QString()));
        QCOMPARE(clinic->lineEdit()->text(), QStringLiteral("Herd Health"));
        QVERIFY(dialog->Install(-1, false));
        QTRY_COMPARE(QApplication::focusWidget(), clinic->lineEdit());
        // Forgets the write made above to prepare the test, so that the counts below cover key
        // presses alone.
        m_unit.clearReceived();

        // Return, then a trip to the Note field and back, gives the clinic field several chances
        // to store its text. None may cause a write, as the text is unchanged.
        pressKey(Qt::Key_Return);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Up);
        QCOMPARE(m_unit.writesOf(Cfg_Settings::CLINIC_NAME), 0);

        // Typing replaces the selection; without it the letters would be added to "Herd Health".
        clinic->lineEdit()->selectAll();
        // The key code comes from the capital letter and the typed text from the letter itself:
        // 'a' is sent as Key_A + 0 with the text "a", and 'D' as Key_A + 3, which is Key_D.
        for (const QChar c : QStringLiteral("Dairy"))
            pressKey(Qt::Key_A + c.toUpper().unicode() - 'A', QString(c));
        pressKey(Qt::Key_Return);
        pressKey(Qt::Key_Down); // leaving the field again
        // Return stores the text, and leaving the field afterwards must not store it again: one
        // write, not two.
        QCOMPARE(m_unit.writesOf(Cfg_Settings::CLINIC_NAME), 1);
        // The value is checked on both sides: as the control manager received it and as Settings
        // now returns it.
        QCOMPARE(m_unit.controlManager().value(Cfg_Settings::CLINIC_NAME), QByteArray("Dairy"));
        QCOMPARE(Settings::value(Cfg_Settings::CLINIC_NAME).toString(), QStringLiteral("Dairy"));
    }

    // Three grid columns per dialog column, a line between rows, and Up and
    // Down move between the fields that take the focus, wrapping.
    void fieldGridAndFocusOrder()
    {
        // Fields take the odd grid rows and separator lines the even ones between. A dialog column
        // c starts at grid column 3c, with the label there and the content in the next two. Weight
        // is added with true, which puts it beside ID instead of on a new row, so it has its label
        // at {5, 3} and its content at {5, 4}.
        QPointer<SmartDialog> dialog = new SmartDialog(QStringLiteral("Patient"));
        auto *name = dialog->AddField(new LineEditField(QStringLiteral("Name:"), QString()));
        auto *heading = dialog->AddField(new StaticTextField(QStringLiteral("Details"), QString()));
        auto *id = dialog->AddField(new LineEditField(Cfg_Settings::INVALID, QStringLiteral("ID:"), false));
        auto *weight = dialog->AddField(new LineEditField(QStringLiteral("Weight:"), QString()), true);
        auto *buttons = dialog->AddField(new ButtonField({QStringLiteral("Save"), QStringLiteral("Cancel")}, false));
        QPointer<HiddenField> hidden = new HiddenField;
        // A hidden field is refused: AddField() deletes it at once and returns null. Callers that
        // may pass such a field must not use the result unchecked.
        QCOMPARE(dialog->AddField(hidden.data()), nullptr);
        QVERIFY(!hidden);
        QCOMPARE(dialog->fieldCount(), 5);
        QCOMPARE(dialog->field(QStringLiteral("Weight:")), weight);

        QGridLayout *grid = dialog->dialogWindow()->gridLayout();
        QCOMPARE(cellOf(grid, name->labels().at(0)), (QList<int>{1, 0, 1, 1}));
        QCOMPARE(cellOfLayout(grid, name->fieldLayout()), (QList<int>{1, 1, 1, 2}));
        QCOMPARE(cellOf(grid, heading->labels().at(1)), (QList<int>{3, 0, 1, 3})); // centred heading
        QCOMPARE(cellOfLayout(grid, id->fieldLayout()), (QList<int>{5, 1, 1, 2}));
        QCOMPARE(cellOf(grid, weight->labels().at(0)), (QList<int>{5, 3, 1, 1}));
        QCOMPARE(cellOfLayout(grid, weight->fieldLayout()), (QList<int>{5, 4, 1, 2}));
        QCOMPARE(cellOfLayout(grid, buttons->fieldLayout()), (QList<int>{7, 0, 1, 3}));
        // Five fields fill four rows, because ID and Weight share one, which leaves three gaps for
        // lines.
        for (int separatorRow : {2, 4, 6}) {
            auto *line = qobject_cast<QFrame *>(grid->itemAtPosition(separatorRow, 0)->widget());
            QVERIFY(line && line->frameShape() == QFrame::HLine);
        }

        QVERIFY(dialog->Install(-1, false));
        QTRY_COMPARE(dialog->focusedField(), 0);
        // Starting at field 0, Down skips the heading (1) and the ID field (2), which was created
        // with false and takes no focus. It stops at Weight (3) and the buttons (4), then wraps to
        // 0.
        const QList<int> downs{3, 4, 0};
        for (int expected : downs) {
            pressKey(Qt::Key_Down);
            QCOMPARE(dialog->focusedField(), expected);
        }
        pressKey(Qt::Key_Up);
        // Up from field 0 wraps the other way, to field 4; within it the first button gets the
        // focus.
        QCOMPARE(dialog->currentField(), buttons);
        QCOMPARE(QApplication::focusWidget(), buttons->buttons().first());

        // With the lid closed, moving past the last field leaves the dialog.
        m_bar->setMode(ButtonBar::TAB_MODE);
        pressKey(Qt::Key_Down);
        // The focus was on the last field, where Down wrapped to field 0 a moment ago. The mode
        // alone makes the difference.
        QTRY_VERIFY(!dialog);
    }

    // The Back key closes and deletes a dialog; the keys of the menu below
    // come back.
    void backKeyClosesTheDialog()
    {
        auto *menu = new RecordingMenu(menuKeys());
        QVERIFY(menu->Install(-1, false));
        QPointer<SmartDialog> dialog = new SmartDialog(QStringLiteral("Scan Options"));
        dialog->AddField(new LineEditField(QStringLiteral("Depth:"), QStringLiteral("12")));
        QVERIFY(dialog->Install(-1, false));
        QPointer<MyDialog> window = dialog->dialogWindow();
        QVERIFY(window->isVisible());
        // The Back key takes the last slot of the bar, whatever number of soft keys the model has.
        const int last = Veltrin::SoftKeyCount() - 1;
        QCOMPARE(buttonText(0), QStringLiteral("Gain")); // the menu's keys still work
        QCOMPARE(buttonText(last), QStringLiteral("Back"));

        // Function key codes are consecutive, so slot i is pressed with Key_F1 + i.
        pressKey(Qt::Key_F1 + last);
        QTRY_VERIFY(!dialog && !window);
        QCOMPARE(m_bar->ActiveHandler(), menu);
        // The menu has keys for slots 0 to 2 only, so the slot that showed Back must go blank and
        // disabled rather than keep the dialog's text.
        QCOMPARE(buttonText(last), QString());
        QVERIFY(!m_bar->button(last)->isEnabled());
        QCOMPARE(buttonText(2), QStringLiteral("Scan"));
        // The press that closed the dialog must not reach the menu underneath as well.
        QVERIFY(menu->clicks.isEmpty());
    }

    // A dialog opened from a menu key mirrors the menu's keys: each acts like
    // the key it mirrors, and the opening key closes the dialog again.
    void dialogOpenedFromAMenuKey()
    {
        auto *menu = new RecordingMenu(menuKeys());
        QVERIFY(menu->Install(-1, false));
        QPointer<SmartDialog> dialog = new SmartDialog(QStringLiteral("Scan Options"));
        dialog->AddField(new LineEditField(QStringLiteral("Depth:"), QStringLiteral("12")));
        // Passing the menu and slot 2 makes the dialog build keys of its own: slot 2 becomes a
        // back key that still reads Scan, and the others stand in for the menu's keys.
        QVERIFY(dialog->Install(menu, 2, false));
        QVERIFY(qobject_cast<ParentMenuSoftKey *>(dialog->getKey(0)));
        QVERIFY(qobject_cast<DialogBackKey *>(dialog->getKey(2)));
        QCOMPARE(buttonText(0), QStringLiteral("Gain"));
        QCOMPARE(buttonText(2), QStringLiteral("Scan"));

        pressKey(Qt::Key_F1);
        // The mirrored Gain key reports its click to the menu and leaves the dialog open.
        QCOMPARE(menu->clicks, QList<int>{0});
        QVERIFY(dialog);
        pressKey(Qt::Key_F3);
        QTRY_VERIFY(!dialog);
        // Still one click: F3 closed the dialog without running Scan a second time.
        QCOMPARE(menu->clicks, QList<int>{0});
        QCOMPARE(m_bar->ActiveHandler(), menu);
        QVERIFY(showActive(m_screen)); // as the device's screen does once the dialog is gone

        // Opened by code, without keys of its own: a menu key closes the
        // dialog and then acts, except the key the dialog counts as opened
        // from, which only closes it.
        for (int opening : {-1, 1}) {
            dialog = new SmartDialog(QStringLiteral("Notes"));
            dialog->AddField(new LineEditField(QStringLiteral("Note:"), QString()));
            QVERIFY(dialog->Install(opening, false));
            pressKey(Qt::Key_F2);
            QTRY_VERIFY(!dialog);
            QVERIFY(showActive(m_screen));
        }
        // F2 was pressed once per round. With -1 it closed the dialog and then clicked Depth,
        // adding 1 to the list; with 1 it only closed the dialog and added nothing.
        QCOMPARE(menu->clicks, (QList<int>{0, 1}));
    }

    void dialogsStackByTitleAndFrameOverAFullDialog()
    {
        auto *full = new SmartDialog(QStringLiteral("Review"), DialogField::OPAQUE, true, false);
        full->AddField(new StaticTextField(QStringLiteral("File:"), QStringLiteral("scan1.jpg")));
        QVERIFY(full->Install(-1, false));
        MainWindow *main = MainWindow::Instance();
        // A full dialog takes the main window's whole width but stops above the soft-key bar,
        // which stays visible.
        QCOMPARE(full->dialogWindow()->size(), QSize(main->width(), main->height() - m_bar->height()));

        auto *plain = new SmartDialog(QStringLiteral("Rename"));
        plain->AddField(new LineEditField(QStringLiteral("Name:"), QStringLiteral("scan1")));
        QVERIFY(plain->dialogWindow()->isFramed());
        QVERIFY(plain->Install(-1, false));
        // A framed dialog installed over a full one takes on its exact position and size.
        QCOMPARE(plain->dialogWindow()->geometry(), full->dialogWindow()->geometry());

        QPointer<SmartDialog> again = new SmartDialog(QStringLiteral("Rename"));
        // A dialog is recognised by its title, so a second "Rename" is refused while "Move" below
        // is accepted. The message has to be announced before Install() logs it, and the test
        // fails if it does not come. The 11 is the length of the class name, as GCC and Clang put
        // it in type names.
        QTest::ignoreMessage(QtDebugMsg, "11SmartDialog(Rename) already exists, not adding");
        // A refused dialog is deleted by Install() itself, so the caller must not delete it or go
        // on using it.
        QVERIFY(!again->Install(-1, false));
        QTRY_VERIFY(!again);
        auto *other = new SmartDialog(QStringLiteral("Move"));
        other->AddField(new LineEditField(QStringLiteral("To:"), QString()));
        QVERIFY(other->Install(-1, false));

        // Closing the top dialog hands the focus to the one below.
        pressKey(Qt::Key_F1 + Veltrin::SoftKeyCount() - 1);
        QTRY_VERIFY(plain->dialogWindow()->isActiveWindow());
        QCOMPARE(m_bar->ActiveHandler(), plain);
    }

    void questionsAnswerYesOrNo_data()
    {
        // The choice is a position in the list of answers; it picks the button or soft key and is
        // also the number that response() must carry.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("signal");
        QTest::newRow("Yes by soft key") << QStringList{"Yes", "No"} << false << 0 << "yes";
        QTest::newRow("No by soft key") << QStringList{"Yes", "No"} << false << 1 << "no";
        QTest::newRow("No by button") << QStringList{"Yes", "No"} << true << 1 << "no";
        QTest::newRow("Cancel by button") << QStringList{"Yes", "No", "Cancel"} << true << 2 << "cancel";
        QTest::newRow("OK counts as yes") << QStringList{"OK"} << false << 0 << "yes";
        QTest::newRow("own answers") << QStringList{"Update", "Select", "Cancel"} << false << 1 << "";
    }
    void questionsAnswerYesOrNo()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, byButton);
        QFETCH(int, choice);
        QFETCH(QString, signal);
        auto *menu = new RecordingMenu(menuKeys());
        QVERIFY(menu->Install(-1, false));
        QPointer<MessageDialog> question = MessageDialog::create(
            MessageDialog::MSG_QUESTION, QStringLiteral("Question"), QStringLiteral("Overwrite file?"), answers, -1);
        // The spies are connected before the key is pressed, since the answer is signalled during
        // the key press and not later.
        QSignalSpy response(question.data(), &MessageDialog::response);
        QSignalSpy yes(question.data(), &MessageDialog::yes);
        QSignalSpy no(question.data(), &MessageDialog::no);
        QSignalSpy cancel(question.data(), &MessageDialog::cancel);
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(buttonText(i), answers.at(i)); // soft key i answers i
        // Without a back key, the soft keys offer no way past the question other than its answers.
        QVERIFY(!question->backKey());

        if (byButton) {
            QPushButton *button = question->buttonField()->buttons().at(choice);
            button->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), button);
            pressKey(Qt::Key_Return);
        } else {
            pressKey(Qt::Key_F1 + choice);
        }
        QCOMPARE(response.size(), 1);
        QCOMPARE(response.at(0).at(0).toInt(), choice);
        // The comparison turns into the expected count: for "No by button" it gives 0 for yes, 1
        // for no and 0 for cancel. A wrong signal is noticed as well as a missing one.
        QCOMPARE(yes.size(), int(signal == u"yes"));
        QCOMPARE(no.size(), int(signal == u"no"));
        QCOMPARE(cancel.size(), int(signal == u"cancel"));
        QCOMPARE(m_bar->ActiveHandler(), menu); // off the stack at once
        QCOMPARE(buttonText(0), QStringLiteral("Gain"));
        // Leaving the stack and being deleted are separate steps: the checks above hold
        // immediately, while the object itself may go a little later.
        QTRY_VERIFY(!question);
        // The answering key shares its slot with a menu key, for example Yes with Gain on F1, but
        // the menu must not see the press.
        QVERIFY(menu->clicks.isEmpty());
    }

    void messagesWithoutSoftKeys()
    {
        auto *menu = new RecordingMenu(menuKeys());
        QVERIFY(menu->Install(-1, false));
        // As many answers as soft keys: buttons only; the menu's names show.
        QStringList many;
        for (int i = 0; i < Veltrin::SoftKeyCount(); ++i)
            many << QStringLiteral("Choice %1").arg(i);
        QPointer<MessageDialog> choice = MessageDialog::create(
            MessageDialog::MSG_QUESTION, QStringLiteral("Pick"), QStringLiteral("Which one?"), many, -1);
        // The answers are still there as buttons inside the message, although none of them has a
        // soft key.
        QCOMPARE(choice->buttonField()->buttons().size(), many.size());
        QCOMPARE(buttonText(0), QStringLiteral("Gain"));
        // A menu key closes the message and then acts.
        pressKey(Qt::Key_F1);
        QTRY_VERIFY(!choice);
        QCOMPARE(menu->clicks, QList<int>{0});

        // Given 20, the notice goes away without a key press; given -1, the next one is still
        // there after the pending events have run.
        MessageDialog::createNotify(QStringLiteral("File copied"), QStringLiteral("Completed!"), 20);
        QVERIFY(m_bar->Find<MessageDialog>());
        QTRY_VERIFY(!m_bar->Find<MessageDialog>());
        MessageDialog::createNotify(QStringLiteral("Stopping"), QStringLiteral("Stopping Recording"), -1);
        QCoreApplication::processEvents();
        QVERIFY(m_bar->Find<MessageDialog>());

        MessageDialog *lines = MessageDialog::createError(QStringList{"a", "b"}, QStringLiteral("ERROR!"));
        auto *text = qobject_cast<StaticTextField *>(lines->field(0));
        QVERIFY(text);
        // A list of lines becomes a single text field with line breaks, not one field per line.
        QCOMPARE(text->label(), QStringLiteral("a\nb"));
    }

    // A message lies whole on the screen with all of its text: a line that
    // would run past the screen breaks at blanks, and a word wider than a
    // whole line (a long path, a typed name) inside the word, over as many
    // lines as it takes; a message that fits is shown as it was written.
    void messagesFitTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asWritten");
        // 19 letters repeated 20 times make 380 letters without a blank, so breaking at blanks
        // cannot be enough.
        const QString word = QStringLiteral("calvingshedwestwing").repeated(20);
        // The text has a line break of its own, which must be kept without another being added.
        QTest::newRow("fits") << QStringLiteral("Overwrite file 'scan1.jpg'?\nIt was saved today.") << true;
        QTest::newRow("long line") << QStringLiteral("The stick is full. ").repeated(12)
                + QStringLiteral("\nNothing was copied.")
                                   << false;
        QTest::newRow("word wider than a line")
            << QStringLiteral("The network %1 needs its passphrase.").arg(word) << false;
        QTest::newRow("word alone on its line") << QStringLiteral("Not copied:\n%1").arg(word) << false;
    }
    void messagesFitTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, asWritten);
        MessageDialog *message = MessageDialog::createError(text, QStringLiteral("ERROR!"));
        QVERIFY(message);
        MyDialog *window = message->dialogWindow();
        QTRY_VERIFY(window->isActiveWindow());
        // Both rectangles are in global coordinates, and frameGeometry() counts the window's frame
        // too, so a frame that sticks out fails the check.
        const QRect screen(ScreenFrame::mapToGlobal(QPoint(0, 0)), ScreenFrame::size());
        QVERIFY2(screen.contains(window->frameGeometry()),
            qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                           .arg(window->x())
                           .arg(window->y())
                           .arg(window->width())
                           .arg(window->height())
                           .arg(screen.width())
                           .arg(screen.height())));

        // Every letter is there, in its order; only blanks became breaks.
        const auto letters = [](QString shown) { return shown.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')); };
        // The message is found by its text, as the window may hold other labels. Blanks and line
        // breaks are dropped from both sides, so a wrapped text still matches; a lost, added or
        // swapped letter leaves no match and the pointer null.
        QLabel *caption = nullptr;
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && letters(label->text()) == letters(text))
                caption = label;
        }
        QVERIFY(caption);
        // Wrapped text must have more breaks than it came with: the long line already has one, so
        // at least two are needed; the word inside a sentence has none, so one will do.
        if (asWritten)
            QCOMPARE(caption->text(), text);
        else
            QVERIFY(caption->text().count(QLatin1Char('\n')) > text.count(QLatin1Char('\n')));
        // No line is wider than its label.
        for (const QString &line : caption->text().split(QLatin1Char('\n')))
            QVERIFY2(
                caption->fontMetrics().horizontalAdvance(line) <= caption->contentsRect().width(), qPrintable(line));
    }

    // An error or warning beeps once for the key that caused it, also when
    // the message is refused as a second one.
    void warningsBeepOncePerKey()
    {
        auto *menu = new RecordingMenu(menuKeys());
        QVERIFY(menu->Install(-1, false));
        // Counts the warnings that became the active handler. The comparison yields 1 for the
        // first and 0 for the refused second, so the total must be 1.
        int shown = 0;
        menu->onKey = [&](int) {
            QTest::ignoreMessage(QtDebugMsg, "13MessageDialog already exists, not adding");
            for (int i = 0; i < 2; ++i)
                shown += MessageDialog::createWarn(QStringLiteral("Disk almost full"), QStringLiteral("WARNING!"))
                    == m_bar->ActiveHandler();
            return true;
        };
        // Drops sounds recorded earlier, so the list below holds those of this one key press.
        m_unit.clearReceived();
        pressKey(Qt::Key_Up);
        QCOMPARE(shown, 1);
        // Two warnings were requested within one key press, yet there is one sound; a warning uses
        // the error sound.
        QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
    }

    // Pictures of what the user sees, written into the build tree.
    void renderScreens()
    {
        // The look set here is static and is not put back. sharedLookOfDialogs() compares against
        // the built-in look and so has to run before this test.
        const OemConfig::GuiStyle style = OemConfig::Instance()->getGuiStyle(QString());
        DialogField::s_backgroundColor = style.getBackgroundColor();
        DialogField::s_translucentBackgroundColor = style.getTranslucentBackgroundColor();
        DialogField::s_textBold = style.textBold();
        // Comes after the static values are set, so that the bar is told of the change once they
        // are in place.
        m_bar->styleChanged();

        auto *home = new RecordingMenu({QStringLiteral("Gain"), QStringLiteral("Depth"), QStringLiteral("Frequency"),
                                           QStringLiteral("Zoom"), QStringLiteral("Presets")},
            true);
        // One key is disabled and two have different styles, so a single picture shows the
        // variants side by side.
        home->getKey(1)->setEnabled(false, false);
        home->getKey(2)->setStyle(SoftKeyStyle(true));
        home->getKey(3)->setStyle(SoftKeyStyle(false, true));
        QVERIFY(home->Install(-1, false));
        const QRect barArea(
            0, Veltrin::getScreenHeight() - m_bar->height(), Veltrin::getScreenWidth(), m_bar->height());
        // Waits until the bar has reached the bottom edge; otherwise the copied strip could show
        // it half laid out.
        QTRY_COMPARE(m_bar->mapTo(m_screen, QPoint(0, 0)).y(), barArea.y());
        save(screenShot().copy(barArea), QStringLiteral("softkeys-mode0"));

        auto *sub = new SubMenu(
            {QStringLiteral("Scan"), QStringLiteral("Gain"), QStringLiteral("Depth"), QStringLiteral("Freeze")});
        QVERIFY(sub->Install(2, false));
        m_bar->setMode(ButtonBar::TAB_MODE);
        // In this mode the bar is twice as high and grows upwards. With a menu bar height of, say,
        // 50 on a screen 600 high, it is 100 high and starts at 500. Height and position are both
        // awaited before the picture is taken.
        const int tabsHeight = 2 * Veltrin::getBottomMenuBarHeight();
        QTRY_COMPARE(m_bar->height(), tabsHeight);
        QTRY_COMPARE(m_bar->mapTo(m_screen, QPoint(0, 0)).y(), Veltrin::getScreenHeight() - tabsHeight);
        save(screenShot().copy(0, Veltrin::getScreenHeight() - tabsHeight, Veltrin::getScreenWidth(), tabsHeight),
            QStringLiteral("softkeys-mode1"));
        m_bar->setMode(ButtonBar::BUTTON_MODE);
        // Removes the submenu at once, so that the home menu's keys are the ones under the dialog
        // in the next picture.
        delete sub;

        auto *dialog = new SmartDialog(QStringLiteral("Patient Details"));
        auto *name = dialog->AddField(new LineEditField(QStringLiteral("Name:"), QStringLiteral("Bella")));
        dialog->AddField(new LineEditField(QStringLiteral("Owner:"), QStringLiteral("J. Hart")), true);
        dialog->AddField(new StaticTextField(QStringLiteral("Animal"), QString()));
        // The field is bound to no setting, so there is nothing to load and its text is put
        // straight into the line edit.
        auto *id = dialog->AddField(new LineEditField(Cfg_Settings::INVALID, QStringLiteral("RFID:"), false));
        id->lineEdit()->setText(QStringLiteral("982 000123456789"));
        dialog->AddField(new DateEditField(Cfg_Settings::INVALID, QStringLiteral("Born:"), true), true);
        dialog->AddField(new StaticTextField(QStringLiteral("Species:"), QStringLiteral("Bovine")));
        dialog->AddField(new StaticTextField(QStringLiteral("Weight:"), QStringLiteral("412 kg")), true);
        auto *progress = dialog->AddField(new ProgressField(QStringLiteral("Copying:")));
        progress->setValue(40);
        dialog->AddField(new ButtonField({QStringLiteral("Save"), QStringLiteral("Clear")}, false));
        QVERIFY(dialog->Install(-1, false));
        QTRY_VERIFY(dialog->dialogWindow()->isActiveWindow());
        // The focus is part of the picture, so it must have arrived at the name field before the
        // rendering starts.
        QTRY_COMPARE(QApplication::focusWidget(), name->lineEdit());
        save(screenShot(), QStringLiteral("dialog"));
        // Deleted before the message opens, because screenShot() paints every visible dialog it
        // finds and would show both.
        delete dialog;

        MessageDialog::createYesNo(QStringLiteral("Overwrite file 'scan1.jpg'?"), QStringLiteral("File Exists"));
        // The message must be on the bar as soon as createYesNo() returns, since the result of
        // Find() is used without a null check.
        QTRY_VERIFY(m_bar->Find<MessageDialog>()->dialogWindow()->isActiveWindow());
        save(screenShot(), QStringLiteral("message"));
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before any widget and outlive them, so it is declared
    // before the test object and destroyed after it.
    VeltrinApplication app(argc, argv);
    TestDialogs test;
    // The result is the number of failed checks, so the process ends with 0 when the tests pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
