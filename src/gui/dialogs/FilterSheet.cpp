#include "dialogs/FilterSheet.h"

#include "util/ViewHelpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMaxSize = 32767;

QCheckBox* MakeCheckBox(const QString& strText, const char* pszName, QWidget* pParent) {
    auto* pCheck = new QCheckBox(strText, pParent);
    pCheck->setObjectName(QLatin1String(pszName));
    return pCheck;
}

QLabel* MakeLabel(const QString& strText, const char* pszName, QWidget* pBuddy, QWidget* pParent) {
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    pLabel->setBuddy(pBuddy);
    return pLabel;
}

QDateEdit* MakeDateEdit(const char* pszName, QWidget* pParent) {
    auto* pEdit = new QDateEdit(pParent);
    pEdit->setObjectName(QLatin1String(pszName));
    pEdit->setCalendarPopup(true);
    // In the user's regional format, as the date column writes the dates the filter is about; Qt's
    // default locale is the interface language's.
    pEdit->setLocale(QLocale::system());
    pEdit->setDisplayFormat(DateFormatWithLongYear(QLocale::system()));
    return pEdit;
}

QSpinBox* MakeSizeSpinBox(const char* pszName, QWidget* pParent) {
    auto* pSpin = new QSpinBox(pParent);
    pSpin->setObjectName(QLatin1String(pszName));
    pSpin->setRange(0, kMaxSize);
    pSpin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pSpin->setGroupSeparatorShown(false);
    // The filter counts in KB of 1024 bytes, as the list's size column does.
    pSpin->setSuffix(QCoreApplication::translate("CFilterSheet", " KB"));
    return pSpin;
}

QLineEdit* MakePatternEdit(const char* pszName, QWidget* pParent) {
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QLatin1String(pszName));
    // Room for a list of a few patterns ("*.txt;*.log;*.doc;*.html") without scrolling.
    pEdit->setMinimumWidth(32 * pEdit->fontMetrics().averageCharWidth());
    return pEdit;
}

int ClampSize(std::uint64_t nSize) {
    return static_cast<int>(std::min<std::uint64_t>(nSize, kMaxSize));
}

} // namespace

CFilterPage1::CFilterPage1(QWidget* pParent) : QWidget(pParent) {
    setObjectName(QStringLiteral("FilterPage1"));

    auto* pGroupName = new QGroupBox(QCoreApplication::translate("CFilterSheet", "檔案名稱"), this);
    pGroupName->setObjectName(QStringLiteral("groupFileName"));
    m_pEditInclude = MakePatternEdit("editInclude", pGroupName);
    m_pEditExclude = MakePatternEdit("editExclude", pGroupName);
    auto* pNameLayout = new QFormLayout(pGroupName);
    pNameLayout->addRow(MakeLabel(QCoreApplication::translate("CFilterSheet", "包含(&I)："), "labelInclude",
                                  m_pEditInclude, pGroupName),
                        m_pEditInclude);
    pNameLayout->addRow(MakeLabel(QCoreApplication::translate("CFilterSheet", "不包含(&E)："), "labelExclude",
                                  m_pEditExclude, pGroupName),
                        m_pEditExclude);

    auto* pGroupAttr = new QGroupBox(QCoreApplication::translate("CFilterSheet", "屬性"), this);
    pGroupAttr->setObjectName(QStringLiteral("groupAttributes"));
    m_pCheckHidden =
        MakeCheckBox(QCoreApplication::translate("CFilterSheet", "隱藏(&H)"), "checkHidden", pGroupAttr);
    m_pCheckSystem =
        MakeCheckBox(QCoreApplication::translate("CFilterSheet", "系統檔(&S)"), "checkSystem", pGroupAttr);
    m_pCheckReadOnly =
        MakeCheckBox(QCoreApplication::translate("CFilterSheet", "唯讀(&R)"), "checkReadOnly", pGroupAttr);
    m_pCheckArchive =
        MakeCheckBox(QCoreApplication::translate("CFilterSheet", "封存(&A)"), "checkArchive", pGroupAttr);
    m_pCheckFolders =
        MakeCheckBox(QCoreApplication::translate("CFilterSheet", "資料夾(&D)"), "checkFolders", pGroupAttr);
    m_pCheckNormal =
        MakeCheckBox(QCoreApplication::translate("CFilterSheet", "無(&N)"), "checkNormal", pGroupAttr);
    auto* pAttrLayout = new QGridLayout(pGroupAttr);
    pAttrLayout->addWidget(m_pCheckHidden, 0, 0);
    pAttrLayout->addWidget(m_pCheckSystem, 0, 1);
    pAttrLayout->addWidget(m_pCheckReadOnly, 1, 0);
    pAttrLayout->addWidget(m_pCheckArchive, 1, 1);
    pAttrLayout->addWidget(m_pCheckFolders, 2, 0);
    pAttrLayout->addWidget(m_pCheckNormal, 2, 1);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pGroupName);
    pLayout->addWidget(pGroupAttr);
    pLayout->addStretch();
}

