#include "core/stack/stack_text.h"
#include "data/drivers/file_names.h"

#include <morvane/errors.h>
#include <morvane/file_driver.h>
#include <morvane/file_operations.h>
#include <morvane/os_files.h>

namespace {

void CopyOrRename(bool rename)
{
    const std::string source = PopClipped();
    const std::string target = PopClipped();
    if (source.empty() || target.empty())
        return SetError(Error::InvalidFilename);
    SetError(ReducedFileError(drv_CopyOrRenameFile(source.c_str(), target.c_str(), rename)));
}

} // namespace

void Mor$RemoveFile()
{
    Mor$RemoveFileA(DeleteOption::Plain);
}

void Mor$RemoveFileA(int options)
{
    const std::string name = PopClipped();
    SetError(name.empty() ? Error::InvalidFilename : ReducedFileError(OsDeleteFiles(name.c_str(), options)));
}

void Mor$RenameFile()
{
    CopyOrRename(true);
}

void Mor$CopyFile()
{
    CopyOrRename(false);
}

int Mor$FileExists()
{
    return __OsFileExists(PopClipped().c_str());
}
