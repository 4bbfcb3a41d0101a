#pragma once

#include "status/MenuRowColors.h"
#include "status/PanelRow.h"
#include "status/RowTrailing.h"

// A row of the tray panel: a title on the left, an optional accessory on the right, highlighted in
// the accent colour under the pointer (or under the panel's keyboard highlight, or when
// force-selected). Clicking emits clicked(); a disabled
// row is greyed, never highlights and ignores clicks. It registers no keyboard shortcut.
class MenuRow : public PanelRow
{
    Q_OBJECT
public:
    // Row geometry, shared by every row of the panel.
    static constexpr qreal outerInsetX = 6;
    static constexpr qreal innerInsetX = 10;
    static constexpr qreal innerInsetY = 5;
    static constexpr qreal minGap = 16;
    static constexpr qreal cornerRadius = 6;

    MenuRow(const QString &label, const RowTrailing &trailing, bool forceSelected = false, bool isDisabled = false, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setTrailing(const RowTrailing &trailing);
    void setForceSelected(bool forceSelected);
    void setDisabled(bool disabled) { setEnabled(!disabled); }

    QString label() const { return text(); }
    const RowTrailing &trailing() const { return m_trailing; }
    bool isForceSelected() const { return m_forceSelected; }
    bool isHighlighted() const;
    MenuRowColors colors() const { return MenuRowColors::forState(isEnabled(), isHighlighted()); }
    // The highlight's rectangle (the row without its outer 6-point inset).
    QRectF highlightRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSizeF trailingSize() const;

    RowTrailing m_trailing;
    bool m_forceSelected;
};
