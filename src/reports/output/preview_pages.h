// The preview's pages: each page is recorded as a metafile and stored as a placeable metafile file, whose name goes
// into the PREVIEW QUEUE. The files that CLOSE deletes are kept here too.
#pragma once

#include "foundation/support/owned.h"
#include "reports/output/page_output.h"

#include <morvane/use_binding.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PreviewPages final : public PageOutput {
public:
    explicit PreviewPages(const PageDeviceSource& device) : device{device} {}

    HDC OpenPage(const PagePlan& page) override;
    // Names the page by the program's procedure, or as a temporary file, and writes it there.
    void ClosePage(const PagePlan& page) override;
    void DropPage() override { recording.reset(); }

    // A temporary image of a page, deleted with the pages unless the program names them.
    void AddTempImage(const char* name);
    void DeleteFiles();

    // The PREVIEW QUEUE, and the program's procedure that names the pages (0 for temporary files).
    std::unique_ptr<UseDesc> queue;
    std::uint32_t pageNameProcedure = 0;

private:
    const PageDeviceSource& device;
    MetafileRecording recording;
    std::vector<std::string> filesToDelete;
};

// One page as a placeable metafile file.
void PageFileWriter(HMETAFILE page, const char* fileName, HDC referenceDC, SIZE printable, POINT physicalOffset);
