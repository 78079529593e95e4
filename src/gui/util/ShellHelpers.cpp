#include "util/ShellHelpers.h"

#include "model/SystemError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QUrl>

#include <cerrno>

void ShowLastErrorMessage(int nError) {
    if (nError == 0)
        return;
    QMessageBox::information(nullptr, QCoreApplication::translate("ShellHelpers", "Error"),
                             QString::fromLocal8Bit(ErrorText(nError)));
}

void ShowLastErrorMessage() {
    ShowLastErrorMessage(errno);
}

namespace {

QString TypeNameOf(const QString& strPath, bool bFolder) {
    // By name, as the desktop's type column is: reading every file's first bytes to tell its type
    // would make a long list slow, and remote names have no local content at all.
    const QMimeDatabase db;
    const QMimeType type = bFolder ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                   : db.mimeTypeForFile(strPath, QMimeDatabase::MatchExtension);
    // The default type (application/octet-stream) is the database saying it does not know.
    if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
        return type.comment();
    // In the interface's language, as the database's own type names are in a Chinese desktop:
    // "BIN 檔案", "BIN File" in English.
    const QString strFile = QCoreApplication::translate("ShellHelpers", "檔案");
    const qsizetype iDot = strPath.lastIndexOf(QLatin1Char('.'));
    if (iDot >= 0 && iDot > strPath.lastIndexOf(QLatin1Char('/')))
        return strPath.mid(iDot + 1).toUpper() + QLatin1Char(' ') + strFile;
    return strFile;
}

} // namespace

QString GetFileTypeName(const QString& strPath) {
    return TypeNameOf(strPath, QFileInfo(strPath).isDir());
}

QString GetFileTypeNameOfFile(const QString& strName) {
    return TypeNameOf(strName, false);
}

QString BrowseForFolder(QWidget* pOwner, const QString& strTitle, const QString& strInitial,
                        QFileDialog::Options options) {
    return QFileDialog::getExistingDirectory(pOwner, strTitle, strInitial,
                                             options | QFileDialog::ShowDirsOnly);
}

QString BrowseForFolderTitle() {
    return QCoreApplication::translate("ShellHelpers", "選擇資料夾：");
}

bool OpenWithDesktop(const QString& strPath) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(strPath).absoluteFilePath()));
}

bool EditWithDesktop(const QString& strPath) {
    QStringList arrArgs = QProcess::splitCommand(qEnvironmentVariable("VISUAL"));
    if (!arrArgs.isEmpty()) {
        const QString strProgram = arrArgs.takeFirst();
        // Absolute, so that a name beginning with "-" cannot be taken for one of the editor's options.
        arrArgs.append(QFileInfo(strPath).absoluteFilePath());
        if (QProcess::startDetached(strProgram, arrArgs))
            return true;
    }
    return OpenWithDesktop(strPath);
}

QStringList LocalPathsOf(const QMimeData* pData) {
    QStringList arrPaths;
    if (pData == nullptr || !pData->hasUrls())
        return arrPaths;
    const QList<QUrl> arrUrls = pData->urls();
    for (const QUrl& url : arrUrls) {
        if (url.isLocalFile())
            arrPaths.push_back(url.toLocalFile());
    }
    return arrPaths;
}

QString ExpandHomeFolder(const QString& strPath) {
    if (strPath == QLatin1String("~") || strPath.startsWith(QLatin1String("~/")))
        return QDir::homePath() + strPath.mid(1);
    return strPath;
}

void ShowOpenFailedMessage(QWidget* pOwner, const QString& strPath) {
    QMessageBox::warning(pOwner, QGuiApplication::applicationDisplayName(),
                         QCoreApplication::translate("ShellHelpers", "無法開啟 '%1'。").arg(strPath));
}
