// Compiles declarations into descriptions, as the compiler does.
#pragma once

#include "support/description/declaration.h"

#include <morvane/open_close.h>

#include <windows.h>

// The words that a procedure passes for its variables, ended by 0. Passed by value to a variadic function, they arrive
// as that many arguments.
struct VariableWords {
    std::int32_t words[2048] = {};
};

// Mor$pwopen, or its counterpart for an MDI child, an APPLICATION or a REPORT.
using DeclaringBuiltIn = void (*)(reportscreen** reference, const char* name, const char* key, ...);

// One structure, compiled into the program's memory.
class Description {
public:
    explicit Description(const decl::Node& structure);
    Description(const Description&) = delete;

    const Dwindow* record() const { return record_; }
    const VariableWords& words() const { return words_; }

    // Declares the structure. The description must outlive the object.
    reportscreen* Declare(DeclaringBuiltIn builtIn = Mor$pwopen) const
    {
        reportscreen* object = nullptr;
        builtIn(&object, reinterpret_cast<const char*>(record_), nullptr, words_);
        return object;
    }

private:
    std::vector<char> image_;
    const Dwindow* record_;
    VariableWords words_;
};

// A structure that is open for as long as this lives.
class Opened {
public:
    explicit Opened(const decl::Node& structure, DeclaringBuiltIn builtIn = Mor$pwopen)
        : description_{structure}, object_{description_.Declare(builtIn)}
    {
        Mor$OPENwindow(object_);
    }
    ~Opened() { Mor$freewindow(object_); }

    reportscreen* get() const { return object_; }
    reportscreen* operator->() const { return object_; }

private:
    Description description_;
    reportscreen* object_;
};

// The words for a structure that is declared from a resource.
VariableWords WordsOf(const decl::Node& structure);

// The bytes of the "DABDUMP" resource that holds the structures under the name. Their Labels are their keys.
std::vector<char> DescriptionResource(const std::string& name, const std::vector<decl::Node>& structures);

// A module, loaded as data, whose only resource is that one. It stands in for the program's EXE while it lives.
class DescriptionModule {
public:
    DescriptionModule(const std::string& name, const std::vector<decl::Node>& structures);
    DescriptionModule(const DescriptionModule&) = delete;
    ~DescriptionModule();

    HMODULE handle() const { return module_; }

private:
    std::string path_;
    HMODULE module_;
    HINSTANCE program_;
};
