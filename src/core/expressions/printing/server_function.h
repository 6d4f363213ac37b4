// A function as the server spells it.
#pragma once

#include <morvane/expression_printing.h>

class ServerFunction {
public:
    // No function: Write then writes only the arguments.
    ServerFunction() = default;
    ServerFunction(SqlContext& context, const char* ourName)
    {
        if (const char* const answer = context.FunctionName(ourName, order.data(), suffix.data()))
            name = answer;
        suffix.back() = '\0';
    }

    bool Exists() const { return !name.empty(); }
    // The positions, from 1, of the arguments that the server wants.
    std::span<const int> ArgumentOrder() const { return {order.begin(), std::ranges::find(order, 0)}; }
    bool HasParentheses() const { return Exists() && name.front() != ' '; }

    template <typename WriteArguments>
    void Write(PrintEngine& printer, WriteArguments writeArguments) const
    {
        printer.OutText(name);
        printer.OutText(HasParentheses() ? "(" : "");
        writeArguments();
        printer.OutText(HasParentheses() ? ")" : "");
        printer.OutText(Exists() ? suffix.data() : "");
    }

private:
    std::string name;
    std::array<int, SqlContext::ArgumentOrderSize> order{};
    std::array<char, SqlContext::SuffixSize> suffix{};
};
