/*
 * Asks Windows for an error's text in a fixed buffer; a failed lookup has length zero and so gives
 * an empty string.
 */
#include "foundation/os/system_message.h"

std::string SystemMessage(DWORD error)
{
    char text[512]{};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}
