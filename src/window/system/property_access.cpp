#include <morvane/property_access.h>

#include "core/stack/str_stack.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/window_services.h"
#include "window/builtins/targets.h"
#include "window/screens/window_module.h"
#include "window/system/property_designator.h"
#include "window/system/system_object.h"

#include <morvane/any.h>
#include <morvane/control.h>
#include <morvane/queue.h>
#include <morvane/value_stack.h>
#include <morvane/window_utilities.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

oldproperty* PropertySpecialTarget(const reportscreen* window)
{
    if (window == SystemTarget)
        return &SystemObject::Instance();
    return window == PrinterTarget && printerObject ? &printerObject() : nullptr;
}

// A redirection is itself a property of the field that it hides.
property* FindTarget(reportscreen* window, int feq, const PropertyDesignator& designator)
{
    return FindFieldByEquate(window, feq, designator.prop == Prop::Target);
}

// A property that takes the bytes of the variable as it is written, rather than binding to it: a copy of the write,
// which may be made after its caller and the caller's variable have gone, holds bytes of its own.
bool TakesBytes(int prop)
{
    return prop == Prop::ImageBits || prop == PrintProp::DevMode;
}

// One write, of whichever kind of value. Another thread's window is handed a copy in a block of its own, as a posted
// change is: the text and the designator by value, the variable as a view for a property that binds to it, its bytes
// for one that takes them and as it was for any other, and the QUEUE, which is the program's, by address.
class PropertyAccess : public CopiedRequest<PropertyAccess>, public WindowAccess {
public:
    explicit PropertyAccess(int feq) : feq{feq} {}

    PropertyAccess(const PropertyAccess& other)
        : CopiedRequest{other}, WindowAccess{other}, text{other.text}, queue{other.queue},
          fieldNumber{other.fieldNumber}, isMethodCall{other.isMethodCall}, feq{other.feq},
          designator{other.designator}, clonedValue{Mor$CloneUfo(
                                            other.value, TakesBytes(other.designator.prop) ? CloneCopy : CloneView)},
          snapshot{Mor$CloneUfo(other.value, CloneSnapshot)}
    {
        value = clonedValue.get();
    }

    // Pops the designator and writes.
    void Run(int index, reportscreen* window);
    void RunOn(reportscreen* window) override;
    void Apply(reportscreen* window) override;
    std::unique_ptr<WindowAccess> Copy() const override { return std::make_unique<PropertyAccess>(*this); }
    bool WaitsForTheMdiLock() const override
    {
        return feq == 0 && (designator.prop == Prop::Maximize || designator.prop == Prop::Iconize);
    }

    DynStr text;
    Ufo* value = nullptr;
    QueueBlock* queue = nullptr;
    int fieldNumber = 0;
    bool isMethodCall = false;

private:
    void PropertyApply(oldproperty& object, PropertyDesignator named) const;
    bool ApplyQueue(oldproperty& object, int prop, UfoPtr& queueField) const;

    int feq;
    PropertyDesignator designator;

    // A copy is applied later, when the caller's variable may have gone. Only a property that binds to the variable
    // gets the view; one that takes its bytes gets a copy of them, and any other the value as it was.
    UfoPtr clonedValue, snapshot;
};

void PropertyAccess::Run(int index, reportscreen* window)
{
    designator = PropertyDesignatorParse(index);
    if (oldproperty* special = PropertySpecialTarget(window))
        return PropertyApply(*special, designator);
    if (window == PrinterTarget)
        return;
    // Another thread's window, its controls and its lists change on that thread, which may be using them meanwhile.
    const NamedWindowFound target = FindNamedWindow(window);
    if (target.otherThreads)
        RunOnWindowsThread(target.otherThreads, std::make_shared<PropertyAccess>(*this));
    else if (target.own)
        RunOn(target.own);
}

void PropertyAccess::RunOn(reportscreen* window)
{
    if (window->IsScreen() && feq != 0)
        SendRequest(window, {feq, feq}, std::move(*this));
    else
        Apply(window);
}

void PropertyAccess::Apply(reportscreen* window)
{
    if (property* object = FindTarget(window, feq, designator); Concerns(window, object))
        PropertyApply(*object, designator.For(*object));
}

