#include "dialogs/PropertiesForm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 32;
// Wide enough for an ordinary path without making a window of a screen's width for a long one.
constexpr int kValueChars = 48;
constexpr int kMaxValueChars = 90;

// Read-only values look like text, as in a desktop's properties dialog, yet can be selected and copied.
QLineEdit* MakeValue(const char* pszName, QWidget* pParent) {
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QLatin1String(pszName));
    pEdit->setReadOnly(true);
    pEdit->setFrame(false);
    pEdit->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = pEdit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    pEdit->setPalette(palette);
    pEdit->setMinimumWidth(pEdit->fontMetrics().averageCharWidth() * kValueChars);
    return pEdit;
}

QFrame* MakeLine(QWidget* pParent) {
    auto* pLine = new QFrame(pParent);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    return pLine;
}

} // namespace

CPropertiesForm::CPropertiesForm(QWidget* pParent)
    : QWidget(pParent), m_pIcon(new QLabel(this)), m_pName(MakeValue("name", this)),
      m_pGrid(new QGridLayout) {
    m_pIcon->setObjectName(QStringLiteral("icon"));
    m_pIcon->setFixedSize(kIconSize + 8, kIconSize + 8);
    m_pIcon->setAlignment(Qt::AlignCenter);

    auto* pHeader = new QHBoxLayout;
    pHeader->addWidget(m_pIcon);
    pHeader->addWidget(m_pName, 1);

    m_pGrid->setColumnStretch(1, 1);
    m_pGrid->addWidget(MakeLine(this), m_nRows++, 0, 1, 2);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pHeader);
    pLayout->addLayout(m_pGrid);
    pLayout->addStretch(1);
}

void CPropertiesForm::SetHeader(const QIcon& icon, const QString& strName) {
    m_pIcon->setPixmap(icon.pixmap(kIconSize));
    SetValue(m_pName, strName);
}

QLineEdit* CPropertiesForm::AddRow(const QString& strLabel, const char* pszName, const QString& strValue) {
    QLineEdit* pValue = MakeValue(pszName, this);
    SetValue(pValue, strValue);
    auto* pLabel = new QLabel(strLabel, this);
    pLabel->setBuddy(pValue);
    m_pGrid->addWidget(pLabel, m_nRows, 0);
    m_pGrid->addWidget(pValue, m_nRows, 1);
    ++m_nRows;
    return pValue;
}

void CPropertiesForm::AddSeparator() {
    m_pGrid->addWidget(MakeLine(this), m_nRows++, 0, 1, 2);
}

void CPropertiesForm::SetValue(QLineEdit* pValue, const QString& strValue) {
    // Room for the whole text up to a limit; the window only grows, so that a count going on does not
    // make it jump.
    const QFontMetrics metrics = pValue->fontMetrics();
    const int nWanted = qMin(metrics.horizontalAdvance(strValue) + 2 * metrics.averageCharWidth(),
                             metrics.averageCharWidth() * kMaxValueChars);
    pValue->setMinimumWidth(qMax(pValue->minimumWidth(), nWanted));
    pValue->setText(strValue);
    pValue->setCursorPosition(0);
    pValue->setToolTip(strValue);
}

QDialogButtonBox* CPropertiesForm::MakeButtons(QDialog* pDialog) {
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, pDialog);
    pButtons->button(QDialogButtonBox::Close)->setDefault(true);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    return pButtons;
}

QString CPropertiesForm::Title(const QString& strName) {
    return tr("%1 內容").arg(strName);
}
