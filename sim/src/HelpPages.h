#pragma once

#include <QString>
#include <QStringList>

namespace sim {

// The front end's help pages as the unit's image installs them: the pages of
// QtFrontEnd/help (compiled in) written to "/usr/local/veltrin/help/" under a
// device root, replacing older copies.
class HelpPages
{
public:
    static bool install(const QString &root);
    // The file names of the pages ("Key_Freeze.html", ...).
    static QStringList files();

    static const char *const kFolder;
};

} // namespace sim
