/*
 * Builds the API-key step of the setup window and keeps it in line with its APIKeyStepModel. Input
 * flows one way: edits, the reveal button and the primary button call into the model. The model's
 * changed signal calls render, which redraws everything from the model alone. From shownState it
 * derives the box border, the mark in the stack (blank, spinner, check or exclamation), the
 * verdict line, and the primary button's label and enabled state. The file-local KeyBox paints the
 * field's frame and the focus rings for both the field and its reveal button.
 */
#include "onboarding/APIKeyStepView.h"

#include "onboarding/OnboardingHeadline.h"
#include "onboarding/OnboardingIconTile.h"
#include "onboarding/OnboardingLayouts.h"
#include "onboarding/OnboardingLinkButton.h"
#include "onboarding/OnboardingPaint.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingServices.h"
#include "onboarding/OnboardingStepLayout.h"
#include "onboarding/OnboardingText.h"
#include "widgets/BalancedLabel.h"
#include "widgets/Palette.h"
#include "widgets/ProgressSpinner.h"
#include "widgets/SymbolButton.h"
#include "widgets/SymbolView.h"
#include "widgets/UiFont.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// The rounded box around the field, its border drawn in the colour of the check's state.
class KeyBox : public QWidget
{
public:
    using QWidget::QWidget;

    // Stores the colour and width that borderColor and borderWidth read back, then repaints;
    // render calls this on every model change.
    void setBorder(const QColor &color, qreal width)
    {
        m_color = color;
        m_width = width;
        update();
    }
    QColor borderColor() const { return m_color; }
    qreal borderWidth() const { return m_width; }

    // The box shows the keyboard focus of its field (inside its border) and of its reveal button
    // (around the eye), whose own painting has no ring.
    void showFocusOf(QWidget *field, QWidget *reveal)
    {
        m_field = field;
        m_reveal = reveal;
        // focusChanged fires for any focus move in the application, so the box repaints each time
        // and paintEvent's hasFocus checks decide which ring, if any, to draw.
        connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Painted in the order fill, border, rings, so the rings lie on top of the border.
        OnboardingPaint::fill(painter, QRectF(rect()), 10, Palette::withOpacity(Palette::white(), 0.05));
        OnboardingPaint::border(painter, QRectF(rect()), 10, m_color, m_width);
        // The field's ring is inset 2 on each side so it sits just inside the border.
        if (m_field && m_field->hasFocus())
            OnboardingPaint::focusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
        // The reveal button's ring is outset 4 around its geometry, which is in the box's
        // coordinates because the button is laid out inside the box.
        if (m_reveal && m_reveal->hasFocus())
            OnboardingPaint::focusRing(painter, QRectF(m_reveal->geometry()).adjusted(-4, -4, 4, 4), 6);
    }

private:
    // Same colour and width that render sets for untouched and validating, so the box looks the
    // same before and after the first render.
    QColor m_color = Palette::withOpacity(Palette::white(), 0.1);
    qreal m_width = 1;
    // QPointer becomes null when its widget is destroyed, so paintEvent then skips that ring
    // rather than touching a deleted widget.
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_reveal;
};
} // namespace