// When the object does not take the QUEUE, this leaves a view of the field in its buffer.
bool PropertyAccess::ApplyQueue(oldproperty& object, int prop, UfoPtr& queueField) const
{
    if (fieldNumber == 0 && object.SetQueueProperty(prop, queue))
        return true;
    const int number = fieldNumber == 0 ? 1 : fieldNumber;
    if (object.SetQueueFieldProperty(prop, queue, number))
        return true;
    queueField.reset(UfoPtr { Mor$Group2Ufo(queue->buffer, queue->descriptor) } -> Designate(number));
    return false;
}

void PropertyAccess::PropertyApply(oldproperty& object, PropertyDesignator named) const
{
    if (isMethodCall)
        return object.DoNamedProperty(named.name);
    UfoPtr queueField;
    if (queue && ApplyQueue(object, named.prop, queueField))
        return;

    DynStr given = text;
    if (Ufo* variable = queueField ? queueField.get() : value) {
        if (object.SetVarProperty(named.prop, variable))
            return;
        (snapshot ? snapshot.get() : variable)->Push();
        given = PopPropertyText();
    }
    named.Write(object, given);
}

struct ClassPropertyAccess : CopiedRequest<ClassPropertyAccess>, WindowAccess {
    ClassPropertyAccess(int feq, int prop, void* object) : feq{feq}, prop{prop}, object{object} {}

    void RunOn(reportscreen* window) override { SendRequest(window, {feq, feq}, std::move(*this)); }
    std::unique_ptr<WindowAccess> Copy() const override { return std::make_unique<ClassPropertyAccess>(*this); }

    void Apply(reportscreen* window) override
    {
        if (control* target = GetControlByEquate(window, feq); Concerns(window, target))
            target->SetClassProperty(prop, object);
    }

    int feq;
    int prop;
    void* object;
};

void SetPlainProperty(property* object, int prop, const char* text)
{
    if (object && prop < Prop::FirstIndexed)
        object->SetProperty(prop, text);
}

// True when the object pushed a value.
bool ReadProperty(reportscreen* window, int feq, const PropertyDesignator& designator)
{
    const property* object = FindTarget(window, feq, designator);
    return object && designator.For(*object).Read(*object);
}

// A read that another thread's window makes, handed in a block of its own with what it reads by value. What its thread
// pushes on its own value stack moves into the read's outcome, and from there, once the window's thread has answered,
// onto the reader's (DeliverAnsweredValue): the value then owns its text, so that nothing the window's thread frees or
// changes afterwards reaches the reader.
class HandedRead : public WindowAccess {
public:
    bool IsRead() const final { return true; }
    bool AnswersValue() const final { return true; }
};

class PropertyRead final : public HandedRead {
public:
    PropertyRead(int feq, PropertyDesignator designator) : feq{feq}, designator{std::move(designator)} {}

    void RunOn(reportscreen* window) override { ReadProperty(window, feq, designator); }

private:
    int feq;
    PropertyDesignator designator;
};

// A companion library names a control by its handle.
class ControlRead final : public HandedRead {
public:
    ControlRead(HWND handle, int prop) : handle{handle}, prop{prop} {}

    void RunOn(reportscreen*) override
    {
        if (const control* object = WslObjectFromHwnd(handle))
            object->GetProperty(prop);
    }

private:
    HWND handle;
    int prop;
};

// With its own copy of the text, if it was given one: a write of no text is made with none, as on the control's own
// thread.
struct ControlWrite final : WindowAccess {
    ControlWrite(HWND handle, int prop, const char* text)
        : handle{handle}, prop{prop}, text{text ? std::optional<std::string>{text} : std::nullopt}
    {
    }

    void RunOn(reportscreen*) override
    {
        SetPlainProperty(WslObjectFromHwnd(handle), prop, text ? text->c_str() : nullptr);
    }
    std::unique_ptr<WindowAccess> Copy() const override { return std::make_unique<ControlWrite>(*this); }

    HWND handle;
    int prop;
    std::optional<std::string> text;
};

} // namespace