void CFilterPage1::SetValues(const SFileFilter& filter) {
    m_pEditInclude->setText(QString::fromStdString(filter.m_strInclude));
    m_pEditExclude->setText(QString::fromStdString(filter.m_strExclude));
    m_pCheckHidden->setChecked(filter.m_bShowHidden);
    m_pCheckSystem->setChecked(filter.m_bShowSystem);
    m_pCheckReadOnly->setChecked(filter.m_bShowReadOnly);
    m_pCheckArchive->setChecked(filter.m_bShowArchive);
    m_pCheckFolders->setChecked(filter.m_bShowFolders);
    m_pCheckNormal->setChecked(filter.m_bShowNormal);
}

void CFilterPage1::GetValues(SFileFilter& filter) const {
    filter.m_strInclude = m_pEditInclude->text().toStdString();
    filter.m_strExclude = m_pEditExclude->text().toStdString();
    filter.m_bShowHidden = m_pCheckHidden->isChecked();
    filter.m_bShowSystem = m_pCheckSystem->isChecked();
    filter.m_bShowReadOnly = m_pCheckReadOnly->isChecked();
    filter.m_bShowArchive = m_pCheckArchive->isChecked();
    filter.m_bShowFolders = m_pCheckFolders->isChecked();
    filter.m_bShowNormal = m_pCheckNormal->isChecked();
}

CFilterPage2::CFilterPage2(QWidget* pParent) : QWidget(pParent) {
    setObjectName(QStringLiteral("FilterPage2"));

    auto* pGroupDate = new QGroupBox(QCoreApplication::translate("CFilterSheet", "日期"), this);
    pGroupDate->setObjectName(QStringLiteral("groupDate"));
    m_pCheckUseDate =
        MakeCheckBox(QCoreApplication::translate("CFilterSheet", "使用日期過濾"), "checkUseDate", pGroupDate);
    m_pEditDateFrom = MakeDateEdit("editDateFrom", pGroupDate);
    m_pEditDateTo = MakeDateEdit("editDateTo", pGroupDate);
    m_pLabelDateFrom = MakeLabel(QCoreApplication::translate("CFilterSheet", "自(&A)："), "labelDateFrom",
                                 m_pEditDateFrom, pGroupDate);
    m_pLabelDateTo = MakeLabel(QCoreApplication::translate("CFilterSheet", "到(&B)："), "labelDateTo",
                               m_pEditDateTo, pGroupDate);
    auto* pDateLayout = new QFormLayout(pGroupDate);
    pDateLayout->addRow(m_pCheckUseDate);
    pDateLayout->addRow(m_pLabelDateFrom, m_pEditDateFrom);
    pDateLayout->addRow(m_pLabelDateTo, m_pEditDateTo);

    auto* pGroupSize = new QGroupBox(QCoreApplication::translate("CFilterSheet", "檔案大小"), this);
    pGroupSize->setObjectName(QStringLiteral("groupFileSize"));
    m_pSpinSizeAbove = MakeSizeSpinBox("spinSizeAbove", pGroupSize);
    m_pSpinSizeBelow = MakeSizeSpinBox("spinSizeBelow", pGroupSize);
    auto* pSizeLayout = new QFormLayout(pGroupSize);
    pSizeLayout->addRow(MakeLabel(QCoreApplication::translate("CFilterSheet", "大於(&V)："), "labelSizeAbove",
                                  m_pSpinSizeAbove, pGroupSize),
                        m_pSpinSizeAbove);
    pSizeLayout->addRow(MakeLabel(QCoreApplication::translate("CFilterSheet", "小於(&L)："), "labelSizeBelow",
                                  m_pSpinSizeBelow, pGroupSize),
                        m_pSpinSizeBelow);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pGroupDate);
    pLayout->addWidget(pGroupSize);
    pLayout->addStretch();

    connect(m_pCheckUseDate, &QCheckBox::toggled, this, &CFilterPage2::OnUseDateFilterToggled);
    SetDates(GetDefaultFilterDateFrom(), GetDefaultFilterDateTo());
    OnUseDateFilterToggled(m_pCheckUseDate->isChecked());
}

