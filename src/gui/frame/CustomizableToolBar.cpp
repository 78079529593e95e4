#include "frame/CustomizableToolBar.h"

#include "frame/CustomizeToolbarDlg.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSet>
#include <QStringDecoder>
#include <QToolButton>

#include <string>

namespace {

constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 24;
// A button without a label is its image plus 7 by 6 pixels (23 x 22 and 31 x 30).
constexpr int kButtonExtraWidth = 7;
constexpr int kButtonExtraHeight = 6;

const QString kSeparatorName = QStringLiteral("-");

std::string Utf8(const QString& str) {
    return str.toUtf8().toStdString();
}

} // namespace

QString ButtonLabel(const QString& strPromptAndTip) {
    const qsizetype nBreak = strPromptAndTip.indexOf(QLatin1Char('\n'));
    return nBreak < 0 ? strPromptAndTip : strPromptAndTip.mid(nBreak + 1);
}

QString ActionLabel(const QAction* pAction) {
    if (!pAction)
        return {};
    const QString strPrompt = pAction->statusTip();
    if (strPrompt.contains(QLatin1Char('\n')))
        return ButtonLabel(strPrompt);
    if (strPrompt.isEmpty())
        return {};
    return pAction->toolTip();
}

CCustomizableToolBar::CCustomizableToolBar(QWidget* pParent) : QToolBar(pParent) {
    setObjectName(QStringLiteral("customizableToolBar"));
    setWindowTitle(tr("工具列"));
    setIconSize(QSize(kLargeIcon, kLargeIcon));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

CCustomizableToolBar::~CCustomizableToolBar() = default;

void CCustomizableToolBar::SetDefaultActions(const QList<QAction*>& arrActions) {
    for (QAction* pAction : std::as_const(m_arrDefault)) {
        if (pAction)
            disconnect(pAction, nullptr, this, nullptr);
    }
    m_arrDefault.clear();
    QSet<QAction*> setSeen;
    for (QAction* pAction : arrActions) {
        if (!pAction || pAction->isSeparator()) {
            m_arrDefault.append(nullptr);
            continue;
        }
        if (setSeen.contains(pAction))
            continue;
        setSeen.insert(pAction);
        if (pAction->objectName().isEmpty())
            qWarning("CCustomizableToolBar: a default button without an objectName cannot be saved");
        m_arrDefault.append(pAction);
        // QAction sends its change to the button first (which takes the action's texts again) and
        // emits changed() afterwards, so the label is put back here.
        connect(pAction, &QAction::changed, this, [this, pAction] { ApplyButton(pAction); });
        connect(pAction, &QObject::destroyed, this, &CCustomizableToolBar::OnActionDestroyed);
    }
    SetLayout(m_arrDefault);
}

void CCustomizableToolBar::SetLayout(const QList<QAction*>& arrLayout) {
    QList<QAction*> arrNew;
    QSet<QAction*> setSeen;
    for (QAction* pAction : arrLayout) {
        if (!pAction || pAction->isSeparator()) {
            arrNew.append(nullptr);
        } else if (IsKnown(pAction) && !setSeen.contains(pAction)) {
            setSeen.insert(pAction);
            arrNew.append(pAction);
        }
    }

    const QList<QAction*> arrShown = actions();
    for (QAction* pAction : arrShown)
        removeAction(pAction);
    qDeleteAll(m_arrSeparators);
    m_arrSeparators.clear();

    m_arrLayout = arrNew;
    for (QAction* pAction : std::as_const(m_arrLayout)) {
        if (pAction)
            addAction(pAction);
        else
            m_arrSeparators.append(addSeparator());
    }
    ApplyButtons();
    emit LayoutChanged();
}

void CCustomizableToolBar::SetDropDownMenu(QAction* pAction, QMenu* pMenu) {
    if (!pAction)
        return;
    if (pMenu)
        m_mapDropDowns[pAction] = pMenu;
    else
        m_mapDropDowns.erase(pAction);
    ApplyButton(pAction);
}

void CCustomizableToolBar::LoadState(ISettingsStore& store, const QString& strPrefix) {
    const std::string strKey = Utf8(strPrefix);
    std::optional<QList<QAction*>> arrLayout;
    if (const auto value = store.ReadBinary(SettingKeys::kToolbarState, strKey)) {
        arrLayout = DecodeLayout(
            QByteArray(reinterpret_cast<const char*>(value->data()), static_cast<qsizetype>(value->size())));
    }
    m_bLargeIcons = store.ReadInt(SettingKeys::kToolbarState, strKey + "LargeIcons").value_or(1) != 0;
    m_bShowTextLabels = store.ReadInt(SettingKeys::kToolbarState, strKey + "ShowTextLabels").value_or(1) != 0;
    SetLargeIcons(m_bLargeIcons);
    ShowTextLabels(m_bShowTextLabels);
    SetLayout(arrLayout.value_or(m_arrDefault));
}

void CCustomizableToolBar::SaveState(ISettingsStore& store, const QString& strPrefix) const {
    const std::string strKey = Utf8(strPrefix);
    const QByteArray value = EncodeLayout(m_arrLayout);
    store.WriteBinary(SettingKeys::kToolbarState, strKey,
                      std::vector<std::uint8_t>(value.begin(), value.end()));
    store.WriteInt(SettingKeys::kToolbarState, strKey + "ShowTextLabels", m_bShowTextLabels ? 1 : 0);
    store.WriteInt(SettingKeys::kToolbarState, strKey + "LargeIcons", m_bLargeIcons ? 1 : 0);
}

QByteArray CCustomizableToolBar::EncodeLayout(const QList<QAction*>& arrLayout) const {
    QStringList arrLines;
    for (const QAction* pAction : arrLayout)
        arrLines.append(pAction ? pAction->objectName() : kSeparatorName);
    return arrLines.join(QLatin1Char('\n')).toUtf8();
}

std::optional<QList<QAction*>> CCustomizableToolBar::DecodeLayout(const QByteArray& value) const {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString strText = decoder(value);
    if (decoder.hasError())
        return std::nullopt;
    QList<QAction*> arrLayout;
    bool bAnyButton = false;
    const QStringList arrLines = strText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& strLine : arrLines) {
        const QString strName = strLine.trimmed();
        if (strName == kSeparatorName) {
            arrLayout.append(nullptr);
            continue;
        }
        for (QAction* pAction : m_arrDefault) {
            if (pAction && !strName.isEmpty() && pAction->objectName() == strName) {
                arrLayout.append(pAction);
                bAnyButton = true;
                break;
            }
        }
    }
    if (!bAnyButton)
        return std::nullopt;
    return arrLayout;
}

