#pragma once

#include <QWidget>

#include <functional>

class SymbolButton;

// A page under the settings header: a back chevron (also Escape) and the title, then the content.
class SettingsSubpage : public QWidget
{
    Q_OBJECT
public:
    SettingsSubpage(const QString &title, std::function<void()> onBack, QWidget *content, QWidget *parent = nullptr);

    SymbolButton *backButton() const { return m_back; }

private:
    SymbolButton *m_back;
};
