// Finds the compiled description of a window or report among the resources of the program's modules.
#include <morvane/resources.h>

#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/system/system_settings.h"
#include "images/resources/resource_bytes.h"

#include <morvane/description.h>
#include <morvane/modules.h>

#include <string>
#include <vector>

char* _dumpbase = nullptr;

namespace {

constexpr std::size_t longestResourceName = 99;

// Two bytes precede the image, so that offset 0 can mean "none".
constexpr std::size_t imageStart = 2;

// Within a top-level record.
constexpr std::size_t nextRecordField = 1;
constexpr std::size_t keyField = 33;

std::vector<char> currentImage;

// The turn to hold the current image: an event that is set while no thread holds it. A thread takes it once; one that
// asked again would wait for itself.
HANDLE ImageTurn()
{
    static const HANDLE turn = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    return turn;
}

std::vector<HINSTANCE> ModulesToSearch()
{
    std::vector<HINSTANCE> modules;
    const HINSTANCE program = Wsl$GetAppInstance();
    if (program)
        modules.push_back(program);
    for (HINSTANCE module = NextModuleInstance(nullptr); module; module = NextModuleInstance(module)) {
        if (module != program)
            modules.push_back(module);
    }
    return modules;
}

// The offset of the top-level record with the key, or 0.
std::size_t FindRecord(Bytes image, std::string_view key)
{
    const auto offsetAt = [&](std::size_t position) { return ReadAt<std::uint32_t>(image, position).value_or(0); };
    std::size_t record = offsetAt(imageStart);
    // The count ends a chain that runs in a circle.
    for (std::size_t left = image.size(); record != 0 && record < image.size() && left > 0; --left) {
        ByteReader recordKey{image};
        recordKey.Seek(offsetAt(record + keyField));
        if (recordKey.Text() == key && !recordKey.Failed())
            return record;
        record = offsetAt(record + nextRecordField);
    }
    return 0;
}

const void* LoadFrom(HINSTANCE module, const std::string& resourceName, const char* structureName, const char* key)
{
    ByteReader resource{ResourceBytes(module, FindResourceA(module, resourceName.c_str(), "DABDUMP"))};
    if (resource.Remaining() == 0 || resource.Text() != structureName)
        return nullptr;

    std::vector<char> image(imageStart);
    image.insert(image.end(), resource.Rest().begin(), resource.Rest().end());
    const std::size_t record = FindRecord(BytesAt(image.data(), image.size()), key);
    if (record == 0)
        return nullptr;

    LockDescriptionImage();
    currentImage = std::move(image);
    _dumpbase = currentImage.data();
    systemSettings.imageInstance = module;
    return _dumpbase + record;
}

} // namespace

const void* LoadDescriptionImage(const char* structureName, const char* structureKey)
{
    if (!structureName || !structureKey)
        return nullptr;
    const char* dollar = std::strchr(structureName, '$');
    const std::string resourceName = std::string{dollar ? dollar + 1 : structureName} + "_RSC";
    if (resourceName.size() > longestResourceName)
        return nullptr;
    for (const HINSTANCE module : ModulesToSearch()) {
        if (const void* record = LoadFrom(module, resourceName, structureName, structureKey))
            return record;
    }
    return nullptr;
}

// The holder is opening a window, which may send to a window of the waiting thread: the frame of an MDI window, or a
// window that the frame in turn sends to. So the waiting thread answers sent messages; asleep, it would wait for ever.
// The open may also wait for another thread letting the program's thread lock go (a change of its menus, a maximize,
// its report that it took the activation), and takes it back before it lets the image go; so the waiting thread lets
// the thread lock go too, and takes it back once it holds the image.
void LockDescriptionImage()
{
    NoteLockTaking(&currentImage, LockRank::DescriptionImage, "the description image");
    WaitAnsweringSentMessages(ImageTurn(), {.waitingFor = "the description image", .letThreadLockGo = true});
    NoteLockTaken(&currentImage, LockRank::DescriptionImage, "the description image");
}

void ReleaseDescriptionImage()
{
    _dumpbase = nullptr;
    currentImage = std::vector<char>{};
    NoteLockReleased(&currentImage);
    SetEvent(ImageTurn());
}
