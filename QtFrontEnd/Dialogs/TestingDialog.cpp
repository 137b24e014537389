#include "TestingDialog.h"

TestingDialog::TestingDialog() : SmartDialog(QStringLiteral("Testing"))
{
}
