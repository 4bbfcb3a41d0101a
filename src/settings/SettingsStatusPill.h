#pragma once

#include <QWidget>

class ProgressSpinner;

// The key's status: a capsule with an icon and a title in the kind's colour. It keeps its full
// width in a narrow row.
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
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    ProgressSpinner *m_spinner;
};
