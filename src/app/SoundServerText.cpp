#include "app/SoundServerText.h"

QString SoundServerText::notAnswering()
{
    return QStringLiteral("Your sound server isn’t answering — wait a moment, or restart it.");
}
