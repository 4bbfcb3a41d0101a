#include "settings/SettingsSaveNotice.h"

#include "widgets/BalancedLabel.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/DarkStyle.h"
#include "widgets/Palette.h"
#include "widgets/SymbolView.h"
#include "widgets/UiFont.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr qreal kRadius = 8;
} // namespace

SettingsSaveNotice::SettingsSaveNotice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsSaveNotice"));
    // In line with the root page's cards (the page's scroll bar beside them), and apart from the
    // first of them.
    setContentsMargins(24, 0, 24 + DarkStyle::kScrollBarExtent, 12);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 14, 9);
    row->setSpacing(10);
    auto *symbol = new SymbolView(SystemSymbol::Name::exclamationmarkTriangleFill, 12, QFont::Normal, Palette::amber(), this);
    row->addWidget(symbol, 0, Qt::AlignTop);
    m_label = new BalancedLabel(QString(), UiFont::system(12), Palette::textPrimary(), this);
    m_label->setObjectName(QStringLiteral("settingsSaveProblem"));
    row->addWidget(m_label, 1);
    hide();
}

void SettingsSaveNotice::setProblem(const QString &filePath, const std::optional<QString> &cause)
{
    m_label->setText(cause ? text(filePath, *cause) : QString());
    setVisible(cause.has_value());
}

QString SettingsSaveNotice::text() const { return m_label->text(); }

QString SettingsSaveNotice::text(const QString &filePath, const QString &cause)
{
    return QStringLiteral("Your settings could not be saved in %1 (%2). Your changes hold until Lumko quits.").arg(folderName(filePath), cause);
}

QString SettingsSaveNotice::folderName(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    const QString home = QDir::homePath();
    if (home != QDir::rootPath() && (folder == home || folder.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

void SettingsSaveNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(contentsRect());
    ContinuousRoundedRect::paintOutlined(painter, box, kRadius, Palette::withOpacity(Palette::amber(), 0.12),
                                         Palette::withOpacity(Palette::amber(), 0.35));
}
