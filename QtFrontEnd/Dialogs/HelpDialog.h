#pragma once

#include "SmartDialog.h"

class TextBrowserField;

// The help page file of a topic: the help folder of the unit, the topic with
// every space as "_", and ".html" ("/usr/local/veltrin/help/Key_Freeze.html").
QString helpFilename(QString topic);
// The name of an anchor inside a help page: spaces as "_".
QString helpAnchorname(QString anchor);

// One help page in a small window at the bottom right of the image area; Up
// and Down scroll it. The key dispatcher decides which topic a help request
// opens; a missing page still opens, naming the file it did not find.
class HelpDialog : public SmartDialog
{
    Q_OBJECT

public:
    HelpDialog(QString topic, QString anchor);

    // Whether the topic's help page exists on the unit.
    static bool FileExists(QString topic);

    bool Install(int index, bool leaveFullscreen) override;
    bool keyPress(int key, int step) override;

    TextBrowserField *browser() const { return m_browser; }
    QString anchor() const { return m_anchor; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

private:
    TextBrowserField *m_browser;
    QString m_anchor;
};