void CCustomizableToolBar::ShowTextLabels(bool bShow) {
    m_bShowTextLabels = bShow;
    setToolButtonStyle(bShow ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    ApplyButtons();
}

void CCustomizableToolBar::SetLargeIcons(bool bLarge) {
    m_bLargeIcons = bLarge;
    const int nIcon = bLarge ? kLargeIcon : kSmallIcon;
    setIconSize(QSize(nIcon, nIcon));
    ApplyButtons();
}

void CCustomizableToolBar::RestoreDefaults() {
    SetLargeIcons(true);
    ShowTextLabels(true);
    SetLayout(m_arrDefault);
}

void CCustomizableToolBar::Customize() {
    CCustomizeToolbarDlg dlg(this, window());
    dlg.exec();
}

QToolButton* CCustomizableToolBar::ButtonFor(QAction* pAction) const {
    if (!pAction)
        return nullptr;
    return qobject_cast<QToolButton*>(widgetForAction(pAction));
}

QMenu* CCustomizableToolBar::CreateContextMenu(QWidget* pParent) {
    auto* pMenu = new QMenu(pParent);
    pMenu->setObjectName(QStringLiteral("toolbarContextMenu"));

    QAction* pCustomize = pMenu->addAction(tr("自訂..."));
    pCustomize->setObjectName(QStringLiteral("customizeToolbar"));
    // Queued, so that the menu has closed before the dialog's own loop starts.
    connect(pCustomize, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(this, &CCustomizableToolBar::Customize, Qt::QueuedConnection);
    });
    pMenu->addSeparator();

    QAction* pLabels = pMenu->addAction(tr("顯示文字標籤"));
    pLabels->setObjectName(QStringLiteral("showTextLabels"));
    pLabels->setCheckable(true);
    pLabels->setChecked(m_bShowTextLabels);
    connect(pLabels, &QAction::triggered, this, [this] { ShowTextLabels(!m_bShowTextLabels); });

    QAction* pLarge = pMenu->addAction(tr("大圖示"));
    pLarge->setObjectName(QStringLiteral("largeIcons"));
    pLarge->setCheckable(true);
    pLarge->setChecked(m_bLargeIcons);
    connect(pLarge, &QAction::triggered, this, [this] { SetLargeIcons(!m_bLargeIcons); });
    pMenu->addSeparator();

    QAction* pRestore = pMenu->addAction(tr("回復預設值"));
    pRestore->setObjectName(QStringLiteral("restoreToolbarDefaults"));
    connect(pRestore, &QAction::triggered, this, &CCustomizableToolBar::RestoreDefaults);
    return pMenu;
}

void CCustomizableToolBar::contextMenuEvent(QContextMenuEvent* pEvent) {
    QMenu* pMenu = CreateContextMenu(this);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(pEvent->globalPos());
    // Not the main window's menu of bars.
    pEvent->accept();
}

void CCustomizableToolBar::ApplyButton(QAction* pAction) {
    QToolButton* pButton = ButtonFor(pAction);
    if (!pButton)
        return;

    const QString strLabel = ActionLabel(pAction);
    if (m_bShowTextLabels && !strLabel.isEmpty()) {
        QString strText = strLabel;
        strText.replace(QLatin1Char('&'), QLatin1String("&&"));
        pButton->setText(strText);
        pButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else {
        pButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    const auto it = m_mapDropDowns.find(pAction);
    QMenu* pMenu = it != m_mapDropDowns.end() ? it->second.data() : nullptr;
    if (pButton->menu() != pMenu)
        pButton->setMenu(pMenu);
    pButton->setPopupMode(pMenu ? QToolButton::InstantPopup : QToolButton::DelayedPopup);

    if (pButton->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        pButton->setFixedSize(iconSize() + QSize(kButtonExtraWidth, kButtonExtraHeight));
    } else {
        pButton->setMinimumSize(0, 0);
        pButton->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void CCustomizableToolBar::ApplyButtons() {
    for (QAction* pAction : std::as_const(m_arrLayout)) {
        if (pAction)
            ApplyButton(pAction);
    }
    updateGeometry();
}

bool CCustomizableToolBar::IsKnown(QAction* pAction) const {
    return pAction && m_arrDefault.contains(pAction);
}

void CCustomizableToolBar::OnActionDestroyed(QObject* pObject) {
    auto isGone = [pObject](QAction* pAction) {
        return pAction && static_cast<QObject*>(pAction) == pObject;
    };
    m_arrDefault.removeIf(isGone);
    m_arrLayout.removeIf(isGone);
    for (auto it = m_mapDropDowns.begin(); it != m_mapDropDowns.end();) {
        if (static_cast<QObject*>(it->first) == pObject)
            it = m_mapDropDowns.erase(it);
        else
            ++it;
    }
}
