// Stands in for an SQL driver and for a view: some fields of a record are columns, each at a level.
#pragma once

#include "bound_record.h"
#include "support/slots.h"

#include <morvane/expression_printing.h>

#include <cstring>
#include <map>

// A column is recognized by the address of its data, not by its name, so the record must stay in
// place while this object is used.
class Columns final : public SqlContext, public AnalysisContext {
public:
    Columns(DeclaredRecord& record, std::initializer_list<std::pair<const char*, unsigned>> levels)
    {
        for (const auto& [label, level] : levels)
            columns[record.AddressOf(label)] = {label, level};
    }

    // A variable that is not listed gets an empty entry on the first lookup, which gives level 0
    // and a null column text. Level 0 thus means known from the start.
    unsigned MOR_CDECL LevelOf(Ufo* variable, bool) override { return columns[variable->Address()].second; }
    const char* MOR_CDECL ColumnText(Ufo* variable) override { return columns[variable->Address()].first; }
    const char* MOR_CDECL DateLiteral(long date) override { return Keep("{d " + std::to_string(date) + '}'); }
    const char* MOR_CDECL TimeLiteral(long time) override { return Keep("{t " + std::to_string(time) + '}'); }

    // The answer is null for a function without a translation. INSTRING replaces the default order
    // with 2, 1, 4 and adds a suffix, for which the caller's buffer needs three characters with
    // the terminator.
    const char* MOR_CDECL FunctionName(const char* name, int* order, char* suffix) override
    {
        const std::string_view function = name;
        order[0] = 1;
        if (function == "INSTRING") {
            std::ranges::copy(std::array{2, 1, 4}, order);
            std::strcpy(suffix, "+0");
            return "POS";
        }
        if (function == "TODAY")
            return " NOW";
        return function == "UPPER" ? "UCASE" : function == "SOUNDEX" ? soundex : nullptr;
    }

    void MOR_CDECL StringWrap(const char** prefix, const char** suffix) override
    {
        *prefix = "T(";
        *suffix = ")";
    }

    int MOR_CDECL OperatorText(node_operator code, PrintEngine* printer) override
    {
        if (code != node_operator::Concatenate)
            return code == node_operator::Xor ? NoSuchOperator : UsualOperator;
        // A driver knows the engine only by its slots.
        enum { OutText = 2, Context = 10 };
        const bool mine = CallSlot<SqlContext*>(printer, Context) == this;
        CallSlot<void>(printer, OutText, mine ? " || " : " ?? ");
        return OperatorWritten;
    }

    // What one of the printing built-ins answers.
    std::string Printed(char* (*print)(node*, SqlContext*), const NodePtr& tree)
    {
        // The printed text is owned here and released with std::free. A null result becomes the
        // word null, so a refused expression can be compared like any other.
        const std::unique_ptr<char, decltype(&std::free)> text{print(tree.get(), this), std::free};
        return text ? text.get() : "null";
    }

    const char* soundex = "SND";

private:
    // Literals share one string, so a returned pointer holds only until the next date or time is
    // asked for.
    const char* Keep(std::string text) { return (literal = std::move(text)).c_str(); }

    std::map<const char*, std::pair<const char*, unsigned>> columns;
    std::string literal;
};