bool CFilterPage2::GetUseDateFilter() const {
    return m_pCheckUseDate->isChecked();
}

void CFilterPage2::SetUseDateFilter(bool bUse) {
    m_pCheckUseDate->setChecked(bUse);
}

void CFilterPage2::SetDates(std::int64_t timeFrom, std::int64_t timeTo) {
    const QDateTime dateTimeFrom = QDateTime::fromSecsSinceEpoch(timeFrom);
    const QDateTime dateTimeTo = QDateTime::fromSecsSinceEpoch(timeTo);
    m_pEditDateFrom->setDate(dateTimeFrom.date());
    m_pEditDateTo->setDate(dateTimeTo.date());
    m_timeOfDayFrom = dateTimeFrom.time();
    m_timeOfDayTo = dateTimeTo.time();
}

std::int64_t CFilterPage2::GetDateFrom() const {
    return QDateTime(m_pEditDateFrom->date(), m_timeOfDayFrom).toSecsSinceEpoch();
}

std::int64_t CFilterPage2::GetDateTo() const {
    return QDateTime(m_pEditDateTo->date(), m_timeOfDayTo).toSecsSinceEpoch();
}

void CFilterPage2::SetSizes(std::uint64_t nSizeAbove, std::uint64_t nSizeBelow) {
    m_pSpinSizeAbove->setValue(ClampSize(nSizeAbove));
    m_pSpinSizeBelow->setValue(ClampSize(nSizeBelow));
}

std::uint64_t CFilterPage2::GetSizeAbove() const {
    return static_cast<std::uint64_t>(m_pSpinSizeAbove->value());
}

std::uint64_t CFilterPage2::GetSizeBelow() const {
    return static_cast<std::uint64_t>(m_pSpinSizeBelow->value());
}

void CFilterPage2::OnUseDateFilterToggled(bool bChecked) {
    m_pLabelDateFrom->setEnabled(bChecked);
    m_pEditDateFrom->setEnabled(bChecked);
    m_pLabelDateTo->setEnabled(bChecked);
    m_pEditDateTo->setEnabled(bChecked);
}

CFilterSheet::CFilterSheet(const SFileFilter& filter, QWidget* pParent) : QDialog(pParent) {
    setObjectName(QStringLiteral("FilterSheet"));
    setWindowTitle(QCoreApplication::translate("CFilterSheet", "過濾條件設定"));

    m_pPage1 = new CFilterPage1;
    m_pPage2 = new CFilterPage2;
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("tabsFilter"));
    m_pTabs->addTab(m_pPage1, QCoreApplication::translate("CFilterSheet", "名稱與屬性過濾"));
    m_pTabs->addTab(m_pPage2, QCoreApplication::translate("CFilterSheet", "日期與檔案大小過濾"));
    // The sheet is as wide as both titles whole: Qt would otherwise keep the tab bar within 200
    // pixels and scroll or cut the second title.
    m_pTabs->setUsesScrollButtons(false);
    m_pTabs->setElideMode(Qt::ElideNone);

    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pButtons->setObjectName(QStringLiteral("buttonBox"));
    m_pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs);
    pLayout->addWidget(m_pButtons);

    m_pPage1->SetValues(filter);
    m_pPage2->SetSizes(filter.m_nSizeAbove, filter.m_nSizeBelow);
    // While the date filter is off the stored range is not offered: the page keeps its own defaults,
    // and the stored range is kept for as long as the filter stays off.
    if (filter.m_bUseDateFilter)
        m_pPage2->SetDates(filter.m_timeFrom, filter.m_timeTo);
    m_pPage2->SetUseDateFilter(filter.m_bUseDateFilter);
}

void CFilterSheet::StoreValues(SFileFilter& filter) const {
    m_pPage1->GetValues(filter);
    filter.m_bUseDateFilter = m_pPage2->GetUseDateFilter();
    filter.m_nSizeAbove = m_pPage2->GetSizeAbove();
    filter.m_nSizeBelow = m_pPage2->GetSizeBelow();
    if (filter.m_bUseDateFilter) {
        filter.m_timeFrom = m_pPage2->GetDateFrom();
        filter.m_timeTo = m_pPage2->GetDateTo();
    }
}

bool EditFilter(QWidget* pParent, SFileFilter& filter) {
    CFilterSheet sheet(filter, pParent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    sheet.StoreValues(filter);
    return true;
}
