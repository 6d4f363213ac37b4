// Where the rows of a LIST, DROP, COMBO or SPIN come from, and where a LIST keeps its marks. Rows and columns count
// from 0.
#pragma once

#include <morvane/use_binding.h>

#include <climits>

class BitSet;

// The procedure of PROP:VLBProc, which leaves its answer on the value stack. It is asked for a cell by row and column
// from 1, or with column 0 for the number of rows (-1), the number of columns (-2) or whether anything changed (-3).
using VlbProcedure = void (*)(long value, long row, long column);

// By itself, a source without rows. Programs hand sources from list to list, and may call them by slot.
class MOR_CLASS ListContents {
public:
    // For SetRecord: the QUEUE's own buffer. Other sources stay on their row.
    static constexpr int BufferRow = INT_MIN;

    ListContents() = default;
    // With a snapshot of the reusable value.
    ListContents(const ListContents& source);
    ListContents& operator=(const ListContents&) = delete;

    // The source that a FROM attribute asks for; the descriptor may be null.
    static std::unique_ptr<ListContents> Create(reportscreen* window, const UseDescriptor* from);
    // Items parted by "|", each with an optional "|#value".
    static std::unique_ptr<ListContents> ForText(const char* text);
    static std::unique_ptr<ListContents> ForQueue(QueueBlock* queue);
    static std::unique_ptr<ListContents> ForQueueField(QueueBlock* queue, int fieldNumber);
    static std::unique_ptr<ListContents> ForProcedure(VlbProcedure procedure, long value);

    // Stands for every missing cell.
    static Ufo* EmptyValue();

    // What a cell of the current row shows, and what goes into the USE variable. Never null, and valid until the next
    // call.
    virtual Ufo* MOR_CDECL GetField(int column);
    virtual Ufo* MOR_CDECL GetValue(int column);
    // A snapshot of GetField, which the caller owns.
    virtual Ufo* MOR_CDECL GetCloneSingle(int column);
    virtual int MOR_CDECL FieldCount();
    virtual void MOR_CDECL SetRecord(int row);
    virtual int MOR_CDECL RecordCount();
    // The number of fields that the control shows.
    virtual void MOR_CDECL SetWidth(int count);
    virtual void MOR_CDECL BuildFROMStr(DynStr& out);
    // These differ from their argument only in a tree, where a hidden row is visible as -1.
    virtual int MOR_CDECL RealRecord(int visible) const;
    virtual int MOR_CDECL VisibleRecord(int real);
    virtual ListContents* MOR_CDECL GetRealList();
    virtual VlbProcedure MOR_CDECL GetVLBProc();
    virtual long MOR_CDECL GetVLBVal();
    virtual void MOR_CDECL SetVLBVal(long value);
    // Whether the data has changed since the last call.
    virtual int MOR_CDECL Changed();
    virtual int MOR_CDECL GetWidth();
    // Over the same data; the caller owns it.
    virtual ListContents* MOR_CDECL Clone();
    // Moves a QUEUE source to the QUEUE and field of the descriptor, unless that is null.
    virtual void MOR_CDECL SetQueue(UseDesc* descriptor);
    virtual ~ListContents() = default;

protected:
    friend struct ListContentsLayout;

    int width = 1;
    // The value that a source re-aims at each answer, where it has one.
    UfoPtr value;
};

// The QUEUE field of a MARK attribute.
class MOR_CLASS ListMark {
public:
    // Null without a descriptor; run-time error 501 for one that names no QUEUE.
    static std::unique_ptr<ListMark> Create(reportscreen* window, const UseDescriptor* mark);

    ListMark(QueueBlock* queue, int fieldNumber) : binding_{queue, fieldNumber} {}

    // Writes one flag of the set into the entry of a real row.
    void StoreMark(const BitSet& marks, int bit, int real);
    // The first marked row after the given one, which may be -1; else -1.
    int NextMarked(int after);
    // Whether the QUEUE has changed since ClearChanged.
    bool MarkChanged() const { return binding_.IsChanged(); }
    void ClearChanged() { binding_.ClearChanged(); }
    std::unique_ptr<ListMark> Clone() const;

private:
    QueueUseBinding binding_;
};