void Mor$GetPropS(int feq, int index, reportscreen* window)
{
    PropertyDesignator designator = PropertyDesignatorParse(index);
    bool handled = false;
    if (const oldproperty* special = PropertySpecialTarget(window))
        handled = designator.Read(*special);
    else if (window != PrinterTarget) {
        // Another thread's window, its controls and its lists are read on that thread, which may be changing them.
        if (const NamedWindowFound target = FindNamedWindow(window); target.otherThreads) {
            const auto outcome =
                RunOnWindowsThread(target.otherThreads, std::make_shared<PropertyRead>(feq, std::move(designator)));
            handled = DeliverAnsweredValue(outcome.get());
        } else if (target.own) {
            handled = ReadProperty(target.own, feq, designator);
        }
    }
    if (!handled)
        Mor$PushNull();
}

void Mor$SetPropS(int feq, int index, reportscreen* window)
{
    PropertyAccess access{feq};
    access.text = PopPropertyText();
    access.Run(index, window);
}

void Mor$SetPropV(int feq, Ufo* value, int index, reportscreen* window)
{
    PropertyAccess access{feq};
    access.value = value;
    access.Run(index, window);
}

void Mor$SetPropQ(int feq, QueueBlock* queue, int index, reportscreen* window)
{
    Mor$SetPropF(feq, queue, 0, index, window);
}

void Mor$SetPropF(int feq, QueueBlock* queue, int fieldNumber, int index, reportscreen* window)
{
    PropertyAccess access{feq};
    access.queue = queue;
    access.fieldNumber = fieldNumber;
    access.Run(index, window);
}

void Mor$DoProp(int feq, reportscreen* window)
{
    PropertyAccess access{feq};
    access.isMethodCall = true;
    access.Run(0, window);
}

int Mor$STATUSwindow(reportscreen* window)
{
    return Prop$WindowStatus(window);
}

void Wsl$GetControlProperty(HWND window, int prop, DynStr& out)
{
    if (!window)
        return;
    if (const HWND owner = OtherThreadsWindowOfControl(window)) {
        if (DeliverAnsweredValue(RunOnWindowsThread(owner, std::make_shared<ControlRead>(window, prop)).get()))
            out.PopString();
    } else if (const control* object = WslObjectFromHwnd(window); object && object->GetProperty(prop)) {
        out.PopString();
    }
}

void Wsl$GetFieldProperty(int feq, int prop, char* buffer, unsigned size)
{
    Mor$PushLong(prop);
    Mor$GetPropS(feq, 0, nullptr);
    Mor$PopCString(buffer, size);
}

void Wsl$SetWindowProperty(int prop, int index, const char* text)
{
    constexpr int charSetElement = 4;
    screen* window = ThreadActiveWindow();
    const int element = index >= 1 ? index - 1 : index;
    if (window && prop >= Prop::FirstIndexed)
        window->SetIndexProperty(prop, element, text);
    else if (window)
        window->SetProperty(prop == Prop::Font && element == charSetElement ? Prop::FontCharSet : prop + element, text);
}

void Wsl$SetFieldProperty(int feq, int prop, const char* text)
{
    if (screen* window = ThreadActiveWindow())
        SetPlainProperty(FindFieldByEquate(window, feq), prop, text);
}

void Wsl$SetControlProperty(HWND window, int prop, const char* text)
{
    if (!window)
        return;
    if (const HWND owner = OtherThreadsWindowOfControl(window))
        RunOnWindowsThread(owner, std::make_shared<ControlWrite>(window, prop, text));
    else
        SetPlainProperty(WslObjectFromHwnd(window), prop, text);
}

void Wsl$SetFieldUse(int feq, Ufo* variable)
{
    const screen* window = ThreadActiveWindow();
    if (field* bound = window ? window->GetFieldData(feq) : nullptr)
        bound->SetVarProperty(Prop::Use, variable);
}

void Wsl$SetClassProperty(int feq, int prop, void* object)
{
    if (!WindowStateOf() || feq == 0)
        return;
    // Whose the frame is, is read under the window list, where another thread's state is not freed as its thread ends;
    // another thread's frame is named by its handle, which its thread looks up again.
    const QueryWindowFound window = FindQueryWindow(Prefer::Frame);
    if (window.otherThreads) {
        RunOnWindowsThread(window.otherThreads, std::make_shared<ClassPropertyAccess>(feq, prop, object));
    } else if (window.own) {
        ClassPropertyAccess access{feq, prop, object};
        access.RunOn(window.own);
    }
}
