#pragma once

#include <QString>

#include <cstddef>

class QWidget;

// The question both panes ask before a delete, so that a local and a remote delete read alike:
// captioned "檔案刪除確認", the question icon, Yes and No with Yes the default (Enter deletes, Escape
// keeps). One item is named (strName, a bare name); several are counted (nItems). Neither pane can
// undo a delete, so the text says "for good" for both. True for Yes.
bool AskDeleteQuestion(QWidget* pOwner, std::size_t nItems, const QString& strName);
