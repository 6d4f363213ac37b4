// STRING, with a constant text or showing a variable.
#pragma once

#include <morvane/control.h>

#include <optional>
#include <string>

// What STRING and PROMPT share: they show a text and take no input.
class LabelControl : public control {
public:
    using control::control;

    void settext(const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    // Lets the mouse through to a REGION, and to any control that lies over the label.
    void WindowProc(WINMSG& event) override;
};

class StringControl : public LabelControl {
public:
    StringControl(const Dstring* record, FieldCreator& creator);
    StringControl(const StringControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "STRING"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void dim(bool on, bool own) override;
    void WindowProc(WINMSG& event) override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    const char* PrintText() const override { return extend_ ? extend_->c_str() : nullptr; }

protected:
    // Makes no window.
    StringControl(const Dvarstring* record, FieldCreator& creator);

    // Makes the window. The record and the text may be null.
    void CreateLabel(const Dcontrolfield* record, FieldCreator& creator, const char* text);

private:
    template <class Record>
    void ReadRecord(const Record* record);
    void ApplyAngle();

    std::optional<std::string> extend_;
    int angle_ = 0; // tenths of a degree
};

// Its text is a picture; its window's text is the USE value, formatted with that.
class StrStringControl : public StringControl {
public:
    // The kind whose text is shown as it stands. A report keeps its kinds of total in the other values.
    static constexpr std::uint8_t PlainText = 15;

    StrStringControl(const Dvarstring* record, FieldCreator& creator);
    StrStringControl(const StrStringControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "STRSTRING"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void settext(const char* text) override;
    void gettext(DynStr& out) const override;
    void usechanged() override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    char DecimalChar() const override;

    // Null when there is none.
    const char* Picture() const { return picture_.empty() ? nullptr : picture_.c_str(); }

    std::uint8_t kind = 0;

protected:
    // For a derived class that calls CreateLabel itself, so that its own overrides take part.
    struct WithoutWindow {};
    StrStringControl(const Dvarstring* record, FieldCreator& creator, WithoutWindow);

private:
    std::string picture_;
};
