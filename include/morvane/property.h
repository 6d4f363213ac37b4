// The root of everything a program can address with a property designator: windows, reports, controls, menus,
// report sections, SYSTEM and PRINTER.
#pragma once

#include <morvane/api.h>
#include <morvane/description.h>
#include <morvane/properties.h>

#include <atomic>
#include <cstdint>
#include <string>

class GraphicObject;
class DynStr;
class FieldCreator;
class FontHolder;
class NamedPropertyTable;
class Ufo;
class reportscreen;
class screen;
struct QueueBlock;

// Each class serves the properties it knows and passes the others to its base. Every operation answers whether the
// property was handled; a Get that answers true has pushed exactly one value, one that answers false has pushed
// nothing.
class MOR_CLASS oldproperty {
public:
    oldproperty() = default;
    oldproperty(const oldproperty&) = delete;
    oldproperty& operator=(const oldproperty&) = delete;
    virtual ~oldproperty();

    virtual void DoNamedProperty(DynStr& text);
    virtual bool SetProperty(int prop, const char* value) = 0;
    // The index of an array property counts from 0.
    virtual bool SetIndexProperty(int prop, int index, const char* value);
    virtual bool SetNamedProperty(DynStr& name, DynStr& value, int index);
    virtual bool SetVarProperty(int prop, Ufo* value);
    virtual bool SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber);
    virtual bool SetQueueProperty(int prop, QueueBlock* queue);
    virtual bool SetClassProperty(int prop, void* object);
    virtual bool GetProperty(int prop) const = 0;
    virtual bool GetIndexProperty(int prop, int index) const;
    virtual bool GetNamedProperty(DynStr& name, int index) const;

private:
    std::atomic<NamedPropertyTable*> namedProperties_ = nullptr; // owned; made by the first SetNamedProperty
};

class MOR_CLASS property : public oldproperty {
public:
    // An object that belongs to no window, or a window itself.
    explicit property(ObjectType objectType = ObjectType::None);
    // A report section: type and field number come from the creator.
    property(reportscreen* owner, FieldCreator& creator);
    // A clone, in the creator's window.
    property(const property& source, FieldCreator& creator);
    // An object made from a compiled record, or at run time from none.
    property(const Dcontrolfield* record, FieldCreator& creator);
    // Takes the field number out of the window's table. Entering it there is the derived class's business.
    ~property() override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;

    virtual void settext(const char* text);
    // Appends the object's text.
    virtual void gettext(DynStr& out) const;
    // In the window's units; NotGiven leaves a value as it is.
    virtual void SetPosition(int x, int y, int width, int height);
    virtual void GetPosition(int& x, int& y, int& width, int& height) const;
    virtual FontHolder* GetFontHolder();
    // Where drawing statements aimed at the object go.
    virtual GraphicObject* getmetatarget();
    // `own` tells that the object itself was asked, rather than something that contains it.
    virtual void hide(bool on, bool own);
    // Enters the object in another window's field table, or takes it out.
    virtual void copyfeq(screen* other, bool add);

    virtual bool IsField() const;
    virtual bool IsReportScreen() const;
    virtual bool IsScreen() const;
    virtual bool IsMDIChild() const;
    virtual bool IsFrame() const;
    virtual bool IsReport() const;

    bool HasFlag(std::uint32_t mask) const { return (flags & mask) != 0; }
    void SetFlag(std::uint32_t mask, bool on) { flags = on ? flags | mask : flags & ~mask; }
    // Whether the owning window is a report.
    bool InReport() const;

    int feq = 0;                    // the number by which the program names the object; 0 = none
    reportscreen* window = nullptr; // the owning window or report
    std::string label;
    std::uint32_t flags = 0; // Attr
    ObjectType type;
    bool noTips = false;
    bool lazyDisplay = false;
    bool numbered = false; // the field number is the program's, not an automatic one

private:
    void SetTarget(int target);
    void Renumber(int number);
    void ChangeText(const char* text);
};

// STATUS of a window, as a WindowCondition. Null stands for the thread's target window; PRINTER and SYSTEM are open.
MOR_API int Prop$WindowStatus(reportscreen* window);
// The window on which a property built-in acts, with null the thread's target window; null unless it is open. Both
// decide about another thread's window under the window list. A window of another thread answered here may close and
// be freed at any time after it is answered: it is for a compare, never to work on, and the property built-ins hand
// their access on by the window's handle instead.
MOR_API reportscreen* Prop$ResolveWindow(reportscreen* window);

// For property readers: each pushes its value and answers true. A null text is pushed as an empty one.
MOR_CLASS bool AnswerLong(std::int32_t value);
MOR_CLASS bool AnswerBool(bool value);
MOR_CLASS bool AnswerText(const char* text);
inline bool AnswerText(const std::string& text)
{
    return AnswerText(text.c_str());
}
inline bool AnswerAddress(const void* address)
{
    return AnswerLong(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(address)));
}

// For property writers: the decimal number with which a value's text begins; 0 without one.
MOR_CLASS std::int32_t PropertyNumber(const char* text);
