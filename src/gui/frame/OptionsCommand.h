#pragma once

#include <vector>

class CBivaneSettings;
class CFileView;
class CTransferJobs;
class ISettingsStore;
class QWidget;

// The Settings command. Runs the sheet over `settings` and returns whether it was closed with OK;
// on anything else nothing changes. On OK the nine values go back into `settings`, the confirmation
// and selection settings (and a changed language) are written to `store` at once and flushed, and
// the pane flags are pushed into every pane of arrPanes in order (left first) before they are
// repainted, and the limit of jobs at once into `jobs`. The FTP values stay in `settings`; the exit step
// writes them. When the store cannot be written the user is told, and the new values still hold for this run.
bool RunOptionsSheet(QWidget* pOwner, CBivaneSettings& settings, ISettingsStore& store, CTransferJobs& jobs,
                     const std::vector<CFileView*>& arrPanes);
