#pragma once

#include "onboarding/APIKeyStepModel.h"
#include "onboarding/OnboardingStepView.h"

#include <QUrl>

#include <functional>

class BalancedLabel;
class OnboardingLinkButton;
class OnboardingPrimaryButton;
class OnboardingText;
class QLabel;
class QLineEdit;
class QStackedLayout;
class SymbolButton;
class SymbolView;
struct OnboardingServices;

// The API-key step: the masked key field with its reveal button and check mark, the verdict line,
// "Verify" / "Verifying…" / "Continue" and the link to the provider's key page. A new step starts
// empty, hidden and unchecked, then loads a stored key.
class APIKeyStepView : public OnboardingStepView
{
    Q_OBJECT
public:
    explicit APIKeyStepView(const OnboardingServices &services, QWidget *parent = nullptr);

    APIKeyStepModel &model() { return m_model; }
    QLineEdit *keyField() const { return m_field; }
    OnboardingPrimaryButton *primaryButton() const { return m_primary; }
    // The verdict line's text ("" when it takes no space).
    QString messageText() const;
    QColor borderColor() const;
    qreal borderWidth() const;

    void enter() override;
    void leave() override;

protected:
    // The key field; Return in it clicks the default button ("Verify", or "Continue" once good).
    QWidget *preferredFocus() const override;

private:
    void render();

    APIKeyStepModel m_model;
    QUrl m_keyPage;
    std::function<void(const QUrl &)> m_openUrl;
    QWidget *m_box;
    QLineEdit *m_field;
    SymbolButton *m_reveal;
    QStackedLayout *m_marks;
    QWidget *m_spinner;
    SymbolView *m_mark;
    QWidget *m_message;
    SymbolView *m_messageLock;
    BalancedLabel *m_messageText;
    OnboardingPrimaryButton *m_primary;
};
