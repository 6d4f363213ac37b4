// What the tests of the rich-text control share: a window for it, its interface, and a callback that notes what
// it is told.
#pragma once

#include "support/file_content.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/properties.h>
#include <morvane/rich_text.h>
#include <morvane/value_stack.h>

#include <richedit.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rich_text_tests {

inline decl::Node Dialog(const auto&... parts)
{
    using namespace decl;
    return Window("T", Pixels, At(20, 20, 420, 320), parts...);
}

inline RtfHost& HostOf(int equate)
{
    return *reinterpret_cast<RtfHost*>(static_cast<std::intptr_t>(GetNumber(equate, Prop::Interface)));
}

// The whole text as the window holds it.
inline std::string DocumentText(RtfHost& host)
{
    char text[8000]{};
    host.GetTextRangeC(sizeof text, text, 0, -1);
    return text;
}

// The format of the characters from start to end.
inline std::uint32_t EffectsAt(RtfHost& host, std::int32_t start, std::int32_t end)
{
    host.Editor()->Selection()->Set(start, end);
    return host.Editor()->CharFormat(false)->GetEffects();
}

// Writes the bytes as the whole file; false when it cannot be made.
inline bool WriteFileBytes(const std::string& path, std::string_view bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && whole;
}

inline std::string WithoutLineEnds(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Notes each call; Query answers what `answers` holds for its code, else 1.
class NotingCallback final : public RtfCallback {
public:
    void MOR_CDECL Changed(std::uint32_t code) override { changes.push_back(code); }
    std::int32_t MOR_CDECL Query(int code) override
    {
        queries.push_back(code);
        return code >= 0 && code < 8 ? answers[code] : 1;
    }
    void MOR_CDECL GetText() override { Mor$PushCString(menuText.c_str()); }
    void MOR_CDECL Command(int number) override { commands.push_back(number); }
    void MOR_CDECL Filter() override
    {
        char given[100]{};
        Mor$PopCString(given, sizeof given);
        filtered.push_back(given);
        Mor$PushCString(given == std::string("Copy") ? "Duplicate" : "   ");
    }
    void MOR_CDECL LinkClicked() override
    {
        char given[200]{};
        Mor$PopCString(given, sizeof given);
        links.push_back(given);
    }

    std::int32_t answers[8]{1, 1, 1, 1, 1, 1, 1, 1};
    std::string menuText;
    std::vector<std::uint32_t> changes;
    std::vector<int> queries;
    std::vector<int> commands;
    std::vector<std::string> filtered;
    std::vector<std::string> links;
};

inline std::string TempPath(const char* name)
{
    char folder[MAX_PATH]{};
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + name;
}

// Stands in for the window's answer to some messages, as a subclass of the rich-edit window, for as long as it lives.
class AnsweredMessages {
public:
    using Answer = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;

    AnsweredMessages(HWND window, Answer answer) : window_(window), answer_(std::move(answer))
    {
        current_ = this;
        previous_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnsweredMessages::Procedure)));
    }
    AnsweredMessages(const AnsweredMessages&) = delete;
    ~AnsweredMessages()
    {
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        current_ = nullptr;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (const std::optional<LRESULT> answer = current_->answer_(message, wParam, lParam))
            return *answer;
        return CallWindowProcA(current_->previous_, window, message, wParam, lParam);
    }

    static inline AnsweredMessages* current_ = nullptr;
    HWND window_;
    Answer answer_;
    WNDPROC previous_ = nullptr;
};

} // namespace rich_text_tests
