// The views of variables that keep a value as the text that a picture makes of it.
#pragma once

#include <morvane/ufo_numbers.h>

#include <memory>
#include <string_view>

struct PicBaseDesc;

// Compiled code embeds the holder in pictured views: the width, a pointer to the picture text and the value type.
struct MOR_CLASS PicHolder {
    // Implicit, so that a view can be made straight from a parsed picture.
    PicHolder(const PicBaseDesc& parsed);
    PicHolder(const PicHolder& other);
    PicHolder& operator=(const PicHolder&) = delete;

    // Never null; empty once the text has been released.
    const char* Text() const { return text ? text.get() : ""; }
    void SetText(std::string_view picture);
    void ReleaseText() { text.reset(); }

    unsigned width;               // The cells of the picture, and so the bytes of storage.
    std::unique_ptr<char[]> text; // NUL-terminated
    uint8_t valueType;            // String, Long, Real or Decimal.
};

// What the pictured views share: reading is DEFORMAT and writing is FORMAT. Base is the view of the value's type.
template <class Base>
class MOR_CLASS PicturedUfo : public Base {
public:
    int MOR_CDECL Type() const override;
    void MOR_CDECL ToMem(vmem& stream) const override;
    void MOR_CDECL FromMem(vmem& stream) override;
    void MOR_CDECL OldFromMem(vmem& stream) override;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL Free() override;
    void MOR_CDECL Clear(char mode) override;
    unsigned MOR_CDECL Size() const override;
    int MOR_CDECL BaseType() const override;

    const PicHolder& Picture() const { return picture_; }

protected:
    PicturedUfo(void* address, const PicHolder& picture, char copy);

private:
    PicHolder picture_;

    friend struct UfoLayout;
};

// A picture of another class than the view's raises typing error 9.
class MOR_CLASS PictureUfoL final : public PicturedUfo<LongUfo> {
public:
    PictureUfoL(void* address, const PicHolder& picture, char copy);

    using LongUfo::Assign;
    void MOR_CDECL DPop() override;
    long MOR_CDECL Long() const override;
    void MOR_CDECL Assign(long value) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;
};

// A picture of another class than the view's raises typing error 9.
class MOR_CLASS PictureUfoD final : public PicturedUfo<DecimalUfo> {
public:
    PictureUfoD(void* address, const PicHolder& picture, char copy);

    void MOR_CDECL DPop() override;
    void MOR_CDECL DPush() const override;
    VarUfo* MOR_CDECL AClone(char own) const override;
};

class MOR_CLASS PictureUfoR : public PicturedUfo<RealUfo> {
public:
    PictureUfoR(void* address, const PicHolder& picture, char copy);

    using RealUfo::Assign;
    double MOR_CDECL Real() const override;
    void MOR_CDECL Assign(double value) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
};

// A string picture keeps the text as it is.
class MOR_CLASS PictureUfoS final : public PictureUfoR {
public:
    PictureUfoS(void* address, const PicHolder& picture, char copy);

    using PictureUfoR::Assign;
    using PictureUfoR::Distincts;
    void MOR_CDECL Pop() override;
    void MOR_CDECL Push() const override;
    void MOR_CDECL Assign(const Ufo& source) override;
    VarUfo* MOR_CDECL AClone(char own) const override;
    int MOR_CDECL Distincts(const Ufo& other) const override;
    int MOR_CDECL Null() const override;
    int MOR_CDECL CompareFast(const Ufo& other) const override;
};
