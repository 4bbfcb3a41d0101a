/*
 * Builds the API key settings section: a rounded box with a password-style field and reveal
 * button, a status pill, a keyring problem line and a Revalidate button. User edits flow into the
 * section's own APIKeyFieldModel. Each model change signal runs refresh, which rewrites every
 * widget from the model. Commits come from Return or from the field losing the keyboard, which the
 * section's event filter watches until discardEdit turns that off.
 */
#include "settings/APIAuthSection.h"

#include "settings/APIKeyFieldModel.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsRowText.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsStatusPill.h"
#include "widgets/BalancedLabel.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/FocusRing.h"
#include "widgets/Palette.h"
#include "widgets/SymbolButton.h"
#include "widgets/UiFont.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {
// The rounded box around the key field and its reveal button; it shows the focus ring while the
// field has the keyboard.
class KeyBox : public QWidget
{
public:
    using QWidget::QWidget;

    // Filtering the field's events lets the box repaint when the field gains or loses focus.
    // Without the filter the ring would lag behind the real focus.
    void watchFocusOf(QWidget *field)
    {
        m_field = field;
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only triggers a repaint so paintEvent asks FocusRing::shows again. The event still
        // passes on unconsumed.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline and the focus ring share the radius 10, so the ring follows the box's
        // corners.
        ContinuousRoundedRect::paintOutlined(painter, QRectF(rect()), 10, Palette::surface(), Palette::hairline());
        if (m_field && FocusRing::shows(m_field))
            FocusRing::paint(painter, QRectF(rect()), 10);
    }

private:
    QWidget *m_field = nullptr;
};

// Each model state maps to the pill kind of the same name. The return after the switch covers a
// value outside the enum.
SettingsStatusPill::Kind pillKind(APIKeyFieldModel::State state)
{
    switch (state) {
    case APIKeyFieldModel::State::verified: return SettingsStatusPill::Kind::verified;
    case APIKeyFieldModel::State::invalid: return SettingsStatusPill::Kind::invalid;
    case APIKeyFieldModel::State::checking: return SettingsStatusPill::Kind::checking;
    case APIKeyFieldModel::State::unverified: return SettingsStatusPill::Kind::unverified;
    }
    return SettingsStatusPill::Kind::unverified;
}
} // namespace

