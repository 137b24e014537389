#pragma once

#include "SmartDialog.h"

#include <QStringList>

class ButtonField;
class StaticTextField;

// The message box of the system: an error, warning, information or question
// on the handler stack. Its answers are push buttons in the window and, when
// they fit, soft keys 0, 1, ... under it. Callers use the static factories,
// which show the message at once, and connect its signals.
//
// A second message of the same title is refused while one is shown, except
// errors, which pile up one window each, questions, each asked by a key the
// vet pressed, and the messages that tell of the vet's lost work or of the
// end of work under way, which pile up likewise: no message may swallow
// them.
class MessageDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum MessageType { MSG_ERROR = 0, MSG_WARNING = 1, MSG_INFO = 2, MSG_QUESTION = 3 };
    Q_ENUM(MessageType)

    MessageDialog(
        MessageDialog::MessageType type, const QString &title, const QString &text, const QStringList &answers);
    ~MessageDialog() override;

    // index: the soft key the message counts as opened from (-1: none).
    static MessageDialog *create(MessageDialog::MessageType type, const QString &title, const QString &text,
        const QStringList &answers, int index);
    // Errors and warnings request the error beep.
    static MessageDialog *createError(const QString &text, int index, const QString &title);
    static MessageDialog *createError(const QString &text, const QString &title);
    static MessageDialog *createError(const QStringList &lines, const QString &title);
    static MessageDialog *createWarn(const QString &text, int index, const QString &title);
    static MessageDialog *createWarn(const QString &text, const QString &title);
    static MessageDialog *createInfo(const QString &text, const QString &title);
    static MessageDialog *createSuccess(const QString &text, int index, const QString &title);
    static MessageDialog *createSuccess(const QString &text, const QString &title);
    // A notice without answers that closes itself after ms (ms < 0: stays).
    static void createNotify(const QString &text, const QString &title, const int &ms);
    static MessageDialog *createYesNo(const QString &text, int index, const QString &title);
    static MessageDialog *createYesNo(const QString &text, const QString &title);
    static MessageDialog *createYesNoCancel(const QString &text, int index, const QString &title);
    static MessageDialog *createYesNoCancel(const QString &text, const QString &title);
    // A warning titled "WARNING!" naming work of the vet's that was not
    // saved when a road closed it; it piles up as errors do.
    static MessageDialog *createLoss(const QString &text);
    // The outcome of work under way, told at its end whatever message is
    // up: it piles up as errors do.
    static MessageDialog *createResult(const QString &text, const QString &title);

    // A blocking Yes/No warning box outside the handler stack; true on Yes.
    static bool askWarning(const QString &text, const QString &informativeText);

    // While a message or question is up, no workflow key acts beneath it,
    // whatever was opened over it meanwhile (the cine menu by the freeze
    // key).
    bool holdsWorkflowKeys() const override { return true; }

    MessageDialog::MessageType messageType() const { return m_type; }
    // Shown beside a message of its title already up (errors, questions, a
    // loss, a result), where any other is refused.
    bool piles() const { return m_type == MSG_ERROR || m_type == MSG_QUESTION || m_piles; }
    QStringList answers() const { return m_answers; }
    ButtonField *buttonField() const { return m_buttons; }

    // A message or question: it is read or answered, whoever's exam runs;
    // the question that ended the exam is one.
    Closing closesWithExam() const override { return Closing::Stays; }
    Closing givesWay() const override { return Closing::Stays; }

Q_SIGNALS:
    void yes();
    void no();
    void cancel();
    void response(int answer);

public Q_SLOTS:
    // Off the stack and closed, whatever tryToClose() says.
    void close() override;
    void handleResponse(int answer);
    void buttonClicked();

private:
    // Breaks the message's lines so that its window fits the screen's width.
    void fitScreen(StaticTextField *message, const QString &text);

    // One that piles with any already up.
    static MessageDialog *createPiling(MessageDialog::MessageType type, const QString &title, const QString &text);

    MessageType m_type;
    bool m_piles = false;
    QStringList m_answers;
    ButtonField *m_buttons = nullptr;
};

QString MessageBoxStylesheet();
