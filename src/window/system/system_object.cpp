#include "window/system/system_object.h"

#include "core/international/settings.h"
#include "core/stack/stack_text.h"
#include "foundation/os/os_version.h"
#include "foundation/system/theme_state.h"
#include "window/activation/activation_sync.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/window_services.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/system/system_fonts.h"

#include <morvane/dates.h>
#include <morvane/deferred_moves.h>
#include <morvane/diagnostics.h>
#include <morvane/dynstr.h>
#include <morvane/file_driver.h>
#include <morvane/event_builtins.h>
#include <morvane/program_services.h>
#include <morvane/property_access.h>
#include <morvane/resources.h>
#include <morvane/threads.h>

namespace {

constexpr int millisecondsPerHundredth = 10;
constexpr int highByteShift = 24;
constexpr int fontPropertyCount = Prop::FontStyle - Prop::FontName + 1;

constexpr std::pair<int, bool SystemSettings::*> flagProperties[] = {
    {Prop::AutoPaper, &SystemSettings::autoPaper},     {Prop::LogErrors, &SystemSettings::logErrors},
    {Prop::PropVScroll, &SystemSettings::propVScroll}, {Prop::Hide, &SystemSettings::hide},
    {Prop::NoTips, &SystemSettings::noTips},           {Prop::OldTreeColor, &SystemSettings::oldTreeColor},
    {Prop::LazyDisplay, &SystemSettings::lazyDisplay},
};

bool* FlagOf(int prop)
{
    const auto found = std::ranges::find(flagProperties, prop, &std::pair<int, bool SystemSettings::*>::first);
    return found == std::end(flagProperties) ? nullptr : &(systemSettings.*found->second);
}

void** HookOf(int prop)
{
    if (prop >= Prop::ColorDialogHook && prop <= Prop::LockThreadHook && prop != Prop::CharSet &&
        prop != Prop::FontCharSet)
        return &systemSettings.hooks[prop - Prop::ColorDialogHook];
    if (prop >= Prop::ThreadLockedHook && prop <= Prop::LowResourcesHook)
        return &systemSettings.hooks[static_cast<int>(Hook::ThreadLocked) + prop - Prop::ThreadLockedHook];
    return nullptr;
}

// The font that a property belongs to, which is then given the number that it has in a font; null for any other.
FontHolder* FontOf(int& prop)
{
    for (const int which : {int{Prop::TipsFont}, int{Prop::StatusFont}}) {
        if (prop >= Prop::FontName + which && prop < Prop::FontName + which + fontPropertyCount) {
            prop -= which;
            return &SystemFontHolder(which);
        }
    }
    return FontHolder::IsFontProperty(prop) ? &SystemFontHolder(0) : nullptr;
}

// The file drivers keep the settings that say where their profile is.
bool IsProfileProperty(int prop)
{
    return prop >= ProfileProperty::IniFile && prop <= ProfileProperty::Enabled;
}

// The hook finds the value on the stack, and may replace it. It stays there only after a read that was handled.
bool HandledByHook(int prop, const char* written)
{
    const auto hook = systemSettings.HookAs<void(int, int, int*)>(Hook::SystemProp);
    if (!hook)
        return false;
    int handled = 0;
    PushText(written ? written : "");
    hook(prop, written != nullptr, &handled);
    if (written || !handled)
        PopText();
    return handled != 0;
}

int ActiveThreadNumber()
{
    const std::scoped_lock held{WindowListMutex()};
    const WindowState* state = WinActivationSync::Instance().ActiveState();
    if (const screen* frame = application.frame; !state && frame)
        state = frame->state;
    return state ? state->thread->Number() : 0;
}

void ActivateThread(int number)
{
    THREAD* thread = number > 0 ? THREAD::Thread(number - 1) : nullptr;
    if (screen* window = thread ? ThreadActiveWindow(thread) : nullptr)
        window->SetProperty(Prop::Active, "1");
}

void SetTarget(reportscreen* window)
{
    const WindowCondition condition = WindowStatus(window);
    if (condition != WindowCondition::BadReference && condition != WindowCondition::NotOpen)
        Mor$SETTARGET(window, 0);
}

void SetIcon(const char* name)
{
    HINSTANCE module = FileModule;
    systemIconSetting.icon.reset();
    systemIconSetting.icon.reset(WslUtil$LoadNamedIcon(name, &module, 0, 0, 0));
    systemIconSetting.name = systemIconSetting.icon ? name : "";
}

void SetPalette(int entries)
{
    if (applicationPalette)
        applicationPalette->SetLimit(entries);
    else
        applicationPalette = WindowPalette::Create(entries);
}

DWORD ProcessLayout()
{
    DWORD layout = 0;
    return SystemGetLayout(nullptr, &layout) ? layout : 0;
}

int VersionItem(int prop, int item)
{
    VersionRecord version{};
    prop == Prop::LibVersion ? RtlVersionRecord(&version) : ProgramVersionRecord(&version);
    return item == 1 ? version.Number() : item == 2 ? version.release : version.build;
}

std::optional<std::int32_t> ReadNumber(int prop)
{
    const SystemSettings& settings = systemSettings;
    switch (prop) {
    case Prop::DDEmode: return settings.ddeMode;
    case Prop::Threading: return !settings.singleThreaded;
    case Prop::PrintMode: return settings.printMode;
    case Prop::CharSet: return settings.defaultCharSet;
    case Prop::GlobalHelp: return settings.globalHelp != 0;
    case Prop::Layout: return ProcessLayout();
    case Prop::ThemeActive: return ThemesActive();
    case Prop::ColorHighByte: return settings.paletteRelativeFlag >> highByteShift;
    case Prop::TimeZeroIsLongOne: return GetTimeZeroIsLongOne();
    case Prop::Iconize: return StartupShowWindow() == SW_SHOWMINIMIZED || StartupShowWindow() == SW_SHOWMINNOACTIVE;
    case Prop::Maximize: return StartupShowWindow() == SW_SHOWMAXIMIZED;
    case Prop::Mdi: return 1;
    case Prop::Modal: return RtlModalFlag();
    case Prop::Palette: return applicationPalette ? applicationPalette->Limit() : 0;
    case Prop::Thread:
    case Prop::Active: return ActiveThreadNumber();
    case Prop::LFNSupport: return settings.longFileNames;
    case Prop::TipDelay: return settings.tipDelay / millisecondsPerHundredth;
    case Prop::TipDisplay: return settings.tipDisplay / millisecondsPerHundredth;
    case Prop::DDETimeOut: return settings.ddeTimeOut / millisecondsPerHundredth;
    case Prop::DeferMove: return CurrentThreadRecord() ? THREAD$GetDeferMove(CurrentThreadRecord()) : 0;
    case Prop::LibVersion:
    case Prop::ExeVersion: return VersionItem(prop, 0);
    case Prop::WindowsMenu: return settings.windowsMenuSetting;
    default: return std::nullopt;
    }
}

bool WriteNumber(int prop, std::int32_t number)
{
    SystemSettings& settings = systemSettings;
    const DWORD milliseconds = static_cast<DWORD>(number) * millisecondsPerHundredth;
    switch (prop) {
    case Prop::DDEmode: settings.ddeMode = number; break;
    case Prop::Threading: settings.singleThreaded = number == 0; break;
    case Prop::PrintMode: settings.printMode = number; break;
    case Prop::CharSet: ChangeDefaultCharSet(number); break;
    case Prop::Target: SetTarget(reinterpret_cast<reportscreen*>(number)); break;
    case Prop::ImageInstance: settings.imageInstance = reinterpret_cast<HINSTANCE>(number); break;
    case Prop::GlobalHelp: settings.globalHelp = number; break;
    case Prop::Layout: SystemSetLayout(nullptr, number != 0); break;
    case Prop::ColorHighByte: settings.paletteRelativeFlag = static_cast<DWORD>(number) << highByteShift; break;
    case Prop::TimeZeroIsLongOne: SetTimeZeroIsLongOne(number); break;
    case Prop::Mdi: break;
    case Prop::Palette: SetPalette(number); break;
    case Prop::Thread:
    case Prop::Active: ActivateThread(number); break;
    case Prop::LFNSupport: settings.longFileNames = true; break;
    case Prop::TipDelay: settings.tipDelay = milliseconds; break;
    case Prop::TipDisplay: settings.tipDisplay = milliseconds; break;
    case Prop::DDETimeOut: settings.ddeTimeOut = milliseconds; break;
    case Prop::WindowsMenu: settings.windowsMenuSetting = number; break;
    case Prop::DeferMove:
        if (!settings.hide && CurrentThreadRecord())
            THREAD$SetDeferMove(CurrentThreadRecord(), number);
        break;
    default: return false;
    }
    return true;
}

bool ReadTextOrAddress(int prop)
{
    const SystemSettings& settings = systemSettings;
    switch (prop) {
    case Prop::TempPagePath: return AnswerText(settings.tempPagePath);
    case Prop::TempImagePath: return AnswerText(settings.tempImagePath);
    case Prop::DataPath: return AnswerText(settings.dataPath.empty() ? ".\\" : settings.dataPath);
    case Prop::Icon: return AnswerText(systemIconSetting.name);
    case Prop::Target: return AnswerAddress(Wsl$GetTargetWindow());
    case Prop::ImageInstance: return AnswerAddress(settings.imageInstance);
    case Prop::AppInstance: return AnswerAddress(settings.appInstance);
    case Prop::MenuStyle: return menuStyleObject && AnswerAddress(menuStyleObject());
    case Prop::WindowsVersion: {
        DynStr text;
        OsVersionText(text);
        return AnswerText(text.c_str());
    }
    default: return false;
    }
}

bool WriteText(int prop, const char* text)
{
    switch (prop) {
    case Prop::TempPagePath: systemSettings.tempPagePath = text; break;
    case Prop::TempImagePath: systemSettings.tempImagePath = text; break;
    case Prop::DataPath: SetDataPath(text); break;
    case Prop::Icon: SetIcon(text); break;
    case Prop::DebugLogFile: WslDebug$SetLogFile(text); break;
    default: return false;
    }
    return true;
}

bool IsCustomColour(int prop, int index)
{
    return prop == Prop::CustomColor && static_cast<std::size_t>(index) < SystemSettings::customColourCount;
}

void SetSystemCharSet(const char* text)
{
    SystemObject::Instance().SetProperty(Prop::CharSet, text);
}

const bool installed = (setSystemCharSet = SetSystemCharSet);

} // namespace

