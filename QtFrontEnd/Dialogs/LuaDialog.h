#pragma once

#include "SmartDialog.h"

#include "FileSystemField.h"

#include <QPointer>

// Runs one of the control manager's script files, or a numbered script test
// from the "Lua Tests" folder of the list, whose reply opens the test-mode
// panel; restarts the control manager's script engine.
class LuaDialog : public SmartDialog
{
    Q_OBJECT

public:
    LuaDialog();
    ~LuaDialog() override;

    FileSystemField *fileList() const { return m_files; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void run();
    void restartLua();

private:
    QPointer<FileSystemField> m_files;
};
