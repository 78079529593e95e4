#pragma once

class QTreeView;

// Fits every column of a list to the wider of its contents and its header text, and never below 10
// pixels, so that no column vanishes under the user's hand.
void AutoSizeColumns(QTreeView* pView);
