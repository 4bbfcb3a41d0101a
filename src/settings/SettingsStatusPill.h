#pragma once

#include <QWidget>

class ProgressSpinner;

// The key's status: a capsule with an icon and a title in the kind's colour. The widget is as wide
// as the widest kind, whatever it shows, so nothing beside it moves when the kind changes; the
// capsule takes its own width at the slot's leading edge.
class SettingsStatusPill : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { verified, invalid, checking, unverified };

    explicit SettingsStatusPill(Kind kind, QWidget *parent = nullptr);

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    static QString title(Kind kind);

    QSize sizeHint() const override;
    // The capsule of the kind shown, in the widget.
    QRectF capsuleRect() const;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    ProgressSpinner *m_spinner;
};
