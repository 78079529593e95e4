#include "frame/CustomizeToolbarDlg.h"

#include "frame/CustomizableToolBar.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QIcon SeparatorIcon(const QPalette& palette) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(7, 1, 1, 14), palette.color(QPalette::Mid));
    painter.fillRect(QRect(8, 1, 1, 14), palette.color(QPalette::Light));
    painter.end();
    return QIcon(pixmap);
}

// The text of a button without a label: its menu text without mnemonics and shortcut.
QString PlainText(const QAction* pAction) {
    QString strText = pAction->text().section(QLatin1Char('\t'), 0, 0);
    QString strPlain;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        if (strText[i] == QLatin1Char('&') && i + 1 < strText.size())
            ++i;
        strPlain.append(strText[i]);
    }
    return strPlain;
}

} // namespace

CCustomizeToolbarDlg::CCustomizeToolbarDlg(CCustomizableToolBar* pToolBar, QWidget* pParent)
    : QDialog(pParent), m_pToolBar(pToolBar), m_arrOpening(pToolBar->Layout()),
      m_pAvailable(new QListWidget(this)), m_pShown(new QListWidget(this)),
      m_pAdd(new QPushButton(tr("新增(&A) ->"), this)), m_pRemove(new QPushButton(tr("<- 移除(&R)"), this)),
      m_pMoveUp(new QPushButton(tr("上移(&U)"), this)), m_pMoveDown(new QPushButton(tr("下移(&D)"), this)),
      m_pButtons(new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Reset, Qt::Vertical, this)),
      m_pReset(m_pButtons->button(QDialogButtonBox::Reset)),
      m_pClose(m_pButtons->button(QDialogButtonBox::Close)) {
    setObjectName(QStringLiteral("customizeToolbarDlg"));
    setWindowTitle(tr("自訂工具列"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pAvailable->setObjectName(QStringLiteral("availableButtons"));
    m_pShown->setObjectName(QStringLiteral("shownButtons"));
    m_pAdd->setObjectName(QStringLiteral("addButton"));
    m_pRemove->setObjectName(QStringLiteral("removeButton"));
    m_pMoveUp->setObjectName(QStringLiteral("moveUpButton"));
    m_pMoveDown->setObjectName(QStringLiteral("moveDownButton"));
    m_pReset->setObjectName(QStringLiteral("resetButton"));
    m_pClose->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton* pButton : {m_pAdd, m_pRemove, m_pMoveUp, m_pMoveDown, m_pReset})
        pButton->setAutoDefault(false);
    m_pClose->setDefault(true);

    for (QListWidget* pList : {m_pAvailable, m_pShown}) {
        pList->setSelectionMode(QAbstractItemView::SingleSelection);
        pList->setIconSize(QSize(16, 16));
        pList->setUniformItemSizes(true);
    }

    auto* pAvailableLabel = new QLabel(tr("可用的工具列按鈕(&V)："), this);
    pAvailableLabel->setBuddy(m_pAvailable);
    auto* pShownLabel = new QLabel(tr("目前的工具列按鈕(&T)："), this);
    pShownLabel->setBuddy(m_pShown);

    auto* pMiddle = new QVBoxLayout;
    pMiddle->addStretch(1);
    pMiddle->addWidget(m_pAdd);
    pMiddle->addWidget(m_pRemove);
    pMiddle->addStretch(1);

    auto* pRight = new QVBoxLayout;
    pRight->addWidget(m_pButtons);
    pRight->addSpacing(12);
    pRight->addWidget(m_pMoveUp);
    pRight->addWidget(m_pMoveDown);
    pRight->addStretch(1);

    auto* pGrid = new QGridLayout(this);
    pGrid->addWidget(pAvailableLabel, 0, 0);
    pGrid->addWidget(pShownLabel, 0, 2);
    pGrid->addWidget(m_pAvailable, 1, 0);
    pGrid->addLayout(pMiddle, 1, 1);
    pGrid->addWidget(m_pShown, 1, 2);
    pGrid->addLayout(pRight, 1, 3);
    pGrid->setColumnStretch(0, 1);
    pGrid->setColumnStretch(2, 1);

    connect(m_pAdd, &QPushButton::clicked, this, &CCustomizeToolbarDlg::OnAdd);
    connect(m_pRemove, &QPushButton::clicked, this, &CCustomizeToolbarDlg::OnRemove);
    connect(m_pMoveUp, &QPushButton::clicked, this, &CCustomizeToolbarDlg::OnMoveUp);
    connect(m_pMoveDown, &QPushButton::clicked, this, &CCustomizeToolbarDlg::OnMoveDown);
    connect(m_pReset, &QPushButton::clicked, this, &CCustomizeToolbarDlg::OnReset);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CCustomizeToolbarDlg::accept);
    connect(m_pAvailable, &QListWidget::itemDoubleClicked, this, &CCustomizeToolbarDlg::OnAdd);
    connect(m_pShown, &QListWidget::itemDoubleClicked, this, &CCustomizeToolbarDlg::OnRemove);
    connect(m_pAvailable, &QListWidget::currentRowChanged, this, &CCustomizeToolbarDlg::UpdateButtons);
    connect(m_pShown, &QListWidget::currentRowChanged, this, &CCustomizeToolbarDlg::UpdateButtons);

    Fill();
    m_pAvailable->setCurrentRow(0);
    m_pShown->setCurrentRow(0);
    UpdateButtons();
    resize(600, 400);
}

