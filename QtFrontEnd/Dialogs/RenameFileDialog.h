#pragma once

#include "SmartDialog.h"

class LineEditField;

// Renames one entry of the review browser: the name without its extension is
// edited (letters, digits, "-", "_" and "."), the extension stays as it was.
// Folder and name are as the browser hands them on: a device folder and the
// entry's name in it.
class RenameFileDialog : public SmartDialog
{
    Q_OBJECT

public:
    RenameFileDialog(const QString &folder, const QString &name);

    LineEditField *nameField() const { return m_nameField; }
    QString extension() const { return m_extension; }

    // The first text of the name field: base with every character outside
    // the allowed set replaced by "_"; the extension (from the last ".", for
    // a file) split off into extension.
    static QString editableName(const QString &name, bool isFolder, QString *extension);

    // A new name typed and not yet taken with Rename.
    QString droppedWork() const override;

public Q_SLOTS:
    void renameFile();

private:
    QString m_folder;
    QString m_name;
    QString m_extension;
    LineEditField *m_nameField = nullptr;
};
