// The working form of an ENTRY's picture: it takes a value into its cells, shows them, and turns them or a typed text
// back into a value.
#pragma once

#include "controls/input_pictures/picture_layout.h"

#include <morvane/ufo.h>

#include <memory>
#include <string>

class DynStr;
class PictureKeyEditor;

// The values of REJECTCODE().
namespace Reject {
enum : int { None, RangeHigh, RangeLow, Range, Invalid };
}

class InputPicture {
public:
    // The long forms in which a typed date or time is also read.
    enum class SharedForm { DayFirstDate, MonthFirstDate, LongTime };

    // A picture that is missing or invalid gives "S20".
    static std::unique_ptr<InputPicture> Create(const char* picture);

    // Makes ready what all pictures share: on the first call the long forms, and on every call the name lists, when
    // the international settings have changed their texts since. Every Init calls it; any thread may.
    static void PrepareShared();
    // Valid once any picture has been initialised.
    static const PictureLayout& Shared(SharedForm form);

    InputPicture();
    ~InputPicture();

    // False for an invalid picture, which leaves the object as Reset does.
    bool Init(const char* picture);
    void Reset();

    // Null without a picture.
    const char* GetPictureText() const { return PictureText.empty() ? nullptr : PictureText.c_str(); }
    int GetDisplayWidth() const { return layout_.DisplayWidth; }
    bool IsKeyIn() const { return layout_.kind == PictureKind::KeyIn; }
    bool HasNoCells() const { return layout_.PictureCells.empty(); }
    char GetDecimalMark() const { return layout_.DecimalMark; }
    const PictureLayout& layout() const { return layout_; }

    // An empty variable of the type that the picture's values have.
    UfoPtr MakeValueHolder() const;
    // Puts the value into the cells; false when it does not fit.
    bool LoadValue(const Ufo& value);
    // These read the cells, or a typed text, into the holder and answer a Reject code.
    int StoreValue(Ufo& holder) const;
    int Deformat(Ufo& holder, std::string_view text) const;

    // These append what the cells hold, so the value has to be loaded first. With `remark` every position shows.
    void RenderEdit(DynStr& out, bool remark);
    void Format(DynStr& out, const Ufo& value, bool blankZero);
    void RenderOverflow(DynStr& out) const;

    // While keys are edited, a picture without a fill character keeps its blanked positions open.
    void SetEditFill(bool on) { editFill_ = on && KeyEditor; }
    void CreateKeyEditor();
    PictureKeyEditor* GetKeyEditor() const { return KeyEditor.get(); }

private:
    friend class PictureKeyEditor;

    enum class RenderMode { Display, Editing, Overflow };

    // Init without preparing the shared forms, which are themselves parsed by it.
    bool Parse(const char* picture);

    char FillChar() const { return layout_.FillChar ? layout_.FillChar : editFill_ ? ' ' : '\0'; }
    std::string Render(RenderMode mode) const;
    char Rendered(const PictureCell& cell, RenderMode mode) const;
    std::string PlainNumber() const;
    void MarkLeadingBlanks(bool editing);
    void MarkOptionalTails();
    // Brings back the separators of a date or time that was blank.
    void ShowSeparators();

    bool LoadDateTime(long value);
    void LoadName(std::string_view name);
    void BlankDateTime();
    bool LoadString(std::string_view text);
    bool LoadReal(double value);
    bool LoadDecimal(const Ufo& value);
    void LoadDigits(std::string_view digits, int integerDigits);
    long DateTimeFromCells() const;
    int RealFromCells(Ufo& holder) const;
    int DecimalFromCells(Ufo& holder) const;

    PictureLayout layout_;
    std::string PictureText;
    std::unique_ptr<PictureKeyEditor> KeyEditor;
    bool negative_ = false;
    bool editFill_ = false;
    bool blankDateTime_ = false;
};
