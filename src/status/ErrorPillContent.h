#pragma once

#include <QWidget>

class ElidedText;
class SymbolButton;
class TextButton;

// The pill after a failure: warning sign, the message (at most two lines), Retry when the failure
// can be retried, and a dismiss cross. At least 50 high.
class ErrorPillContent : public QWidget
{
    Q_OBJECT
public:
    ErrorPillContent(const QString &message, bool retryable, QWidget *parent = nullptr);

    static constexpr int kMinimumHeight = 50;

    void setMessage(const QString &message);
    QString message() const;
    ElidedText *messageView() const { return m_message; }
    TextButton *retryButton() const { return m_retry; } // null when not retryable
    SymbolButton *dismissButton() const { return m_dismiss; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void retryRequested();
    void dismissRequested();

private:
    ElidedText *m_message;
    TextButton *m_retry = nullptr;
    SymbolButton *m_dismiss;
};
