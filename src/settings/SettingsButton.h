#pragma once

#include "widgets/SystemSymbol.h"

#include <QAbstractButton>

#include <optional>

// The settings buttons: a title (12, medium) with an optional symbol before it, 14 px at the
// sides and 7 above and below, on a rounded rectangle (radius 7). Secondary: white text on a faint
// white fill; destructive: red text on a faint red fill with a red border. Pressing strengthens
// only the fill. Disabling is the caller's (a disabled button is drawn dimmed). Keyboard only: Tab
// reaches it (a click does not take the focus), the focus ring shows, Space or Return presses it.
class SettingsButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style { secondary, destructive };

    SettingsButton(Style style, const QString &title, QWidget *parent = nullptr);

    void setSymbol(std::optional<SystemSymbol::Name> symbol);
    std::optional<SystemSymbol::Name> symbol() const { return m_symbol; }
    // A small spinner before the title (a check under way).
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    Style style() const { return m_style; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Style m_style;
    std::optional<SystemSymbol::Name> m_symbol;
    bool m_busy = false;
    int m_spin = 0;
    class QTimer *m_spinTimer = nullptr;
};
