// The one place that knows every kind of job: the job of a record's kind.
#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/TransferThread.h"
#include "transfer/UploadThread.h"

std::unique_ptr<CTransferThread> MakeTransferThread(STransferJob record) {
    switch (record.eKind) {
    case EJobKind::Download:
        return std::make_unique<CDownloadThread>(std::move(record));
    case EJobKind::Upload:
        return std::make_unique<CUploadThread>(std::move(record));
    case EJobKind::Relay:
        break;
    }
    return std::make_unique<CDownloadUploadThread>(std::move(record));
}
