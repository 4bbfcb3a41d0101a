#include "settings/MicrophonePicker.h"

#include "common/Text.h"
#include "settings/MicrophonePickerModel.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"
#include "widgets/PlainToolTip.h"
#include "widgets/SystemSymbol.h"
#include "widgets/UiFont.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QWheelEvent>

MicrophonePicker::MicrophonePicker(MicrophonePickerModel &model, QWidget *parent) : QComboBox(parent), m_model(model)
{
    setObjectName(QStringLiteral("microphonePicker"));
    setAccessibleName(QStringLiteral("Microphone"));
    setFixedSize(200, 28);
    setFont(UiFont::system(12));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(&m_model, &MicrophonePickerModel::entriesChanged, this, &MicrophonePicker::rebuild);
    connect(&m_model, &MicrophonePickerModel::selectionChanged, this, &MicrophonePicker::showSelection);
    // Only the user's own choice reaches the preferences (not a rebuild of the list).
    connect(this, &QComboBox::activated, this, [this](int index) { m_model.choose(itemData(index).toString()); });
    view()->installEventFilter(this);
    rebuild();
}

QStringList MicrophonePicker::entryIDs() const
{
    QStringList ids;
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).isValid())
            ids << itemData(i).toString();
    }
    return ids;
}

void MicrophonePicker::rebuild()
{
    const QSignalBlocker blocker(this);
    clear();
    const auto entries = m_model.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Combo box items are plain text; a device names itself, so its name stands apart in its
        // own direction, as in the selector's menu.
        addItem(i == 0 ? entries[i].name : Text::directionIsolated(entries[i].name), entries[i].id);
        if (i == 0 && m_model.hasDevices())
            insertSeparator(count());
    }
    showSelection();
}

void MicrophonePicker::showSelection()
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(findData(m_model.selection()));
    // A name too long for the control is cut with an ellipsis; the tooltip gives it whole.
    setToolTip(isNameCut() ? PlainToolTip::of(currentText()) : QString());
}

QRectF MicrophonePicker::nameBox() const
{
    const QSizeF chevron = SystemSymbol::size(SystemSymbol::Name::chevronDown, kChevronSize);
    const qreal chevronLeft = width() - kInset - chevron.width();
    return {kInset, 0, chevronLeft - 6 - kInset, qreal(height())};
}

bool MicrophonePicker::isNameCut() const { return fontMetrics().horizontalAdvance(currentText()) > int(nameBox().width()); }

void MicrophonePicker::paintEvent(QPaintEvent *)
{
    constexpr qreal radius = 7;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    ContinuousRoundedRect::paintOutlined(painter, box, radius, Palette::withOpacity(Palette::white(), 0.06),
                                         Palette::withOpacity(Palette::white(), 0.10));
    const QSizeF chevron = SystemSymbol::size(SystemSymbol::Name::chevronDown, kChevronSize);
    const QRectF chevronBox(box.right() - kInset - chevron.width(), 0, chevron.width(), box.height());
    SystemSymbol::paint(painter, SystemSymbol::Name::chevronDown, chevronBox, kChevronSize, QFont::DemiBold, Palette::textSecondary());
    const QRectF textBox = nameBox();
    painter.setPen(Palette::textPrimary());
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(currentText(), Qt::ElideRight, int(textBox.width())));
    if (FocusRing::shows(this))
        FocusRing::paint(painter, box, radius);
}

void MicrophonePicker::keyPressEvent(QKeyEvent *event)
{
    // Space too, whatever the desktop's theme says a drop-down takes.
    if (KeyboardActivation::isSpaceOrReturn(event)) {
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void MicrophonePicker::wheelEvent(QWheelEvent *event)
{
    // The wheel over the closed picker scrolls the page, as over every other row; a combo box
    // would step through the microphones and store each one.
    event->ignore();
}

bool MicrophonePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Escape on the open list closes the list alone. Qt's list closes while the key is checked
    // for shortcuts without claiming it, so the key went on to the window's own Escape.
    if (watched == view() && event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            key->accept();
    }
    return QComboBox::eventFilter(watched, event);
}

void MicrophonePicker::showEvent(QShowEvent *event)
{
    m_model.start();
    QComboBox::showEvent(event);
}

void MicrophonePicker::hideEvent(QHideEvent *event)
{
    m_model.stop();
    QComboBox::hideEvent(event);
}
