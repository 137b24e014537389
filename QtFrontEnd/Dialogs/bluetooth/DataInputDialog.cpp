#include "DataInputDialog.h"

#include "ButtonField.h"
#include "DialogBackKey.h"
#include "LineEditField.h"

#include <QPushButton>

DataInputDialog::DataInputDialog(const QString &title, const QString &label)
    : SmartDialog(title, DialogField::OPAQUE, false, false)
{
    m_input = AddField(new LineEditField(label, QString()));
    m_ok = AddField(new ButtonField({QStringLiteral("OK")}, false));
    connect(m_ok->buttons().first(), &QPushButton::clicked, this, &DataInputDialog::buttonClicked);
}

void DataInputDialog::ButtonClicked(int index)
{
    // The Back key closes without an answer; the keys mirrored from the page
    // below would close it too, so they do nothing here.
    if (backKey() && index == backKey()->getIndex())
        SmartDialog::ButtonClicked(index);
}

void DataInputDialog::buttonClicked()
{
    handleResponse(m_input->value());
}

void DataInputDialog::handleResponse(QString text)
{
    // One answer per dialog: a second press before the deletion runs would
    // answer the peer twice.
    if (m_answered)
        return;
    m_answered = true;
    emit response(text);
    deleteLater();
}
