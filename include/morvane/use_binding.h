// The link between a control and its USE variable, and how a change by the program is told from one by the control.
#pragma once

#include <morvane/api.h>
#include <morvane/description.h>
#include <morvane/ufo.h>

#include <memory>
#include <string>
#include <string_view>

class DynStr;
class QueueUseBinding;
class reportscreen;
struct QueueBlock;

// Reads and writes a variable. Only a write that changes the variable marks the binding as changed.
class MOR_CLASS UseBinding {
public:
    explicit UseBinding(UfoPtr value);
    virtual ~UseBinding() = default;

    // Null for an empty binding, which reads as nothing and ignores writes.
    virtual Ufo* Value();
    virtual bool IsChanged() const;
    virtual void ClearChanged();
    // This binding if it is over a QUEUE, else null.
    virtual QueueUseBinding* AsQueue();

    void Push();
    double Real();
    long Long();
    bool IsNull();
    UfoPtr Clone(UfoCloneMode cloneMode);

    void Assign(const Ufo* newValue);
    void AssignFromStack();
    void AssignString(std::string_view text);
    void SetReal(double number);
    void SetLong(long number);
    // On stores 1, off clears the variable.
    void SetBool(bool on);
    void Toggle();

protected:
    UfoPtr value_;

private:
    bool changed_ = false;
};

// Over one field of a QUEUE's entries, or over the whole entry. It reads the entry that the QUEUE's entry view is
// attached to, and counts as changed whenever the QUEUE has changed. Positions count from 1.
class MOR_CLASS QueueUseBinding : public UseBinding {
public:
    static constexpr int CurrentEntry = -1;

    // Field 0 is the whole entry, or the only field of a QUEUE that has just one. Without a QUEUE it is empty.
    QueueUseBinding(QueueBlock* queue, int fieldNumber);

    Ufo* Value() override;
    bool IsChanged() const override;
    void ClearChanged() override;
    QueueUseBinding* AsQueue() override;

    QueueBlock* Target() const { return queue_; }
    int FieldNumber() const { return field_; }
    int FieldCount() const;
    // A field of the entry view, for 0 the bound one. It belongs to the QUEUE; null if there is none.
    Ufo* FieldUfo(int fieldNumber);
    // Attaches the entry view to an entry. Position 0 stands for the QUEUE's own buffer and always exists.
    bool HasRecord(int position);
    // These store into the bound field of an entry and write the entry back as PUT does.
    void PutFieldAt(int position, const Ufo* newValue);
    void SetFieldText(const char* text);
    // Adds the QUEUE's buffer as a new entry, with the text in the bound field.
    void Add(const char* text);

private:
    QueueBlock* queue_;
    int field_;
    unsigned seenChanges_ = 0;
};

// What a field holds: a binding, and a copy of the value as the field last saw it. Code outside the library only
// calls Push, SetFromStack and UpdateCopy on the pointer that a control holds; it never makes, embeds or reads
// into one, so the layout is the library's own.
class MOR_CLASS UseDesc {
public:
    // Null without a descriptor. Takes the variable's address, and whatever else the descriptor leaves to run time,
    // from the values that were passed when the window was prepared.
    static std::unique_ptr<UseDesc> Create(reportscreen* window, const UseDescriptor* descriptor);
    // The same for an address that the caller has already taken.
    static std::unique_ptr<UseDesc> Bind(reportscreen* window, void* data, const UseDescriptor& descriptor);
    // Over the same storage as the value. In a report the copy may be left out until the first check.
    static std::unique_ptr<UseDesc> CreateForValue(const Ufo* value, bool mayOmitCopy);
    static std::unique_ptr<UseDesc> CreateForQueue(QueueBlock* queue, int fieldNumber = 0);

    std::unique_ptr<UseDesc> Clone() const;

    // Whether the variable, or the QUEUE, has changed since the last check; with `keep` that stays so. The first check
    // without a copy only takes one. `ignoreCase` compares with Ufo::DistinctU.
    bool CheckChanged(bool keep = false, bool ignoreCase = false);
    // A control calls this after it has written the variable, so that its write is not taken for the program's.
    void UpdateCopy();
    // Undoes an edit: writes the copy back into the variable.
    void StoreCopy();
    // Replaces the binding by a plain one over its present value.
    void Rebind();

    UseBinding& binding() const { return *binding_; }
    QueueUseBinding* QueueBinding() const { return binding_->AsQueue(); }
    Ufo* Value() const { return binding_->Value(); }
    void Push() const { binding_->Push(); }
    void SetFromStack() { binding_->AssignFromStack(); }
    // Below, at or above 0 as the text collates before, with or after the value; blanks at the end do not count.
    int CompareText(const char* text) const;

    // For the QUEUE kinds; any other answers an empty text or 0, and adds nothing.
    void GetQueueFieldText(char* out, unsigned size) const;
    void AddQueueEntry(const char* text);
    int QueueFieldCount() const;

    // As CompareText, against any value or against as many of its leading characters as the text has.
    static int Compare(const Ufo* value, std::string_view text, bool ignoreCase);
    static int ComparePrefix(const Ufo* value, std::string_view text, bool ignoreCase);
    // Appends the value, formatted if there is a picture, without trailing blanks. The value may be null.
    static void GetFormatted(const Ufo* value, DynStr& out, const char* picture);
    // The same as a text of its own, which ends at the first zero byte as a DynStr's does.
    static std::string Formatted(const Ufo* value, const char* picture);

private:
    UseDesc(std::unique_ptr<UseBinding> binding, bool keepCopy);

    void TakeCopy();

    std::unique_ptr<UseBinding> binding_;
    UfoPtr copy_;
    // The storage of a variable whose bytes are all there is to it, and those bytes at the time of the copy. Every
    // control is checked after every event, and this spares almost all of them the comparison by value.
    const char* storage_ = nullptr;
    std::string copiedBytes_;
};
