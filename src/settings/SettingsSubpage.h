#pragma once

#include <QWidget>

#include <functional>

class BackChevron;

// A page under the settings header: a back chevron (also Escape) and the title, then the content,
// which scrolls where the window is lower than the content's least height.
class SettingsSubpage : public QWidget
{
    Q_OBJECT
public:
    SettingsSubpage(const QString &title, std::function<void()> onBack, QWidget *content, QWidget *parent = nullptr);

    BackChevron *backButton() const { return m_back; }

private:
    BackChevron *m_back;
};
