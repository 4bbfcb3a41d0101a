/*
 * Makes the plain-text labels of settings rows in fixed fonts and colours. It also stacks a label
 * over an optional description in a block that lets mouse events through to the row underneath.
 */
#include "settings/SettingsRowText.h"

#include "widgets/BalancedLabel.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QLabel>
#include <QVBoxLayout>

namespace SettingsRowText {
namespace {
// Works for QLabel and any label type with a (text, parent) constructor. Plain text format shows
// markup characters as typed.
template <typename Label = QLabel>
Label *plain(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new Label(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color); // inside a button row the label draws in this role
    label->setPalette(palette);
    return label;
}
} // namespace

QLabel *label(const QString &text, QWidget *parent)
{
    return plain(text, UiFont::system(13, QFont::DemiBold), Palette::textPrimary(), parent);
}

BalancedLabel *description(const QString &text, QWidget *parent)
{
    auto *label = plain<BalancedLabel>(text, UiFont::system(12), Palette::textSecondary(), parent);
    // SettingsRow looks up this object name to find and later change the description.
    label->setObjectName(QStringLiteral("description"));
    return label;
}

BalancedLabel *problem(const QString &objectName, QWidget *parent)
{
    // The problem label starts empty and hidden; the caller sets its text and shows it. Its 20 px
    // side margins match a row's, and it has 12 px below.
    auto *label = plain<BalancedLabel>(QString(), UiFont::system(12), Palette::amber(), parent);
    label->setObjectName(objectName);
    label->setContentsMargins(20, 0, 20, 12);
    label->hide();
    return label;
}

QWidget *make(const QString &labelText, const QString &descriptionText, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(label(labelText, block));
    // With an empty description no label is added, so the block holds the label alone.
    if (!descriptionText.isEmpty())
        layout->addWidget(description(descriptionText, block));
    // Clicks fall through to the row behind the block, for example a navigation row's button.
    block->setAttribute(Qt::WA_TransparentForMouseEvents);
    return block;
}
} // namespace SettingsRowText
