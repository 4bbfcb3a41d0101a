#pragma once

// QtKeychain picks its backend once per process, at its first job: in a KDE session KWallet when
// KWallet answers within half a second (a blocking wait), else libsecret, for good. Lumko speaks to
// KWallet itself (KWalletSecretStore), so QtKeychain must always take libsecret: otherwise the two
// would keep the key in different places. Main thread only.
namespace QtKeychainBackendPin {
// Before any other QtKeychain job, starts one harmless job while the environment names a GNOME
// desktop, then puts the environment back. Does nothing outside a KDE session, or after the first call.
void toLibsecret();
} // namespace QtKeychainBackendPin
