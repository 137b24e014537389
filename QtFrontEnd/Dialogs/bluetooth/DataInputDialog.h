#pragma once

#include "SmartDialog.h"

#include <QString>

class ButtonField;
class LineEditField;

// Asks for one line of text (a pairing PIN, for one) and hands it back with
// response() when "OK" is pressed, even when empty. Back closes it without an
// answer. The creator installs it and connects response().
class DataInputDialog : public SmartDialog
{
    Q_OBJECT

public:
    DataInputDialog(const QString &title, const QString &label);

    // Only Back works: it closes the dialog without an answer.
    void ButtonClicked(int index) override;

    LineEditField *inputField() const { return m_input; }
    ButtonField *okButton() const { return m_ok; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

Q_SIGNALS:
    void response(QString text);

public Q_SLOTS:
    void buttonClicked();
    void handleResponse(QString text);

private:
    LineEditField *m_input;
    ButtonField *m_ok;
    bool m_answered = false;
};