APIKeyStepView::APIKeyStepView(const OnboardingServices &services, QWidget *parent)
    : OnboardingStepView(parent),
      m_model(services.keychain, services.checkKey, *services.onboarding, *services.permissions),
      m_keyPage(services.keyPageUrl), m_openUrl(services.openUrl)
{
    // The key box: field, reveal button, status mark.
    auto *box = new KeyBox;
    // Held as a plain QWidget; borderColor, borderWidth and render cast it back to KeyBox, which
    // holds because it is only ever assigned this KeyBox.
    m_box = box;
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 12, 12, 12);
    boxRow->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("keyField"));
    m_field->setPlaceholderText(QStringLiteral("Paste your API key"));
    // Masked from the start; render later switches it between Password and Normal from the model's
    // reveal flag.
    m_field->setEchoMode(QLineEdit::Password);
    // A secret: no input-method suggestions or history for it.
    m_field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_field->setFrame(false);
    m_field->setFont(UiFont::monospaced(13));
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Text, Palette::textPrimary());
    // Transparent base so the KeyBox's own fill shows through the frameless field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::PlaceholderText, Palette::textTertiary());
    m_field->setPalette(fieldPalette);
    boxRow->addWidget(m_field, 1);

    m_reveal = new SymbolButton(SystemSymbol::Name::eyeFill, 13, QFont::Normal, Palette::textSecondary(), 2);
    m_reveal->setObjectName(QStringLiteral("revealButton"));
    boxRow->addWidget(m_reveal, 0, Qt::AlignVCenter);

    // Fixed at 18 wide so switching between blank, spinner and mark never changes the field's
    // width.
    auto *marks = new QWidget;
    marks->setFixedWidth(18);
    m_marks = new QStackedLayout(marks);
    // The stack's indices follow this order of adds: 0 blank, 1 spinner, 2 the mark. render
    // selects them by number, so reordering these adds would show the wrong mark.
    m_marks->addWidget(new QWidget);
    m_spinner = new ProgressSpinner(Palette::textSecondary());
    m_marks->addWidget(m_spinner);
    m_mark = new SymbolView(SystemSymbol::Name::checkmarkCircleFill, 16, QFont::Normal, Palette::green());
    m_marks->addWidget(m_mark);
    boxRow->addWidget(marks, 0, Qt::AlignVCenter);
    // Needs m_reveal to exist already; the box keeps guarded pointers to both widgets.
    box->showFocusOf(m_field, m_reveal);

    // The verdict line under the box.
    m_message = new QWidget;
    auto *messageRow = new QHBoxLayout(m_message);
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->setSpacing(4);
    m_messageLock = new SymbolView(SystemSymbol::Name::lockFill, 10, QFont::Normal, Palette::green());
    messageRow->addWidget(m_messageLock, 0, Qt::AlignVCenter);
    m_messageText = new BalancedLabel(QString());
    m_messageText->setObjectName(QStringLiteral("keyMessage"));
    // Plain text, so a save-failure string from the model is shown as written, not parsed as rich
    // text.
    m_messageText->setTextFormat(Qt::PlainText);
    m_messageText->setFont(UiFont::system(11));
    messageRow->addWidget(m_messageText, 1);

    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(4);
    fieldColumn->addWidget(box);
    fieldColumn->addWidget(m_message);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);
    contentColumn->addWidget(new OnboardingHeadline(
        QStringLiteral("Your API Key"),
        QStringLiteral("Lumko processes locally and uses your own API key. Your key is stored in your system keyring — "
                       "never transmitted to our servers.")));
    contentColumn->addLayout(fieldColumn);

    // Starts as a disabled "Verify"; the render call at the end of the constructor sets its real
    // look.
    m_primary = new OnboardingPrimaryButton(QStringLiteral("Verify"), std::nullopt, false);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    auto *link = new OnboardingLinkButton(QStringLiteral("Where do I get a key?"), UiFont::system(12), Palette::textSecondary(),
                                          true, 2);
    link->setObjectName(QStringLiteral("keyPageLink"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new OnboardingStepLayout(new OnboardingIconTile(SystemSymbol::Name::keyFill, 64), content, nullptr,
                                               {m_primary, OnboardingLayouts::centredRow(link)}));

    // textEdited fires only for user edits, not for setText, so render writing the model's key
    // back into the field does not loop into editKey.
    connect(m_field, &QLineEdit::textEdited, &m_model, &APIKeyStepModel::editKey);
    connect(m_reveal, &QAbstractButton::clicked, &m_model, &APIKeyStepModel::toggleReveal);
    // One button has two jobs: with a verified key it advances, otherwise it starts a check.
    // render labels it "Continue" or "Verify" to match.
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (m_model.shownState() == APIKeyValidationState::valid)
            m_model.advance();
        else
            m_model.verify();
    });
    connect(link, &QAbstractButton::clicked, this, [this] {
        // An invalid or empty key-page URL makes the link do nothing.
        if (!m_keyPage.isValid())
            return;
        // An opener supplied through the services replaces the desktop's default URL handler.
        if (m_openUrl)
            m_openUrl(m_keyPage);
        else
            QDesktopServices::openUrl(m_keyPage);
    });
    connect(&m_model, &APIKeyStepModel::changed, this, &APIKeyStepView::render);
    // Called once directly so the view matches the model before the model's first change.
    render();
}

void APIKeyStepView::enter()
{
    m_model.enter();
}

void APIKeyStepView::leave()
{
    m_model.leave();
}

QString APIKeyStepView::messageText() const
{
    // A hidden verdict line reports "" even if the label still holds earlier text.
    return m_message->isHidden() ? QString() : m_messageText->text();
}