SystemObject& SystemObject::Instance()
{
    static SystemObject instance;
    return instance;
}

bool SystemObject::GetProperty(int prop) const
{
    if (HandledByHook(prop, nullptr))
        return true;
    if (const bool* flag = FlagOf(prop))
        return AnswerLong(*flag);
    if (void** hook = HookOf(prop))
        return AnswerAddress(*hook);
    if (const FontHolder* font = FontOf(prop))
        return font->GetProperty(prop);
    if (IsProfileProperty(prop)) {
        DrvProfileGetProperty(prop);
        return true;
    }
    const std::optional number = ReadNumber(prop);
    return number ? AnswerLong(*number) : ReadTextOrAddress(prop);
}

bool SystemObject::SetProperty(int prop, const char* value)
{
    value = value ? value : "";
    if (HandledByHook(prop, value))
        return true;
    const std::int32_t number = PropertyNumber(value);
    if (bool* flag = FlagOf(prop))
        *flag = number != 0;
    else if (void** hook = HookOf(prop))
        *hook = reinterpret_cast<void*>(number);
    else if (FontHolder* font = FontOf(prop))
        return prop != Prop::FontCharSet && font->SetProperty(prop, value);
    else if (IsProfileProperty(prop))
        DrvProfileSetProperty(prop, value);
    else
        return WriteNumber(prop, number) || WriteText(prop, value);
    return true;
}

bool SystemObject::GetIndexProperty(int prop, int index) const
{
    if (IsCustomColour(prop, index))
        return AnswerLong(systemSettings.customColours[index]);
    if (prop == Prop::HelpEngine)
        return helpService && helpService->GetEngineProperty(index);
    if (prop == Prop::LibVersion || prop == Prop::ExeVersion)
        return AnswerLong(VersionItem(prop, index));
    if (prop != Prop::WindowsVersion)
        return oldproperty::GetIndexProperty(prop, index);
    DynStr text;
    OsVersionItem(text, index);
    return AnswerText(text.c_str());
}

bool SystemObject::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop == Prop::HelpEngine)
        return helpService && helpService->SetEngineProperty(index, value);
    if (!IsCustomColour(prop, index))
        return false;
    systemSettings.customColours[index] = PropertyNumber(value);
    return true;
}

void Wsl$SetDefaultCharSet(std::uint8_t charSet)
{
    SetSystemCharSet(std::to_string(charSet).c_str());
}
