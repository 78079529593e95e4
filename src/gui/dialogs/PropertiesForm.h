#pragma once

#include <QString>
#include <QWidget>

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QIcon;
class QLabel;
class QLineEdit;

// The body both properties dialogs share, the local pane's and the FTP pane's, so that they look
// alike: the item's icon and name at the top, then sections of rows "label: value" between lines.
// Values are read-only text that can be selected and copied; a long one is read from its start and
// shown whole in its tip.
class CPropertiesForm : public QWidget {
    Q_OBJECT
public:
    explicit CPropertiesForm(QWidget* pParent = nullptr);

    void SetHeader(const QIcon& icon, const QString& strName);
    // A row of the current section; pszName names the value for tests.
    QLineEdit* AddRow(const QString& strLabel, const char* pszName, const QString& strValue);
    // Ends the current section with a line.
    void AddSeparator();
    // A value's new text, read from its start.
    static void SetValue(QLineEdit* pValue, const QString& strValue);

    // The buttons both dialogs end with: Close, the default.
    static QDialogButtonBox* MakeButtons(QDialog* pDialog);
    // The title both dialogs have: "<name> 內容".
    static QString Title(const QString& strName);

private:
    QLabel* m_pIcon;
    QLineEdit* m_pName;
    QGridLayout* m_pGrid;
    int m_nRows = 0;
};
