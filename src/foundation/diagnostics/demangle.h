// Readable names of procedures, from the two forms in which the compilers store them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Text written into the caller's storage; whatever passes its size - 1 characters is dropped.
struct DemangleBuffer {
    char* text;
    std::size_t size;
    std::size_t length;

    DemangleBuffer(char* storage, std::size_t size) : text{storage}, size{size}, length{0} { Terminate(); }

    DemangleBuffer& Append(std::string_view part)
    {
        for (const char character : part) {
            if (length + 1 >= size)
                break;
            text[length++] = character;
        }
        Terminate();
        return *this;
    }

    bool EndsWithWord() const;

private:
    void Terminate()
    {
        if (size > 0)
            text[length] = '\0';
    }
};

// Both schemes write names as a decimal length, not 0, and that many characters. Takes such a name from the front of
// the text, or nothing when the text does not hold one.
std::optional<std::string_view> TakeCountedName(std::string_view& text);

// The scheme of classes, members and operators: "5CPPEH__ct__@FUl" reads "CPPEH::CPPEH(unsigned long)".
void DemangleName(const char* mangled, char* buffer, std::size_t size);

// The language's scheme: "Save@F7InvoiceRsb" read as a method reads "Invoice.Save(*STRING)".
void DemangleLanguageName(const char* mangled, char* buffer, std::size_t size, bool isMethod);
