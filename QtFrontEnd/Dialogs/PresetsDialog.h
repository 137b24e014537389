#pragma once

#include "SmartDialog.h"

#include <QList>

class ComboBoxField;
class LineEditField;

// The "Users" dialog: the names of the six users and the default user.
class PresetsDialog : public SmartDialog
{
    Q_OBJECT

public:
    static constexpr int kUsers = 6;
    static constexpr int kMaxNameLength = 10;

    PresetsDialog();

    LineEditField *nameField(int user) const { return m_names.value(user); }
    ComboBoxField *defaultField() const { return m_default; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // After name field index has stored its text: an emptied name becomes
    // "User<n>" again, and the default-user choice shows the new name.
    void editingFinished(int index);

private:
    QList<LineEditField *> m_names;
    ComboBoxField *m_default = nullptr;
};
