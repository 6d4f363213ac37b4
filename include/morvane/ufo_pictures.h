// The views of variables that keep a value as the text that a picture makes of it.
#pragma once

#include <morvane/ufo_numbers.h>

#include <string>

struct PicBaseDesc;

struct MOR_CLASS PicHolder {
    // Implicit, so that a view can be made straight from a parsed picture.
    PicHolder(const PicBaseDesc& parsed);

    unsigned width; // The cells of the picture, and so the bytes of storage.
    std::string text;
    uint8_t valueType; // String, Long, Real or Decimal.
};

// What the pictured views share: reading is DEFORMAT and writing is FORMAT. Base is the view of the value's type.
template <class Base>
class MOR_CLASS PicturedUfo : public Base {
public:
    int Type() const override;
    void ToMem(vmem& stream) const override;
    void FromMem(vmem& stream) override;
    void OldFromMem(vmem& stream) override;
    void Pop() override;
    void Push() const override;
    void Free() override;
    void Clear(char mode) override;
    unsigned Size() const override;
    int BaseType() const override;

    const PicHolder& Picture() const { return picture_; }

protected:
    PicturedUfo(void* address, const PicHolder& picture, char copy);

private:
    PicHolder picture_;
};

// A picture of another class than the view's raises typing error 9.
class MOR_CLASS PictureUfoL final : public PicturedUfo<LongUfo> {
public:
    PictureUfoL(void* address, const PicHolder& picture, char copy);

    using LongUfo::Assign;
    void DPop() override;
    long Long() const override;
    void Assign(long value) override;
    VarUfo* AClone(char own) const override;
    int CompareFast(const Ufo& other) const override;
};

// A picture of another class than the view's raises typing error 9.
class MOR_CLASS PictureUfoD final : public PicturedUfo<DecimalUfo> {
public:
    PictureUfoD(void* address, const PicHolder& picture, char copy);

    void DPop() override;
    void DPush() const override;
    VarUfo* AClone(char own) const override;
};

class MOR_CLASS PictureUfoR : public PicturedUfo<RealUfo> {
public:
    PictureUfoR(void* address, const PicHolder& picture, char copy);

    using RealUfo::Assign;
    double Real() const override;
    void Assign(double value) override;
    VarUfo* AClone(char own) const override;
};

// A string picture keeps the text as it is.
class MOR_CLASS PictureUfoS final : public PictureUfoR {
public:
    PictureUfoS(void* address, const PicHolder& picture, char copy);

    using PictureUfoR::Assign;
    using PictureUfoR::Distincts;
    void Pop() override;
    void Push() const override;
    void Assign(const Ufo& source) override;
    VarUfo* AClone(char own) const override;
    int Distincts(const Ufo& other) const override;
    int Null() const override;
    int CompareFast(const Ufo& other) const override;
};
