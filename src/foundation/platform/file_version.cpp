/*
 * Reads the version numbers stored in a file's resources through functions of VERSION.DLL that it
 * looks up at run time. The reader turns a failure at any step into an empty optional, which the
 * public function turns into zeros and false.
 */
#include "foundation/platform/file_version.h"

#include "foundation/os/system_function.h"
#include "foundation/support/owned.h"

#include <optional>
#include <memory>

namespace {

std::optional<VS_FIXEDFILEINFO> ReadFixedInfo(const char* file)
{
    const Owned<HMODULE> library{LoadLibraryA("VERSION.DLL")};
    decltype(&GetFileVersionInfoSizeA) getSize;
    decltype(&GetFileVersionInfoA) getInfo;
    decltype(&VerQueryValueA) query;
    if (!FindFunction(getSize, library.get(), "GetFileVersionInfoSizeA") ||
        !FindFunction(getInfo, library.get(), "GetFileVersionInfoA") ||
        !FindFunction(query, library.get(), "VerQueryValueA"))
        return std::nullopt;

    DWORD unused = 0;
    const DWORD length = getSize(file, &unused);
    const auto block = std::make_unique<char[]>(length);
    void* root = nullptr;
    UINT size = 0;
    // The length is tested first, so a file without version information ends here before its empty
    // block is used. A root value shorter than the fixed structure is refused too.
    if (length == 0 || !getInfo(file, 0, length, block.get()) || !query(block.get(), "\\", &root, &size) ||
        size < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    // The pointer leads into the block, which is freed on return, so the structure is copied out.
    return *static_cast<const VS_FIXEDFILEINFO*>(root);
}

} // namespace

bool GetFileVersion(const char* file, std::uint32_t* fileVersionHigh, std::uint32_t* fileVersionLow,
                    std::uint32_t* productVersionHigh, std::uint32_t* productVersionLow)
{
    const std::optional read = ReadFixedInfo(file);
    const VS_FIXEDFILEINFO info = read.value_or(VS_FIXEDFILEINFO{});
    const auto store = [](std::uint32_t* out, DWORD value) {
        if (out)
            *out = value;
    };
    store(fileVersionHigh, info.dwFileVersionMS);
    store(fileVersionLow, info.dwFileVersionLS);
    store(productVersionHigh, info.dwProductVersionMS);
    store(productVersionLow, info.dwProductVersionLS);
    return read.has_value();
}
