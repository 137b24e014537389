/*
 * Forgets the current file on closing, so getCurrentFile() returns empty again.
 */
#include "LumoMenuBar.h"

LumoMenuBar::LumoMenuBar(QWidget *parent) : QWidget(parent)
{
}

void LumoMenuBar::closed()
{
    m_currentFile.clear();
}
