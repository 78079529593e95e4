#pragma once

#include <QString>

#include <string>

// The engine holds every text in UTF-8.
inline QString Utf8(const std::string& str) {
    return QString::fromUtf8(str.data(), static_cast<qsizetype>(str.size()));
}
