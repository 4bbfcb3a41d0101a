/*
 * A permission backend whose answers are public fields the test sets, with each call counted or
 * recorded for later checks. A microphone request stores its completion instead of running it; the
 * test answers it with answerMicrophoneRequest, or takes it out to run itself.
 */
#pragma once

#include "platform/PermissionBackend.h"

#include <QList>
#include <QSet>

#include <utility>

// A PermissionBackend whose answers the test sets. A microphone request is answered only when the
// test calls answerMicrophoneRequest(), with the authorization it passes.
class FakePermissionBackend final : public PermissionBackend
{
public:
    bool screenCapturePreflight() override { return preflight; }
    // Only counts the request; preflight keeps its value until the test changes it.
    void requestScreenCapture() override { ++screenRequests; }
    bool canSeeOtherWindows() override { return otherWindowsVisible; }

    MicrophoneAuthorization microphoneAuthorization(MicrophoneCheck check) override
    {
        microphoneChecks.append(check);
        return microphone;
    }
    void requestMicrophone(std::function<void()> done) override
    {
        ++microphoneRequests;
        // A second request before any answer replaces the stored completion, so the first is never
        // called.
        m_pendingMicrophoneAnswer = std::move(done);
    }
    bool hasPendingMicrophoneRequest() const { return bool(m_pendingMicrophoneAnswer); }
    void answerMicrophoneRequest(MicrophoneAuthorization answer)
    {
        // The authorization is set before calling back, so code inside the completion reads the
        // new answer.
        microphone = answer;
        auto done = std::move(m_pendingMicrophoneAnswer);
        // A moved-from std::function is left in an unspecified state, hence the explicit clear;
        // clearing before the call also lets the completion make a new request that stays pending.
        m_pendingMicrophoneAnswer = {};
        if (done)
            done();
    }

    // Leaves nothing pending: a later answerMicrophoneRequest then only sets the authorization.
    std::function<void()> takePendingMicrophoneAnswer() { return std::exchange(m_pendingMicrophoneAnswer, {}); }

    bool accessibilityTrusted() override { return trusted; }
    // Grabbing the hot key sets what accessibilityTrusted reports.
    void setHotKeyGrabbed(bool grabbed) override { trusted = grabbed; }

    bool hasSettingsPage(Permission permission) override { return settingsPages.contains(permission); }
    bool openSettingsPage(Permission permission) override
    {
        // A permission without a page returns false and is not recorded in openedPages.
        if (!settingsPages.contains(permission))
            return false;
        openedPages.append(permission);
        return true;
    }

    bool preflight = false;
    bool otherWindowsVisible = false;
    MicrophoneAuthorization microphone = MicrophoneAuthorization::notDetermined;
    bool trusted = false;
    QSet<Permission> settingsPages;
    QList<Permission> openedPages;
    QList<MicrophoneCheck> microphoneChecks; // every check, in order
    int screenRequests = 0;
    int microphoneRequests = 0;

private:
    std::function<void()> m_pendingMicrophoneAnswer;
};
