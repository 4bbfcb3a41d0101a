#include "app/KeyringText.h"

QString KeyringText::noKeyring()
{
    return QStringLiteral("No keyring is running on this desktop. Lumko keeps your API key only in a Secret Service keyring "
                          "such as GNOME Keyring or KWallet, never in a file");
}
