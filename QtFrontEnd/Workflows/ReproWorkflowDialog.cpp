#include "ReproWorkflowDialog.h"

ReproWorkflowDialog::ReproWorkflowDialog() : SmartDialog(QStringLiteral("Repro Workflow"))
{
}