APIAuthSection::APIAuthSection(const SettingsServices &services, std::optional<QString> knownStoredKey, QWidget *parent)
    : SettingsSection(QStringLiteral("API & Authentication"), parent),
      m_model(new APIKeyFieldModel(*services.keychain, services.validateKey, std::move(knownStoredKey), this))
{
    auto *trailing = new QWidget(this);
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);

    auto *box = new KeyBox(trailing);
    box->setFixedHeight(36);
    auto *boxLayout = new QHBoxLayout(box);
    // The eye stands 8 from the field and 12 from the box's end; its button pads it by 3.
    constexpr int eyePadding = 3;
    // The right margin is 12 - 3 = 9 and the spacing is 8 - 3 = 5. Adding the button's own 3 of
    // padding gives the visible 12 and 8.
    boxLayout->setContentsMargins(12, 8, 12 - eyePadding, 8);
    boxLayout->setSpacing(8 - eyePadding);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    m_field->setFrame(false);
    m_field->setFixedWidth(220);
    m_field->setFont(UiFont::monospaced(13));
    m_field->setPlaceholderText(QStringLiteral("sk-…"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    // The platform focus rectangle is suppressed because KeyBox paints its own ring.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = m_field->palette();
    // A transparent base lets KeyBox's surface show through the frameless field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, Palette::textPrimary());
    fieldPalette.setColor(QPalette::PlaceholderText, Palette::textTertiary());
    m_field->setPalette(fieldPalette);
    boxLayout->addWidget(m_field);
    box->watchFocusOf(m_field);
    m_reveal = new SymbolButton(SystemSymbol::Name::eye, 12, QFont::Normal, Palette::textSecondary(), eyePadding, box);
    m_reveal->setObjectName(QStringLiteral("revealButton"));
    boxLayout->addWidget(m_reveal);
    trailingLayout->addWidget(box);
    m_pill = new SettingsStatusPill(pillKind(m_model->state()), trailing);
    trailingLayout->addWidget(m_pill);

    addRow(new SettingsRow(QStringLiteral("API Key"), QStringLiteral("Stored in your system keyring — never sent to our servers."), 18,
                           trailing));
    m_problem = SettingsRowText::problem(QStringLiteral("keyringProblem"), this);
    addRow(m_problem);
    addDivider();
    m_revalidate = new SettingsButton(SettingsButton::Style::secondary, QStringLiteral("Revalidate"));
    m_revalidate->setObjectName(QStringLiteral("revalidateButton"));
    addRow(new SettingsRow(QStringLiteral("Revalidate Key"),
                           QStringLiteral("Re-check your key if requests start failing or you rotated it with your provider."), 14,
                           m_revalidate));

    // textEdited fires only for user input, not for setText in refresh. A key the model pushes in
    // therefore neither counts as an edit nor loops back into setRawKey.
    connect(m_field, &QLineEdit::textEdited, m_model, [this](const QString &text) {
        m_editedSinceCommit = true;
        m_model->setRawKey(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { commit(APIKeyFieldModel::CommitTrigger::returnKey); });
    // The section filters the field too, so its eventFilter sees the FocusOut that commits.
    m_field->installEventFilter(this);
    connect(m_reveal, &QAbstractButton::clicked, m_model, [this] { m_model->setRevealed(!m_model->isRevealed()); });
    connect(m_revalidate, &QAbstractButton::clicked, m_model, &APIKeyFieldModel::revalidate);
    for (auto signal : {&APIKeyFieldModel::rawKeyChanged, &APIKeyFieldModel::isRevealedChanged, &APIKeyFieldModel::stateChanged,
                        &APIKeyFieldModel::isReadingKeyringChanged, &APIKeyFieldModel::keyringProblemChanged})
        connect(m_model, signal, this, &APIAuthSection::refresh);
    // Brings the widgets in line with whatever the model already holds at construction, such as a
    // known stored key shown before these connections existed.
    refresh();
}

// Only focus-loss commits stop; Return still commits.
void APIAuthSection::discardEdit() { m_commitsOnFocusLoss = false; }

void APIAuthSection::commit(APIKeyFieldModel::CommitTrigger trigger)
{
    // The flag is cleared first, so a later focus loss to another window does not commit the same
    // text again.
    m_editedSinceCommit = false;
    m_model->commit(trigger);
}

bool APIAuthSection::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard leaving the field commits, edited or not (Qt's editingFinished skips an
    // unchanged text). Another window taking it leaves the field the window's focus: only an edit
    // is committed then (the window may be closing). A pop-up taking it for a moment is no loss.
    if (watched == m_field && event->type() == QEvent::FocusOut && m_commitsOnFocusLoss) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Tabbing to another control commits. A pop-up never commits. Another window taking focus
        // commits only after an edit since the last commit.
        if (reason != Qt::PopupFocusReason && (reason != Qt::ActiveWindowFocusReason || m_editedSinceCommit))
            commit(APIKeyFieldModel::CommitTrigger::focusLeft);
    }
    // The base filter's answer is returned, so the field still receives its focus events.
    return SettingsSection::eventFilter(watched, event);
}

void APIAuthSection::refresh()
{
    // Comparing first avoids setText when nothing changed, since setText moves the cursor and
    // drops the field's undo history.
    if (m_field->text() != m_model->rawKey())
        m_field->setText(m_model->rawKey());
    m_field->setEchoMode(m_model->isRevealed() ? QLineEdit::Normal : QLineEdit::Password);
    m_field->setEnabled(!m_model->isReadingKeyring());
    m_reveal->setSymbol(m_model->isRevealed() ? SystemSymbol::Name::eyeSlash : SystemSymbol::Name::eye);
    m_reveal->setToolTip(m_model->isRevealed() ? QStringLiteral("Hide API key") : QStringLiteral("Show API key"));
    m_pill->setKind(pillKind(m_model->state()));
    // Revalidate waits while a check or a keyring read is running.
    m_revalidate->setEnabled(m_model->state() != APIKeyFieldModel::State::checking && !m_model->isReadingKeyring());
    // With no problem, the line is emptied and hidden.
    m_problem->setText(m_model->keyringProblem().value_or(QString()));
    m_problem->setVisible(m_model->keyringProblem().has_value());
}
