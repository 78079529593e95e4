#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

class QMouseEvent;

// A text that opens its target with the desktop when clicked, drawn blue and underlined with a
// pointing-hand cursor. The target is m_strURL, or the visible text while m_strURL is empty.
class CHyperLink : public QLabel {
    Q_OBJECT
public:
    explicit CHyperLink(QWidget* pParent = nullptr);
    explicit CHyperLink(const QString& strText, QWidget* pParent = nullptr);

    void SetURL(const QString& strURL) { m_strURL = strURL; }
    QString GetURL() const { return m_strURL; }

    // What a click opens. A text with a scheme is taken as it is; an e-mail address becomes a
    // "mailto:" URL; anything else is read as a browser's address bar reads it ("www.example.com").
    QUrl Target() const;

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    QColor m_crText;
    QString m_strURL;
};
