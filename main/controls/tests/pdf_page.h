// What a printed PDF file says of its first page: the paper in points
// (its MediaBox) and the pixel size of the first picture on it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace pdf_page {

inline QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QSizeF paper(const QString& file) {
    const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
    const auto m = box.match(QString::fromLatin1(bytes(file)));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

inline QSize picture(const QString& file) {
    const QString text = QString::fromLatin1(bytes(file));
    const QRegularExpression image(R"(/Subtype\s*/Image[^>]*?/Width\s+(\d+)[^>]*?/Height\s+(\d+))");
    const QRegularExpression other(R"(/Width\s+(\d+)[^>]*?/Height\s+(\d+)[^>]*?/Subtype\s*/Image)");
    auto m = image.match(text);
    if (!m.hasMatch())
        m = other.match(text);
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

} // namespace pdf_page