CCustomizeToolbarDlg::~CCustomizeToolbarDlg() = default;

void CCustomizeToolbarDlg::OnAdd() {
    const QListWidgetItem* pItem = m_pAvailable->currentItem();
    if (!pItem)
        return;
    QAction* pAction = ItemAction(pItem);
    QList<QAction*> arrLayout = m_pToolBar->Layout();
    const int iShown = m_pShown->currentRow();
    const int iInsert = iShown < 0 ? int(arrLayout.size()) : iShown + 1;
    arrLayout.insert(iInsert, pAction);
    // A button leaves the available list, and the one after it takes its row; a separator stays.
    Apply(arrLayout, iInsert, pAction ? m_pAvailable->currentRow() : 0);
}

void CCustomizeToolbarDlg::OnRemove() {
    const int iShown = m_pShown->currentRow();
    QList<QAction*> arrLayout = m_pToolBar->Layout();
    if (iShown < 0 || iShown >= arrLayout.size())
        return;
    QAction* pAction = arrLayout.takeAt(iShown);
    Apply(arrLayout, iShown, 0);
    if (pAction)
        m_pAvailable->setCurrentRow(AvailableRowOf(pAction));
}

void CCustomizeToolbarDlg::OnMoveUp() {
    const int iShown = m_pShown->currentRow();
    QList<QAction*> arrLayout = m_pToolBar->Layout();
    if (iShown < 1 || iShown >= arrLayout.size())
        return;
    arrLayout.swapItemsAt(iShown, iShown - 1);
    Apply(arrLayout, iShown - 1, m_pAvailable->currentRow());
}

void CCustomizeToolbarDlg::OnMoveDown() {
    const int iShown = m_pShown->currentRow();
    QList<QAction*> arrLayout = m_pToolBar->Layout();
    if (iShown < 0 || iShown + 1 >= arrLayout.size())
        return;
    arrLayout.swapItemsAt(iShown, iShown + 1);
    Apply(arrLayout, iShown + 1, m_pAvailable->currentRow());
}

void CCustomizeToolbarDlg::OnReset() {
    Apply(m_arrOpening, m_pShown->currentRow(), 0);
}

void CCustomizeToolbarDlg::Apply(const QList<QAction*>& arrLayout, int iShownRow, int iAvailableRow) {
    m_pToolBar->SetLayout(arrLayout);
    Fill();
    auto clamp = [](int iRow, const QListWidget* pList) {
        return pList->count() == 0 ? -1 : std::clamp(iRow, 0, pList->count() - 1);
    };
    m_pShown->setCurrentRow(clamp(iShownRow, m_pShown));
    m_pAvailable->setCurrentRow(clamp(iAvailableRow, m_pAvailable));
    UpdateButtons();
}

void CCustomizeToolbarDlg::Fill() {
    const QList<QAction*>& arrLayout = m_pToolBar->Layout();
    const QSignalBlocker blockShown(m_pShown);
    const QSignalBlocker blockAvailable(m_pAvailable);
    m_pShown->clear();
    for (QAction* pAction : arrLayout)
        m_pShown->addItem(MakeItem(pAction));
    m_pAvailable->clear();
    m_pAvailable->addItem(MakeItem(nullptr));
    for (QAction* pAction : m_pToolBar->DefaultLayout()) {
        if (pAction && !arrLayout.contains(pAction))
            m_pAvailable->addItem(MakeItem(pAction));
    }
}

void CCustomizeToolbarDlg::UpdateButtons() {
    const int iShown = m_pShown->currentRow();
    m_pAdd->setEnabled(m_pAvailable->currentItem() != nullptr);
    m_pRemove->setEnabled(iShown >= 0);
    m_pMoveUp->setEnabled(iShown > 0);
    m_pMoveDown->setEnabled(iShown >= 0 && iShown + 1 < m_pShown->count());
}

QListWidgetItem* CCustomizeToolbarDlg::MakeItem(QAction* pAction) const {
    auto* pItem = new QListWidgetItem;
    if (pAction) {
        const QString strLabel = ActionLabel(pAction);
        pItem->setText(strLabel.isEmpty() ? PlainText(pAction) : strLabel);
        pItem->setIcon(pAction->icon());
    } else {
        pItem->setText(tr("分隔線"));
        pItem->setIcon(SeparatorIcon(palette()));
    }
    pItem->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(pAction)));
    return pItem;
}

QAction* CCustomizeToolbarDlg::ItemAction(const QListWidgetItem* pItem) {
    return pItem ? qobject_cast<QAction*>(pItem->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

int CCustomizeToolbarDlg::AvailableRowOf(const QAction* pAction) const {
    for (int i = 0; i < m_pAvailable->count(); ++i) {
        if (ItemAction(m_pAvailable->item(i)) == pAction)
            return i;
    }
    return 0;
}
