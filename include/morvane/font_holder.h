// The font of an object that draws text, and the device context in which that text is measured.
#pragma once

#include <morvane/api.h>
#include <morvane/description.h>

#include <windows.h>

class FontInstance;
class Ufo;

// How the font layer and painting code reach an object's font and a device context for it.
class FontInterface {
public:
    virtual FontInstance* MOR_CDECL CreateFont() = 0;
    // `which` is 0 for the object's own font, else Prop::TipsFont or Prop::StatusFont.
    virtual FontInstance* MOR_CDECL GetFont(int which) = 0;
    virtual HDC MOR_CDECL GetDC() = 0;
    virtual void MOR_CDECL ReleaseDC(HDC dc) = 0;
    virtual void MOR_CDECL FontChanged() = 0;

protected:
    ~FontInterface() = default;
};

// What a FONT attribute or statement asks for. The defaults mean "not given".
struct FontRequest {
    const char* face = nullptr;
    int size = 0;
    std::int32_t colour = -1;
    int style = 0;
    std::uint8_t charSet = DEFAULT_CHARSET;
    int angle = 0; // always applied
};

// Owners derive from it to supply their own device context and to react to a change.
class MOR_CLASS FontHolder : public FontInterface {
public:
    // A delegate supplies the device contexts and the new font instances.
    explicit FontHolder(FontInterface* delegateTo = nullptr) : delegate(delegateTo) {}
    FontHolder(const FontHolder&) = delete;
    FontHolder& operator=(const FontHolder&) = delete;
    virtual ~FontHolder();

    FontInstance* MOR_CDECL CreateFont() override;
    FontInstance* MOR_CDECL GetFont(int which) override;
    HDC MOR_CDECL GetDC() override;
    void MOR_CDECL ReleaseDC(HDC dc) override;
    void MOR_CDECL FontChanged() override;

    // These three replace the font without calling FontChanged. Parent and block may be null.
    void Init(FontInstance* parent, const FontBlock* block, bool forReport);
    void Create(const FontRequest& request);
    void Adopt(FontInstance* instance);
    void Release();

    // These make an instance, which the caller owns.
    FontInstance* MakeFromBlock(FontInterface* parent, const FontBlock* block);
    FontInstance* MakeDerived(const FontBlock* block);
    FontInstance* CopyFrom(FontInstance* source);
    FontInstance* SetFromLogFont(const LOGFONTA& logFont, std::int32_t colour);

    // SETFONT: changes the font in place; true when that changed anything.
    bool SetFont(FontInstance* parent, const FontRequest& request);
    // GETFONT: assigns to the variables that are not null.
    void GetFont(Ufo* face, Ufo* size, Ufo* colour, Ufo* charSet, Ufo* style);
    // FontName, FontSize, FontColor, FontStyle, FontCharSet and CPI.
    static bool IsFontProperty(int prop);
    bool SetProperty(int prop, const char* value);
    bool GetProperty(int prop) const;

    FontInterface* delegate;
    FontInstance* font = nullptr; // owned

private:
    FontInstance* MakeConfigured(FontInstance* parent, const FontRequest& request);
};
