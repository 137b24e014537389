#pragma once

// The file-sharing service, run by its init script; nothing is waited for.
class Samba
{
public:
    Samba() = delete;

    static void Start();
    static void Stop();
};
