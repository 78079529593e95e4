#include "dialogs/HyperLink.h"

#include "util/ShellHelpers.h"

#include <QDesktopServices>
#include <QFont>
#include <QMouseEvent>
#include <QPalette>

namespace {

bool LooksLikeEmail(const QString& str) {
    const qsizetype nAt = str.indexOf(QLatin1Char('@'));
    return nAt > 0 && nAt < str.size() - 1 && !str.contains(QLatin1Char('/')) &&
           !str.contains(QLatin1Char(':')) && !str.contains(QLatin1Char(' '));
}

} // namespace

CHyperLink::CHyperLink(QWidget* pParent) : CHyperLink(QString(), pParent) {}

CHyperLink::CHyperLink(const QString& strText, QWidget* pParent)
    : QLabel(strText, pParent), m_crText(0, 0, 255) {
    // A label would otherwise open links of its own in rich text; the whole text is the link here.
    setTextFormat(Qt::PlainText);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_crText);
    setPalette(palette);
    // Only the underline is set, so that the rest of the font still follows the dialog's.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

QUrl CHyperLink::Target() const {
    const QString strTarget = (m_strURL.isEmpty() ? text() : m_strURL).trimmed();
    if (LooksLikeEmail(strTarget))
        return QUrl(QStringLiteral("mailto:") + strTarget);
    const QUrl url(strTarget, QUrl::StrictMode);
    // "www.example.com:8080" parses with the scheme "www.example.com"; a real scheme has no dot.
    if (url.isValid() && !url.scheme().isEmpty() && !url.scheme().contains(QLatin1Char('.')))
        return url;
    return QUrl::fromUserInput(strTarget);
}

void CHyperLink::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton) {
        const QUrl url = Target();
        if (!QDesktopServices::openUrl(url))
            ShowOpenFailedMessage(window(), url.toString());
    }
    QLabel::mousePressEvent(pEvent);
}
