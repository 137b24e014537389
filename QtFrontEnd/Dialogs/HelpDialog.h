#pragma once

#include "SmartDialog.h"

class TextBrowserField;

// The help file of a topic: the help folder, the topic with "_" for every
// space, ".html".
QString helpFilename(const QString &topic);
// An anchor inside a help page: "_" for every space.
QString helpAnchorname(const QString &anchor);

// The help page of one topic.
class HelpDialog : public SmartDialog
{
    Q_OBJECT

public:
    HelpDialog(const QString &topic, const QString &anchor);

    // Whether the topic has a help page.
    static bool FileExists(const QString &topic);

private:
    TextBrowserField *m_browser;
    QString m_anchor;
};
