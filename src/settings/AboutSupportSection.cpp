/*
 * Builds a page of one settings section with four rows (version, update check, diagnostics copy,
 * feedback mail) above a footer, and wires each control to the services passed in. The update
 * button's look comes from a local flag, m_checking, which the click sets and the updater's
 * checkFinished signal clears, combined with the updater's canCheckForUpdates; showUpdateState
 * recomputes it whenever either changes. The copy button puts the built report on the clipboard
 * through copyText and shows a checkmark for copiedDuration through the timer service. The
 * services are held by reference, so they must outlive the widget.
 */
#include "settings/AboutSupportSection.h"

#include "app/DiagnosticReport.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "app/UpdaterViewModel.h"
#include "common/TimerSource.h"
#include "platform/Microphone.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsFooter.h"
#include "settings/SettingsLinks.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsServices.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QVBoxLayout>

AboutSupportSection::AboutSupportSection(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_section(new SettingsSection(QStringLiteral("About & Support"), this))
{
    // The page layout has no margins of its own; its 16 of spacing separates the section from the
    // footer added below it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_section);

    auto *version = new TextLabel(QStringLiteral("Lumko ") + DiagnosticReport::appVersionString(), UiFont::monospaced(12),
                                  Palette::textSecondary());
    version->setObjectName(QStringLiteral("versionText"));
    m_section->addRow(new SettingsRow(QStringLiteral("Version"), QString(), 14, version));
    m_section->addDivider();
    m_update = new SettingsButton(SettingsButton::Style::secondary, QStringLiteral("Check"));
    m_update->setObjectName(QStringLiteral("checkForUpdatesButton"));
    // A build with no update feed says so in place of a button that could never check.
    const bool hasFeed = services.updater->hasFeed();
    m_updateRow = new SettingsRow(QStringLiteral("Check for Updates"),
                                  hasFeed ? QStringLiteral("See if a newer version of Lumko is available.") : noUpdateChecksText, 14, m_update);
    // Without a feed the button is hidden but still built, so m_update is never null and
    // showUpdateState can run either way.
    m_update->setVisible(hasFeed);
    m_section->addRow(m_updateRow);
    m_section->addDivider();
    m_copy = new SettingsButton(SettingsButton::Style::secondary, QStringLiteral("Copy"));
    m_copy->setObjectName(QStringLiteral("copyDiagnosticsButton"));
    m_section->addRow(
        new SettingsRow(QStringLiteral("Copy Diagnostic Info"), QStringLiteral("System details to attach to a bug report."), 14, m_copy));
    m_section->addDivider();
    m_feedback = new SettingsNavigationRow(QStringLiteral("Send Feedback"), QStringLiteral("Opens a new message in your mail app."));
    m_feedback->setObjectName(QStringLiteral("sendFeedbackRow"));
    m_section->addRow(m_feedback);

    layout->addWidget(new SettingsFooter(services.openUrl, this));

    UpdaterViewModel *updater = services.updater;
    // The click asks canCheckForUpdates again; when it is false nothing changes, so m_checking is
    // never set by a click that starts no check for checkFinished to end.
    connect(m_update, &QAbstractButton::clicked, this, [this, updater] {
        if (!updater->canCheckForUpdates())
            return;
        m_checking = true;
        showUpdateState();
        updater->checkForUpdates(); // the outcome comes up in the update dialog
    });
    // checkFinished clears the busy look whatever the outcome was.
    connect(updater, &UpdaterViewModel::checkFinished, this, [this] {
        m_checking = false;
        showUpdateState();
    });
    connect(updater, &UpdaterViewModel::canCheckForUpdatesChanged, this, &AboutSupportSection::showUpdateState);
    // Called once here so the button is right before either updater signal arrives.
    showUpdateState();

    connect(m_copy, &QAbstractButton::clicked, this, &AboutSupportSection::copyDiagnostics);
    connect(m_feedback, &QAbstractButton::clicked, this, [this] { m_services.openUrl(SettingsLinks::feedbackMailURL()); });
}

void AboutSupportSection::showUpdateState()
{
    m_update->setBusy(m_checking);
    m_update->setText(m_checking ? QStringLiteral("Checking…") : QStringLiteral("Check"));
    // Enabled only when no check runs and the updater can check: while checking the button reads
    // "Checking…", busy and disabled; once finished with canCheckForUpdates false it reads "Check"
    // but stays disabled.
    m_update->setEnabled(!m_checking && m_services.updater->canCheckForUpdates());
    // "Check" and "Checking…" differ in width, so the layout is told the button's size hint
    // changed.
    m_update->updateGeometry();
}

// Static so the report can be built without a section; each input is read from the services at the
// moment of the call.
QString AboutSupportSection::diagnosticReport(const SettingsServices &services)
{
    DiagnosticReport::Inputs inputs;
    inputs.screenRecordingStatus = permissionStatusName(services.permissions->screenRecordingStatus());
    inputs.microphoneStatus = services.permissions->microphoneStatus();
    // hotKeyState and hotKeyText are optional callbacks; when empty they give "(unknown)" and no
    // text.
    inputs.hotKeyState = services.hotKeyState ? services.hotKeyState() : QStringLiteral("(unknown)");
    inputs.microphoneDeviceID = services.preferences->microphoneDeviceID();
    MicrophoneService *microphones = services.microphones;
    // The lookup captures the service pointer, not the section, and answers none when there is no
    // service or no device with that id.
    inputs.microphoneName = [microphones](const QString &id) -> std::optional<QString> {
        if (!microphones)
            return std::nullopt;
        const auto device = microphones->device(id);
        return device ? std::optional<QString>(device->localizedName) : std::nullopt;
    };
    // Without a microphone service these three inputs keep the defaults of
    // DiagnosticReport::Inputs.
    if (microphones) {
        inputs.soundServerAnswers = microphones->soundServerAnswers();
        inputs.firstListPending = microphones->firstListPending();
        inputs.devicesBeforeSilence = microphones->devicesBeforeSilence();
    }
    inputs.hotKeyText = services.hotKeyText ? services.hotKeyText() : std::nullopt;
    // Any mode other than explain is reported as "Instruct".
    inputs.defaultOutputMode =
        services.preferences->defaultOutputMode() == OutputMode::explain ? QStringLiteral("Explain") : QStringLiteral("Instruct");
    return DiagnosticReport::buildDiagnosticReport(inputs);
}

void AboutSupportSection::copyDiagnostics()
{
    m_services.copyText(diagnosticReport(m_services));
    m_copy->setSymbol(SystemSymbol::Name::checkmark);
    m_copy->setText(QStringLiteral("Copied"));
    m_copy->updateGeometry();
    // Each click's own timer puts the label back; a later click does not extend it.
    m_services.timers->singleShot(copiedDuration, this, [this] {
        m_copy->setSymbol(std::nullopt);
        m_copy->setText(QStringLiteral("Copy"));
        m_copy->updateGeometry();
    });
}
