#pragma once
// ImportTuning: what a test changes in the import job's options of the
// import pane or the cloud browser (nothing by default): the books per
// transaction and the number of workers. The preferences and the job's
// defaults give the rest. Any thread; a plain value.

#include "services/import/AppBooksImport.h"

#include <optional>

struct ImportTuning {
    std::optional<int> batchSize;                    // books per transaction
    std::optional<int> workers;                      // 0: the ideal thread count

    void applyTo(AppBooksImportOptions& options) const
    {
        if (batchSize)
            options.batchSize = *batchSize;
        if (workers)
            options.workers = *workers;
    }
};
