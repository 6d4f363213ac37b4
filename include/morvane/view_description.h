// The byte string that describes a VIEW: one record for each file, the primary file first and every JOIN in preorder.
//
//     header      0xFF and a terminated condition, or a count n and n 16-bit numbers of the parent's link fields
//     flags       1 byte
//     fields      a 16-bit count, or 0xFFFF for all; then each field's number, or 0xFFFF and a MEMO's number
//     joins       1 byte; that many records follow
#pragma once

#include <morvane/api.h>

#include <cstdint>
#include <memory>
#include <string_view>

// A cursor that reads a description level by level, builds one, or writes one as text. Everything counts from 1.
class MOR_CLASS view_descriptor {
public:
    static constexpr unsigned short kAllFields = 0xFFFF;
    static constexpr unsigned short kMemoEntry = 0xFFFF;
    static constexpr unsigned char kInnerJoin = 0x01;
    static constexpr int kMaxLevels = 20;

    enum Misuse : int { WrongBuildState = 1, UnexpectedLink = 2, TooManyLevels = 5, NoSuchEntry = 6 };

    // Announces bytes that are about to be written.
    virtual void MOR_CDECL reserve(unsigned count) = 0;
    // Reports a Misuse; the operation then returns normally.
    virtual void MOR_CDECL error(int code) = 0;
    virtual void MOR_CDECL put_char(char character) = 0;

    void setup(char* description);

    // The number of link fields, or -1 for a join by condition.
    signed char components();
    unsigned short component(char n);
    // Null for a join by key.
    char* condition();
    unsigned char get_flags();
    // The number of entries, or kAllFields.
    unsigned short fields();
    // A field's number, or kMemoEntry.
    unsigned short field(unsigned short n);
    // A MEMO's number, or 0xFFFF for a field.
    unsigned short memo(unsigned short n);
    signed char joins();
    // Descends into a JOIN of the current level.
    void set_join(char n);
    // Returns to the parent level. At the top it ends a build.
    void unset_join();

    // Begins the primary level, and later a JOIN without link fields. Built levels are outer and project everything.
    void file();
    void join(char linkCount);
    void join_component(unsigned short field);
    void join_condition(const char* text);
    void project_all();

    void write_text();
    void write_level();

protected:
    ~view_descriptor() = default;

    // For a reserve that has no room left: nothing more is written.
    void StopWriting() { stopped_ = true; }

private:
    enum BuildState : int { Reading, HeaderWritten, FlagsWritten, FieldCountWritten, RecordComplete };

    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    void SkipHeader();
    void SkipFields();
    bool SeekEntry(unsigned short n);

    bool Append(const void* bytes, unsigned count);
    void BuildUpTo(BuildState target);

    void WriteProjection();
    void WriteJoin();
    void Write(std::string_view text);
    void WriteNumbered(std::string_view name, unsigned number);
    void NewLine();

    char* cursor_ = nullptr;
    char* base_ = nullptr;
    std::uint8_t pendingLinks_ = 0;
    std::uint8_t indent_ = 0;
    bool atLineStart_ = false;
    std::int8_t level_ = 0;
    // Each level's record while reading; while building, the count that the next addition updates.
    char* marks_[kMaxLevels] = {};
    BuildState state_ = Reading;
    bool stopped_ = false;
};

// Misuse and a description of more than kCapacity bytes set error 75. The text form is appended to the text on top of
// the value stack.
class MOR_CLASS ViewDesc : public view_descriptor {
public:
    static constexpr unsigned kCapacity = 64000;

    // Reads the caller's description or, given null, builds a new one.
    explicit ViewDesc(char* block);
    ViewDesc(const ViewDesc&) = delete;
    ~ViewDesc();

    void MOR_CDECL reserve(unsigned count) override;
    void MOR_CDECL error(int code) override;
    void MOR_CDECL put_char(char character) override;

    // A copy of what has been built, from operator new. The caller owns it.
    char* YieldBlock();

private:
    std::unique_ptr<char[]> owned_;
    char* buffer_;
    unsigned length_ = 0;
};
