#pragma once

#include <QMargins>
#include <QObject>

class QLabel;

// Keeps the lines of a word-wrapped label balanced: its text wraps in the narrowest width that
// takes no more lines than the label's own width does (BalancedWrap), so no line is left with one
// short word. The room this frees stands beside the lines as extra contents margins, on both sides
// of a centred text and on the trailing side of a leading one; the label's own margins stay. It
// balances again when the label is resized or its font or direction changes; a new text needs
// balance(). A label that does not wrap is left as it is. Lives as the label's child.
class LineBalancer : public QObject
{
    Q_OBJECT
public:
    // The label's balancer, made on the first call; it balances from the label's next resize on.
    static LineBalancer &of(QLabel &label);
    // The label's balancer, or null when it has none.
    static LineBalancer *find(const QLabel &label);
    // Gives every label under `root` (a dialog of Qt's, say) its balancer.
    static void balanceLabelsIn(QWidget &root);

    void balance();
    // The room beside the balanced lines, both sides together (none once others have set the
    // label's margins, until it is balanced again).
    int sideRoom() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LineBalancer(QLabel &label);

    QLabel &m_label;
    QMargins m_room;
    // The margins the balancer gave the label last: the label's own plus the room.
    QMargins m_applied;
};
