/*
 * Shows messages and questions in a window and turns the answer into signals. The factories pick
 * type, answers and sound, then construct and install the dialog. A push button and a soft key
 * both end in handleResponse(), which closes the window, emits the signals and leaves the deletion
 * to the event loop. An answer is known by its position in m_answers, so the buttons and soft keys
 * must keep that list's order. askWarning() stands apart: it blocks in a QMessageBox.
 */
#include "MessageDialog.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "MyDialog.h"
#include "ScreenFrame.h"
#include "SignalSoftKey.h"
#include "StaticTextField.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {
QStringList okAnswer()
{
    return {QStringLiteral("OK")};
}
QStringList yesNo()
{
    return {QStringLiteral("Yes"), QStringLiteral("No")};
}
QStringList yesNoCancel()
{
    return {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
}

// The longest start of text (at least one character, a surrogate pair kept
// whole) no wider than width.
qsizetype fittingStart(const QString &text, const QFontMetrics &metrics, int width)
{
    qsizetype length = text.size();
    // Stopping at one character, even one that is too wide, makes fitLines() remove something on
    // each pass, so its loop ends.
    while (length > 1 && metrics.horizontalAdvance(text.left(length)) > width)
        --length;
    // The cut would fall inside a surrogate pair. With the pair at positions 3 and 4 and a length
    // of 4, the cut moves to 3 and the whole pair goes to the next line.
    if (length > 1 && length < text.size() && text.at(length).isLowSurrogate())
        --length;
    return length;
}

// text in lines no wider than width: each of its lines broken at blanks,
// and a word wider than a whole line inside the word.
QString fitLines(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    // split() keeps empty parts, so a blank line in the message stays a blank line.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (QString word : paragraph.split(QLatin1Char(' '))) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(longer) <= width) {
                line = longer;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // With room for four equally wide characters, "ab cdefghij" becomes "ab", "cdef" and
            // "ghij".
            while (metrics.horizontalAdvance(word) > width) {
                const qsizetype cut = fittingStart(word, metrics, width);
                lines << word.left(cut);
                word.remove(0, cut);
            }
            // The rest of a broken word opens the next line, and following words may still join
            // it.
            line = word;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString MessageBoxStylesheet()
{
    const QColor c = DialogField::BackgroundColor(DialogField::OPAQUE);
    // Each arg() fills the lowest place still open, so red, green and blue must come in this
    // order. The button style is appended after that, out of reach of the replacements.
    return QStringLiteral("QMessageBox {        color: white;        background-color: rgb(%1, %2, %3);        }")
               .arg(c.red())
               .arg(c.green())
               .arg(c.blue())
        + PushButtonStyleSheet(18, SoftKeyStyle(), 8);
}

MessageDialog::MessageDialog(
    MessageDialog::MessageType type, const QString &title, const QString &text, const QStringList &answers)
    : SmartDialog(title, DialogField::OPAQUE, false, false), m_type(type), m_answers(answers)
{
    StaticTextField *message = AddField(new StaticTextField(text, QString()), false, Qt::AlignLeft);
    m_buttons = AddField(new ButtonField(answers, false), false, Qt::AlignLeft);
    // Both fields must be in the window by now: its size hint and the caption's label are read
    // from them.
    fitScreen(message, text);
    if (m_buttons) {
        for (QPushButton *button : m_buttons->buttons())
            connect(button, &QPushButton::pressed, this, &MessageDialog::buttonClicked);
    }
    removeBackKey();
    // Answers become soft keys only when they all fit.
    if (answers.size() < Veltrin::SoftKeyCount()) {
        // Keys are filled row by row, so that a key's number is its answer's position: with 4
        // columns, answer 5 goes to row 1, column 1. The comparison above is strict, so as many
        // answers as there are keys get no soft keys.
        const int columns = Veltrin::SoftKeyColumns();
        for (int i = 0; i < answers.size(); ++i)
            insertSoftKey(i / columns, i % columns, new SignalSoftKey(answers.at(i), this, SLOT(handleResponse(int))));
    }
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::fitScreen(StaticTextField *message, const QString &text)
{
    // The text is the field's caption; its lines break where the window
    // would grow past the screen's width.
    MyDialog *window = dialogWindow();
    QLabel *caption = nullptr;
    for (QLabel *label : message ? message->labels() : QList<QLabel *>())
        if (label->text() == text)
            caption = label;
    if (!window || !caption)
        return;
    // Polishing applies the style sheets, so that the font measured below is the one drawn.
    window->ensurePolished();
    const QFontMetrics metrics = caption->fontMetrics();
    int textWidth = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        textWidth = qMax(textWidth, metrics.horizontalAdvance(line));
    // What the window needs besides its text. With a size hint of 900, text 800 wide and a screen
    // of 640, beside is 100 and room is 540, so the text is broken.
    const int beside = window->sizeHint().width() - textWidth;
    const int room = ScreenFrame::size().width() - beside;
    // The room must be positive: at a negative width even an empty word counts as too wide, and
    // the loop in fitLines() would never end.
    if (textWidth > room && room > 0)
        caption->setText(fitLines(text, metrics, room));
}

MessageDialog *MessageDialog::create(
    MessageDialog::MessageType type, const QString &title, const QString &text, const QStringList &answers, int index)
{
    auto *dialog = new MessageDialog(type, title, text, answers);
    dialog->Install(index, false);
    return dialog;
}

MessageDialog *MessageDialog::createError(const QString &text, int index, const QString &title)
{
    VeltrinApplication::setAudio(AUDIO_ERROR);
    return create(MSG_ERROR, title, text, okAnswer(), index);
}

MessageDialog *MessageDialog::createError(const QString &text, const QString &title)
{
    return createError(text, -1, title);
}

MessageDialog *MessageDialog::createError(const QStringList &lines, const QString &title)
{
    return createError(lines.join(QLatin1Char('\n')), -1, title);
}

MessageDialog *MessageDialog::createWarn(const QString &text, int index, const QString &title)
{
    VeltrinApplication::setAudio(AUDIO_ERROR);
    return create(MSG_WARNING, title, text, okAnswer(), index);
}

MessageDialog *MessageDialog::createWarn(const QString &text, const QString &title)
{
    return createWarn(text, -1, title);
}

MessageDialog *MessageDialog::createPiling(MessageDialog::MessageType type, const QString &title, const QString &text)
{
    auto *dialog = new MessageDialog(type, title, text, okAnswer());
    // Set before Install(), where a second message of the same title would be refused; create()
    // installs at once and leaves no chance to set it.
    dialog->m_piles = true;
    dialog->Install(-1, false);
    return dialog;
}

MessageDialog *MessageDialog::createLoss(const QString &text)
{
    // Requested here because createPiling() is silent, as createResult() needs it to be.
    VeltrinApplication::setAudio(AUDIO_ERROR);
    return createPiling(MSG_WARNING, QStringLiteral("WARNING!"), text);
}

MessageDialog *MessageDialog::createResult(const QString &text, const QString &title)
{
    return createPiling(MSG_INFO, title, text);
}

MessageDialog *MessageDialog::createInfo(const QString &text, const QString &title)
{
    return create(MSG_INFO, title, text, okAnswer(), -1);
}

MessageDialog *MessageDialog::createSuccess(const QString &text, int index, const QString &title)
{
    return create(MSG_INFO, title, text, okAnswer(), index);
}

MessageDialog *MessageDialog::createSuccess(const QString &text, const QString &title)
{
    return createSuccess(text, -1, title);
}

void MessageDialog::createNotify(const QString &text, const QString &title, const int &ms)
{
    MessageDialog *dialog = create(MSG_INFO, title, text, QStringList(), -1);
    // The dialog is the timer's context, so the call is dropped if the dialog is destroyed first.
    // With 0 it closes on the next pass of the event loop.
    if (ms >= 0)
        QTimer::singleShot(ms, dialog, qOverload<>(&MessageDialog::close));
}

MessageDialog *MessageDialog::createYesNo(const QString &text, int index, const QString &title)
{
    return create(MSG_QUESTION, title, text, yesNo(), index);
}

MessageDialog *MessageDialog::createYesNo(const QString &text, const QString &title)
{
    return createYesNo(text, -1, title);
}

MessageDialog *MessageDialog::createYesNoCancel(const QString &text, int index, const QString &title)
{
    return create(MSG_QUESTION, title, text, yesNoCancel(), index);
}

MessageDialog *MessageDialog::createYesNoCancel(const QString &text, const QString &title)
{
    return createYesNoCancel(text, -1, title);
}

bool MessageDialog::askWarning(const QString &text, const QString &informativeText)
{
    QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No, ScreenFrame::window(),
        Qt::FramelessWindowHint | Qt::WindowTitleHint);
    box.setInformativeText(informativeText);
    // Enter therefore answers Yes, while Escape counts as No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setStyleSheet(MessageBoxStylesheet());
    return box.exec() == QMessageBox::Yes;
}

void MessageDialog::close()
{
    ButtonBar::Instance()->ReleaseButtons(this);
    SmartDialog::close(true);
}

void MessageDialog::handleResponse(int answer)
{
    // A number without an answer, such as the -1 from buttonClicked(), leaves the message open.
    if (answer < 0 || answer >= m_answers.size())
        return;
    // Closed first, so that a dialog opened by a connected slot does not come up beneath this
    // message.
    close();
    Q_EMIT response(answer);
    // Both "Yes" and "OK" emit yes(), in whatever case they are written; an answer such as "Retry"
    // emits response() alone. Slots must not delete the dialog outright, since m_answers is read
    // after response().
    const QString chosen = m_answers.at(answer).toLower();
    if (chosen == u"yes" || chosen == u"ok")
        Q_EMIT yes();
    else if (chosen == u"no")
        Q_EMIT no();
    else if (chosen == u"cancel")
        Q_EMIT cancel();
    // Deferred, because the button or key that sent the answer is still in its own signal.
    deleteLater();
}

void MessageDialog::buttonClicked()
{
    // Called directly, not by a signal, sender() is null, the index becomes -1 and nothing
    // happens.
    auto *button = qobject_cast<QPushButton *>(sender());
    handleResponse(m_buttons ? int(m_buttons->buttons().indexOf(button)) : -1);
}
