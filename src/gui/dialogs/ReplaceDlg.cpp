#include "dialogs/ReplaceDlg.h"

#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kFileIconSize = 32;

QLabel* MakeText(const char* pszName, QWidget* pParent) {
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
}

QLabel* MakeIcon(const char* pszName, QWidget* pParent) {
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    pLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    pLabel->setFixedWidth(kFileIconSize + 8);
    return pLabel;
}

// By the name alone: the existing file is not opened, and the incoming one exists only on the server.
QIcon FileIcon(const QString& strName) {
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(strName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

// The descriptions come with Windows line ends; a lone CR would show as a box.
QString Lines(const QString& strDescription) {
    QString str = strDescription;
    str.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    str.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return str;
}

} // namespace

CReplaceDlg::CReplaceDlg(QWidget* pParent)
    : QDialog(pParent), m_pMessage(MakeText("message", this)),
      m_pExistingIcon(MakeIcon("existingIcon", this)), m_pExistingFile(MakeText("existingFile", this)),
      m_pNewIcon(MakeIcon("newIcon", this)), m_pNewFile(MakeText("newFile", this)),
      m_pButtons(new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::YesToAll |
                                          QDialogButtonBox::No | QDialogButtonBox::Cancel,
                                      this)),
      m_pYes(m_pButtons->button(QDialogButtonBox::Yes)),
      m_pYesAll(m_pButtons->button(QDialogButtonBox::YesToAll)),
      m_pNo(m_pButtons->button(QDialogButtonBox::No)),
      m_pCancel(m_pButtons->button(QDialogButtonBox::Cancel)) {
    setWindowTitle(tr("檔案取代確認"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* pQuestion = new QLabel(this);
    pQuestion->setObjectName(QStringLiteral("questionIcon"));
    pQuestion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(kFileIconSize));
    pQuestion->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_pMessage->setWordWrap(true);

    m_pYes->setObjectName(QStringLiteral("yes"));
    m_pYesAll->setObjectName(QStringLiteral("yesAll"));
    m_pNo->setObjectName(QStringLiteral("no"));
    m_pCancel->setObjectName(QStringLiteral("cancel"));
    m_pYes->setDefault(true);
    connect(m_pYes, &QPushButton::clicked, this, [this] { done(REPLACE_YES); });
    connect(m_pYesAll, &QPushButton::clicked, this, [this] { done(REPLACE_YES_ALL); });
    connect(m_pNo, &QPushButton::clicked, this, [this] { done(REPLACE_NO); });
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CReplaceDlg::reject);

    auto* pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(10);
    pGrid->addWidget(pQuestion, 0, 0, 2, 1);
    pGrid->addWidget(m_pMessage, 0, 1, 1, 2);
    pGrid->addWidget(new QLabel(tr("您要將檔案"), this), 1, 1, 1, 2);
    pGrid->addWidget(m_pExistingIcon, 2, 1);
    pGrid->addWidget(m_pExistingFile, 2, 2);
    pGrid->addWidget(new QLabel(tr("換成這一個嗎？"), this), 3, 1, 1, 2);
    pGrid->addWidget(m_pNewIcon, 4, 1);
    pGrid->addWidget(m_pNewFile, 4, 2);
    pGrid->setColumnStretch(2, 1);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pGrid);
    pLayout->addSpacing(8);
    pLayout->addWidget(m_pButtons);
    setMinimumWidth(420);
}

CReplaceDlg::~CReplaceDlg() = default;

int CReplaceDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CReplaceDlg::reject() {
    done(REPLACE_CANCEL);
}

void CReplaceDlg::OnInitDialog() {
    m_pMessage->setText(tr("資料夾已存在同名檔案 '%1'").arg(m_strFileName));
    m_pExistingFile->setText(Lines(m_strExistingFile));
    m_pNewFile->setText(Lines(m_strNewFile));
    const QPixmap pixmap = FileIcon(m_strFileName).pixmap(kFileIconSize);
    m_pExistingIcon->setPixmap(pixmap);
    m_pNewIcon->setPixmap(pixmap);

    const bool bLastFile = m_nFilesLeft == 1;
    m_pYesAll->setVisible(!bLastFile);
    m_pCancel->setVisible(!bLastFile);
}
