#pragma once

#include <QList>
#include <QMenu>
#include <QString>

class DesktopCompositing;
class WindowShape;

// The tray panel's microphone submenu: the microphones as the area selector's menu lists them
// ("System Default" first), each name direction-isolated, the chosen one with a check. Picking
// one emits chosen(). A desktop popup menu drawn as the panel is (its rounded ground, and an
// inset rounded highlight): the arrows move over it, Return picks, Escape closes it alone.
class MicrophoneMenu : public QMenu
{
    Q_OBJECT
public:
    struct Entry
    {
        QString id; // empty: the system default
        QString name;
        bool operator==(const Entry &) const = default;
    };
    // Wider names are cut with "…" and shown whole as a tooltip.
    static constexpr int kMaxNameWidth = 320;

    // `compositing`: the desktop's, which must outlive the menu; none means always composited.
    explicit MicrophoneMenu(const DesktopCompositing *compositing = nullptr, QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries, const QString &chosenID);
    // The entry's identifier on each action.
    static QString entryID(const QAction *action);
    // The chosen entry's action; null when the chosen microphone is not listed.
    QAction *chosenAction() const { return m_chosen; }
    // The action of the entry with this identifier; null when it is not listed.
    QAction *entryAction(const QString &id) const;

    // Without a compositor the menu is cut to its rounded outline.
    bool isComposited() const;

signals:
    void chosen(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAction *m_chosen = nullptr;
    WindowShape *m_shape;
};
