// The line of a request on a VIEW.
#include "data/tracing/trace_details.h"

#include <morvane/file_driver.h>
#include <morvane/view_description.h>

#include <functional>

namespace {

// Writes a description's text form into a line of the log.
class LoggedDescription final : public ViewDesc {
public:
    LoggedDescription(char* description, DynStr& line) : ViewDesc{description}, line{line} {}

    void MOR_CDECL put_char(char character) override { line.cat(character); }

private:
    DynStr& line;
};

// Receives a level's file, with the cursor on that level.
using LevelVisitor = std::function<void(const Mor_FCBBLK&, ViewDesc&)>;

void VisitLevel(ViewDesc& level, const Mor_FCBBLK& file, void* const*& component, const LevelVisitor& visit)
{
    visit(file, level);
    for (int join = 1, count = level.joins(); join <= count; ++join) {
        level.set_join(join);
        void* const block = *++component;
        VisitLevel(level,
                   level.condition() ? *static_cast<Mor_FCBBLK*>(block) : *static_cast<Mor_KEYDESC*>(block)->file,
                   component, visit);
        level.unset_join();
    }
}

void VisitLevels(const Mor_VCBBLK& view, const LevelVisitor& visit)
{
    ViewDesc cursor{view.description};
    void* const* component = view.components;
    VisitLevel(cursor, *view.PrimaryFile(), component, visit);
}

void WriteProjectedValues(TraceDetails& details, ViewDesc& level)
{
    const unsigned entries = level.fields();
    if (entries == ViewDesc::kAllFields) {
        details.WriteAllFieldValues();
        details.WriteAllMemoValues();
        return;
    }
    for (unsigned entry = 1; entry <= entries; ++entry) {
        if (const unsigned field = level.field(entry); field == ViewDesc::kMemoEntry)
            details.WriteMemoValue(level.memo(entry));
        else
            details.WriteFieldValue(field);
    }
}

} // namespace

void TraceFile::WriteOp(Mor_VCBBLK* view, int request, long start, int result)
{
    using DriverOp::Delete, DriverOp::Next, DriverOp::Previous, DriverOp::Put;
    if (request == DriverOp::Internal87 || request == DriverOp::Identify)
        return;
    const bool showsDetails = details && view->PrimaryFile()->driverFile;
    if (showsDetails && IsFirstTraceOf(view)) {
        Message(nullptr, false);
        LoggedDescription{view->description, line}.write_text();
    }

    DynStr text{drv_GetOpcodeName(request)};
    text.catf("(VIEW:%lX:", reinterpret_cast<unsigned long>(view));
    const char* separator = "";
    VisitLevels(*view, [&](const Mor_FCBBLK& file, ViewDesc&) {
        text.cat(std::exchange(separator, "|"));
        text.cat(TextWithLengthCode(file.name, file.nameLength));
        text.cat(':');
        text.catpointer(&file);
    });
    text.cat(") ");
    MessageStr(text, text.length(), false);
    PadTraceLine(*this, kTraceValueColumn);
    WriteResult(result, start);

    if (showsDetails && (request == Delete || request == Next || request == Put || request == Previous)) {
        VisitLevels(*view, [this](const Mor_FCBBLK& file, ViewDesc& level) {
            TraceDetails values{*this, file};
            WriteProjectedValues(values, level);
        });
    }
}
