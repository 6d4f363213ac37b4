// The document source of a rich-text control: it moves the document between the window and its USE variable, a
// file, the value stack or a buffer.
#pragma once

#include <windows.h>

#include <richedit.h>

#include <cstdint>
#include <string>

class RtfHost;
class RichEditor;
class UseDesc;

namespace RtfFormatCode {
enum : int { Chosen = 0, Text = SF_TEXT, Rtf = SF_RTF };
}

struct RtfStreamCookie {
    DWORD_PTR target; // a file handle or a buffer address
    std::uint32_t length;
    std::uint32_t count;
};

// The load (1) and save (2) dialog: answers the format chosen, 0 when cancelled. The name has room for 256.
int RtfFileDialog(int mode, char* name, int format);

// Appends the extension of the filter (1 ".rtf", 2 ".txt") to a name whose last part has none.
void AddRtfExtension(std::string& name, int filterIndex);

class RtfStream {
public:
    RtfStream(RtfHost& host, HWND window, UseDesc* use);
    RtfStream(const RtfStream&) = delete;
    RtfStream& operator=(const RtfStream&) = delete;
    virtual ~RtfStream() = default;

    // A null text or a length of 0 loads an empty document.
    virtual std::uint32_t StreamIn(const char* text, std::uint32_t length, bool intoSelection);
    virtual std::uint32_t Load() = 0;
    virtual std::uint32_t Save() = 0;
    virtual void SaveIfModified();
    virtual bool SaveWithConsent() = 0;
    virtual std::uint32_t StreamInFromStack();
    virtual std::uint32_t PushText(int format);
    virtual std::uint32_t SaveFile(const char* name, int format);
    virtual std::uint32_t GetText(char* buffer, std::uint32_t size, int format);
    virtual void SetTextLimit(std::uint32_t limit);
    virtual void GrowTextLimit(std::uint32_t more) = 0;
    virtual void SetSaveFormat(int format) { saveFormat_ = format; }
    virtual int GetSaveFormat() const { return saveFormat_; }
    virtual bool IsRichTextMode() const;
    virtual bool IsModified() const;
    virtual const char* FileName() const { return fileName_; }

    std::uint32_t LoadFile(const char* name, bool ask);
    void Clear();
    std::uint32_t StreamInText(std::uint32_t limit, const char* text, std::uint32_t length);
    // Settles the format of a save; false when a rich-text document is to stay RTF against the format asked for.
    bool ChooseFormat(int& format);
    static void ReportError(DWORD code);
    // SF_TEXT, SF_RTF, or 0 for no data.
    static int DetectFormat(std::uint32_t length, const char* bytes);
    // Null takes the name from the USE variable; a name is stored into it.
    void SetFileNameFromUse(const char* name);
    // The USE variable's text without trailing blanks; empty without a variable.
    std::string NameInUse() const;
    void SetHostNames();
    int LoadedFormat() const { return loadedFormat_; }
    // The file that the last SaveFile wrote, which a file named by the variable does not take as its own; empty when
    // it wrote none (no window, a name refused, a cancelled dialog, a file that could not be made). A document
    // without text saved as plain text writes no byte, and has still been saved.
    const std::string& SavedName() const { return savedName_; }

protected:
    bool HasWindow() const;
    RichEditor* Editor() const;
    LRESULT StreamOut(int format, EDITSTREAMCALLBACK writer, RtfStreamCookie& cookie);

    RtfHost& host_;
    HWND window_;
    UseDesc* use_;
    std::uint32_t textLimit_ = 0;
    int loadedFormat_ = 0;
    int saveFormat_ = 0;
    char fileName_[256] = "";
    std::string savedName_;

private:
    // False, with error 97 reported, for a name longer than the file-name field holds.
    bool FitsFileName(const char* name);
    void SetFileName(const char* name);
};

// The USE variable holds the name of the document's file.
class RtfFileStream final : public RtfStream {
public:
    RtfFileStream(RtfHost& host, HWND window, UseDesc* use);

    std::uint32_t Load() override;
    std::uint32_t Save() override;
    bool SaveWithConsent() override;
    void GrowTextLimit(std::uint32_t more) override;
};

// The USE variable, a STRING, CSTRING or PSTRING, holds the document itself.
class RtfVarStream final : public RtfStream {
public:
    RtfVarStream(RtfHost& host, HWND window, UseDesc* use);

    std::uint32_t Load() override;
    std::uint32_t Save() override;
    bool SaveWithConsent() override;
    void GrowTextLimit(std::uint32_t more) override;

private:
    char* text_ = nullptr;
    std::uint32_t size_ = 0;
    int type_;
};