QColor APIKeyStepView::borderColor() const
{
    return static_cast<KeyBox *>(m_box)->borderColor();
}

qreal APIKeyStepView::borderWidth() const
{
    return static_cast<KeyBox *>(m_box)->borderWidth();
}

void APIKeyStepView::render()
{
    const APIKeyValidationState state = m_model.shownState();
    // The field shows the model's text; only a load changes it from outside.
    if (m_field->text() != m_model.apiKey())
        m_field->setText(m_model.apiKey());
    m_field->setEchoMode(m_model.isRevealed() ? QLineEdit::Normal : QLineEdit::Password);
    m_reveal->setSymbol(m_model.isRevealed() ? SystemSymbol::Name::eyeSlashFill : SystemSymbol::Name::eyeFill);

    auto *box = static_cast<KeyBox *>(m_box);
    // Untouched and validating share the neutral border; valid and invalid get a thicker 1.5
    // border in green or red.
    switch (state) {
    case APIKeyValidationState::untouched:
    case APIKeyValidationState::validating:
        box->setBorder(Palette::withOpacity(Palette::white(), 0.1), 1);
        break;
    case APIKeyValidationState::valid:
        box->setBorder(Palette::withOpacity(Palette::green(), 0.7), 1.5);
        break;
    case APIKeyValidationState::invalid:
        box->setBorder(Palette::withOpacity(Palette::recordingRed(), 0.8), 1.5);
        break;
    }

    switch (state) {
    case APIKeyValidationState::untouched: m_marks->setCurrentIndex(0); break;
    case APIKeyValidationState::validating: m_marks->setCurrentIndex(1); break;
    case APIKeyValidationState::valid:
        m_mark->setName(SystemSymbol::Name::checkmarkCircleFill);
        m_mark->setColor(Palette::green());
        m_marks->setCurrentIndex(2);
        break;
    case APIKeyValidationState::invalid:
        m_mark->setName(SystemSymbol::Name::exclamationmarkCircleFill);
        m_mark->setColor(Palette::recordingRed());
        m_marks->setCurrentIndex(2);
        break;
    }

    // Red is the default colour; only the valid branch changes it.
    QString message;
    QColor messageColor = Palette::recordingRed();
    if (state == APIKeyValidationState::invalid) {
        message = QStringLiteral("OpenAI rejected this key — double-check it and try again.");
    } else if (state == APIKeyValidationState::valid) {
        message = QStringLiteral("Key verified. Stored in your keyring.");
        messageColor = Palette::green();
        // For a valid key, an olderCopyNote from the model replaces the success text and is drawn
        // in secondary grey instead of green.
        if (!m_model.olderCopyNote().isEmpty()) {
            message = m_model.olderCopyNote();
            messageColor = Palette::textSecondary();
        }
    } else if (!m_model.saveFailure().isEmpty()) {
        message = m_model.saveFailure();
    }
    // The lock appears only for a valid key, including when the older-copy note has replaced the
    // text.
    m_messageLock->setVisible(state == APIKeyValidationState::valid);
    m_messageText->setText(message);
    QPalette messagePalette = m_messageText->palette();
    messagePalette.setColor(QPalette::WindowText, messageColor);
    m_messageText->setPalette(messagePalette);
    // Hidden when empty so the line takes no space; messageText relies on this.
    m_message->setVisible(!message.isEmpty());

    // A button that turns disabled loses the focus to the next control: keep it in the field.
    const bool primaryHadFocus = m_primary->hasFocus();
    switch (state) {
    case APIKeyValidationState::validating:
        m_primary->setLook(QStringLiteral("Verifying…"), std::nullopt, false);
        break;
    case APIKeyValidationState::valid:
        m_primary->setLook(QStringLiteral("Continue"), SystemSymbol::Name::arrowRight, true);
        break;
    case APIKeyValidationState::untouched:
    case APIKeyValidationState::invalid:
        // Verify is enabled only while the model reports that a check can start.
        m_primary->setLook(QStringLiteral("Verify"), std::nullopt, m_model.canVerify());
        break;
    }
    // Example: pressing Return on a focused Verify puts the model into validating, setLook
    // disables the button, and focus goes back to the field rather than on to the link.
    if (primaryHadFocus && !m_primary->isEnabled())
        m_field->setFocus(Qt::OtherFocusReason);
}

QWidget *APIKeyStepView::preferredFocus() const
{
    return m_field;
}
