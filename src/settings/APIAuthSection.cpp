#include "settings/APIAuthSection.h"

#include "settings/APIKeyFieldModel.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsRowText.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsStatusPill.h"
#include "status/ContinuousRoundedRect.h"
#include "status/FocusRing.h"
#include "status/Palette.h"
#include "status/SymbolButton.h"
#include "status/UiFont.h"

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

    void watchFocusOf(QWidget *field)
    {
        m_field = field;
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ContinuousRoundedRect::path(QRectF(rect()), 10), Palette::surface());
        painter.setPen(QPen(Palette::hairline(), 0.5));
        painter.drawPath(ContinuousRoundedRect::path(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10));
        if (m_field && FocusRing::shows(m_field))
            FocusRing::paint(painter, QRectF(rect()), 10);
    }

private:
    QWidget *m_field = nullptr;
};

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

APIAuthSection::APIAuthSection(const SettingsServices &services, QWidget *parent)
    : SettingsSection(QStringLiteral("API & Authentication"), parent),
      m_model(new APIKeyFieldModel(*services.keychain, services.validateKey, this))
{
    auto *trailing = new QWidget(this);
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);

    auto *box = new KeyBox(trailing);
    box->setFixedHeight(36);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 8, 9, 8);
    boxLayout->setSpacing(8);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    m_field->setFrame(false);
    m_field->setFixedWidth(220);
    m_field->setFont(UiFont::monospaced(13));
    m_field->setPlaceholderText(QStringLiteral("sk-…"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, Palette::textPrimary());
    fieldPalette.setColor(QPalette::PlaceholderText, Palette::textTertiary());
    m_field->setPalette(fieldPalette);
    boxLayout->addWidget(m_field);
    box->watchFocusOf(m_field);
    m_reveal = new SymbolButton(SystemSymbol::Name::eye, 12, QFont::Normal, Palette::textSecondary(), 3, box);
    m_reveal->setObjectName(QStringLiteral("revealButton"));
    m_reveal->setToolTip(QStringLiteral("Show API key"));
    m_hide = new SymbolButton(SystemSymbol::Name::eyeSlash, 12, QFont::Normal, Palette::textSecondary(), 3, box);
    m_hide->setObjectName(QStringLiteral("hideButton"));
    m_hide->setToolTip(QStringLiteral("Hide API key"));
    boxLayout->addWidget(m_reveal);
    boxLayout->addWidget(m_hide);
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

    connect(m_field, &QLineEdit::textEdited, m_model, &APIKeyFieldModel::setRawKey);
    connect(m_field, &QLineEdit::editingFinished, m_model, &APIKeyFieldModel::commit);
    connect(m_reveal, &QAbstractButton::clicked, m_model, [this] { m_model->setRevealed(true); });
    connect(m_hide, &QAbstractButton::clicked, m_model, [this] { m_model->setRevealed(false); });
    connect(m_revalidate, &QAbstractButton::clicked, m_model, &APIKeyFieldModel::revalidate);
    for (auto signal : {&APIKeyFieldModel::rawKeyChanged, &APIKeyFieldModel::isRevealedChanged, &APIKeyFieldModel::stateChanged,
                        &APIKeyFieldModel::isReadingKeyringChanged, &APIKeyFieldModel::keyringProblemChanged})
        connect(m_model, signal, this, &APIAuthSection::refresh);
    refresh();
}

void APIAuthSection::discardEdit()
{
    disconnect(m_field, &QLineEdit::editingFinished, m_model, &APIKeyFieldModel::commit);
}

void APIAuthSection::refresh()
{
    if (m_field->text() != m_model->rawKey())
        m_field->setText(m_model->rawKey());
    m_field->setEchoMode(m_model->isRevealed() ? QLineEdit::Normal : QLineEdit::Password);
    m_field->setEnabled(!m_model->isReadingKeyring());
    m_reveal->setVisible(!m_model->isRevealed());
    m_hide->setVisible(m_model->isRevealed());
    m_pill->setKind(pillKind(m_model->state()));
    m_revalidate->setEnabled(m_model->state() != APIKeyFieldModel::State::checking && !m_model->isReadingKeyring());
    m_problem->setText(m_model->keyringProblem().value_or(QString()));
    m_problem->setVisible(m_model->keyringProblem().has_value());
}
