// The services that other parts of the library install when they start. Each is null until then.
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"

MenuSupport* menuSupport = nullptr;
HelpService* helpService = nullptr;
unsigned (*showRunTimeBox)(const char* text, unsigned defaultButton, const char* caption, unsigned buttons,
                           unsigned style) = nullptr;
reportscreen* (*makeApplicationFrame)() = nullptr;
reportscreen* (*makeMdiWindow)() = nullptr;

// Defined here, once: each unit that stores to it may align an inline definition of its own differently.
constinit MdiActivationRequests mdiActivationRequests{
    .activateNow = [](HWND) {}, .askToActivate = [](HWND) {}, .arrangeChildren = [](UINT, WPARAM) {}};
