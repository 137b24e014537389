#pragma once

#include <QString>

// The file-sharing service: one key of its configuration file, the share
// user's password, and its init script. Everything runs on the caller's
// thread; only the password waits for its program.
class Samba
{
public:
    Samba() = delete;

    // Sets key to value in "/etc/smb.conf" (a key not in the file is not
    // added); every other line is written back byte for byte. A value with a
    // line break or other control character is refused.
    static void ModifyConfFile(QString key, QString value);
    // Sets the password of the share user "zol".
    static void SetPassword(QString password);
    static void Start();
    static void Stop();
    static void Restart();
};
