#include "LuaDialog.h"

LuaDialog::LuaDialog() : SmartDialog(QStringLiteral("Run Lua Script or Lua Test"))
{
}
