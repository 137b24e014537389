/*
 * Puts one fixed text row into a dialog built on SmartDialog; the constructor does all the work
 * and no setting is read.
 */
#include "HardwareFailureDialog.h"

#include "StaticTextField.h"

#include <QLabel>

HardwareFailureDialog::HardwareFailureDialog()
    : SmartDialog(QStringLiteral("HARDWARE FAILURE"), DialogField::OPAQUE, true, false)
{
    auto *text = AddField(new StaticTextField(QString(),
        QStringLiteral("There is a temporary hardware failure.\n"
                       "Please power off the machine.\n"
                       "Please reboot the machine once it has "
                       "powered off.")));
    // Beyond the line breaks in the text, the label may wrap long lines.
    if (text)
        text->textLabel()->setWordWrap(true);
}
