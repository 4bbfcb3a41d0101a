#pragma once

#include <QString>

// Takes the headless desktop's microphone away while it lives: the remapped source "lumko_mic"
// is unloaded as a user's unplugged device would vanish, and loaded again (as the default input)
// when this ends, for the tests that follow. Run under scripts/headless-desktop.
class UnpluggedMicrophone
{
public:
    UnpluggedMicrophone();
    ~UnpluggedMicrophone();
    UnpluggedMicrophone(const UnpluggedMicrophone &) = delete;
    UnpluggedMicrophone &operator=(const UnpluggedMicrophone &) = delete;

    // Whether the source was there and is gone now.
    bool isUnplugged() const { return m_unplugged; }

private:
    QString m_arguments; // of the unloaded module, to load it again
    bool m_unplugged = false;
};
