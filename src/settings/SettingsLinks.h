#pragma once

#include <QUrl>

// The product's own addresses shown in the settings window.
namespace SettingsLinks {
const QUrl &productWebsiteURL();
const QUrl &feedbackMailURL();
} // namespace SettingsLinks
