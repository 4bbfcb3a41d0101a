/*
 * Fills the ten texts of one permission step from fixed strings chosen by the permission. Only the
 * microphone gets unavailable and not-answering texts; the other two permissions leave those four
 * empty. In the accessibility request body, %1 is replaced with the hot key's text.
 */
#include "onboarding/PermissionStepTexts.h"

PermissionStepTexts PermissionStepTexts::forPermission(PermissionBackend::Permission permission, const QString &hotKey)
{
    using Permission = PermissionBackend::Permission;
    // Of the three permissions, only the microphone's denied description uses this text.
    const QString noPrompt = QStringLiteral("Your system won’t ask again — you need to enable it manually.");
    // Each braced list fills the fields in declaration order: request title and body, granted
    // title, denied title and description, breadcrumb, then the unavailable and not-answering
    // title and description pairs. An empty {} leaves a field empty.
    switch (permission) {
    case Permission::screenRecording:
        // X11 never asks: capture is refused only where there is no X11 screen to read (Wayland).
        return {QStringLiteral("Screen Recording"),
                QStringLiteral("Lumko needs to see your screen to capture what you’re showing."),
                QStringLiteral("Screen Recording allowed"), QStringLiteral("Screen Recording was denied"),
                QStringLiteral("Lumko records the screen through X11, and this session does not let it. "
                               "Log out and choose an X11 (Xorg) session at the login screen, then start Lumko again."),
                QStringLiteral("Screen Recording"), {}, {}, {}, {}};
    case Permission::microphone:
        return {QStringLiteral("Microphone"),
                QStringLiteral("We capture your narration so the AI knows what you’re saying about what’s on screen."),
                QStringLiteral("Microphone allowed"), QStringLiteral("Microphone was denied"), noPrompt,
                QStringLiteral("Microphone"), QStringLiteral("No microphone found"),
                QStringLiteral("Lumko can’t find a microphone to hear your narration. Plug one in, or start your sound "
                               "server (PulseAudio or PipeWire), then check again."),
                QStringLiteral("The sound server isn’t answering"),
                QStringLiteral("Your sound server (PulseAudio or PipeWire) is running but doesn’t answer. This step "
                               "goes on by itself once it does — or restart the sound server, then check again.")};
    case Permission::accessibility:
        // On X11 this step stands for the global hot key: it is "granted" while Lumko holds the chord.
        return {QStringLiteral("Global Hot Key"),
                QStringLiteral("So you can trigger Lumko with %1 from anywhere, without switching apps.").arg(hotKey),
                QStringLiteral("Hot key ready — you’re good to go"), QStringLiteral("The hot key is taken"),
                QStringLiteral("Optional — you can enable it later in Settings if you ever need it."),
                QStringLiteral("Global Hot Key"), {}, {}, {}, {}};
    }
    // Reached only for a permission value outside the three cases: every text is empty.
    return {};
}
