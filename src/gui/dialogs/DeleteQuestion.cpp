#include "dialogs/DeleteQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>

bool AskDeleteQuestion(QWidget* pOwner, std::size_t nItems, const QString& strName) {
    const QString strQuestion =
        nItems == 1
            ? QCoreApplication::translate("CDeleteQuestion", "您確定要永久刪除「%1」嗎？").arg(strName)
            : QCoreApplication::translate("CDeleteQuestion", "您確定要永久刪除這 %1 個項目嗎？")
                  .arg(static_cast<qulonglong>(nItems));
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("CDeleteQuestion", "檔案刪除確認"),
                    strQuestion, QMessageBox::Yes | QMessageBox::No, pOwner);
    box.setObjectName(QStringLiteral("deleteQuestion"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
