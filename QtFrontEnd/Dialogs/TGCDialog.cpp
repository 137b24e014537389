#include "TGCDialog.h"

TGCDialog::TGCDialog() : SmartDialog(QStringLiteral("TGC Settings"))
{
}
