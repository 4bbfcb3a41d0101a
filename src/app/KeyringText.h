#pragma once

#include <QString>

// Sentences about the keyring that the setup window and the settings window say alike.
namespace KeyringText {

// No keyring runs on this desktop (KeyringErrorCode::unavailable): what happened and where the
// key may go, ending before what to do next, which each window adds in its own words.
QString noKeyring();

} // namespace KeyringText
