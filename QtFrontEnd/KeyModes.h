#pragma once

// The modes of the keypad that change what the next keys mean: help mode
// (armed by the help key, the next key opens its help page instead of doing
// its work) and caps mode (letters are taken as capitals). The main window's
// key dispatcher sets them; the soft-key bar reads them before it offers a
// key to the handler on top. One per process.
class KeyModes
{
public:
    static KeyModes &shared();

    bool help() const { return m_help; }
    void setHelp(bool armed) { m_help = armed; }
    bool caps() const { return m_caps; }
    void setCaps(bool caps) { m_caps = caps; }

private:
    bool m_help = false;
    bool m_caps = false;
};
