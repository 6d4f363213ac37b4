#include "data/drivers/declaration_errors.h"

#include <morvane/errors.h>
#include <morvane/international.h>

#include <cstdio>

namespace {

using Texts = std::span<const char* const>;

constexpr const char* kKindNames[] = {"SYSTEM", "FILE", "FIELD", "MEMO/BLOB", "KEY", "COMPONENT", "UNKNOWN"};
constexpr char kUnknownError[] = "Unknown Error";
constexpr char kInvalidLabel[] = "Not a Valid Morvane Label";
constexpr char kDuplicateLabel[] = "Duplicate Label";
constexpr char kMismatch[] = "Component does not match physical file structure";
constexpr char kNoName[] = "No Name or Label Specified";

constexpr const char* kSystemTexts[] = {"Internal Error:  Property cannot be set", "Dynamic File Support Not Found"};

constexpr const char* kLibraryFileTexts[] = {
    "No File Driver Specified",
    "File Driver could not be loaded",
    "The DLL is not a valid file driver",
    "File Driver not defined",
    "The record structure is greater than 4,194,304 bytes in size",
};
constexpr const char* kLibraryFieldTexts[] = {
    kInvalidLabel,
    kDuplicateLabel,
    "No Type Specified",
    "Type requires a size and no size specified",
    "The Group has more fields than has been defined",
    "More Decimal Places than specified size",
    "Size is too big",
    "Field Count not specified for a GROUP field",
    "Field must be over a field defined before the field",
    "The Group is greater than 4,194,304 bytes in size",
    "The Field is greater than 4,190,208 bytes in size",
    "Field is larger than the field that it is over",
    "Invalid Picture",
    "Field cannot be over a field inside another GROUP",
};
constexpr const char* kLibraryMemoTexts[] = {kInvalidLabel, kDuplicateLabel, "No Size Specified for a MEMO"};
constexpr const char* kLibraryKeyTexts[] = {
    kInvalidLabel,
    kDuplicateLabel,
    "Type set to \x91KEY\x92, but no fields specified",
    "Key is defined as PRIMARY and DUP",
};
constexpr const char* kLibraryComponentTexts[] = {
    "Component number is greater than the number of fields in the file structure",
    "Component is a dimensioned field",
};

constexpr const char* kDriverFileTexts[] = {kMismatch};
constexpr const char* kDriverFieldTexts[] = {
    kMismatch,
    kNoName,
    "Data type not supported",
    "Number of dimensions is greater than that supported by the file driver",
    "Field is larger than the maximum supported by the file driver",
};
constexpr const char* kDriverMemoTexts[] = {
    kMismatch,
    kNoName,
    "Too Many Memos defined",
    "Memo is larger than the maximum size supported by the file driver",
    "Driver does not support BLOBs",
    "Driver does not support MEMOs",
    "Driver does not support BINARY memos or blobs",
};
constexpr const char* kDriverKeyTexts[] = {kMismatch, kNoName, "Too Many Keys defined"};
constexpr const char* kDriverComponentTexts[] = {
    kMismatch,
    "Driver does not support Descending Key Components",
    "Driver does not support mixed Ascending and Descending Key Components",
};

// The attribute that each of a driver's codes is about, from code 1.
constexpr const char* kFieldAttributes[] = {"LABEL", "TYPE", "DIM", "SIZE", "SIZE"};
constexpr const char* kMemoAttributes[] = {"LABEL", "MEMO/BLOB", "SIZE", "TYPE", "TYPE", "BINARY"};
constexpr const char* kKeyAttributes[] = {"LABEL", "KEY"};
constexpr const char* kComponentAttributes[] = {"ASCENDING", "ASCENDING"};

struct Source {
    const char* letter;
    unsigned firstMessage; // in the program's message file
    Texts reasons[static_cast<unsigned>(DFErrType::Unknown)];
};

constexpr unsigned kMessagesPerKind = 10000;
constexpr Source kLibrary{
    "S",
    100000,
    {kSystemTexts, kLibraryFileTexts, kLibraryFieldTexts, kLibraryMemoTexts, kLibraryKeyTexts, kLibraryComponentTexts}};
constexpr Source kDriver{
    "D",
    200000,
    {kSystemTexts, kDriverFileTexts, kDriverFieldTexts, kDriverMemoTexts, kDriverKeyTexts, kDriverComponentTexts}};

const char* ReasonText(const Source& source, unsigned kind, unsigned code)
{
    if (kind >= std::size(source.reasons) || code >= source.reasons[kind].size())
        return kUnknownError;
    const char* const programText = Mor$IsfGetMsg(source.firstMessage + kind * kMessagesPerKind + code + 1);
    return programText ? programText : source.reasons[kind][code];
}

int Report(const Source& source, DFErrType type, unsigned code, const char* attribute, unsigned number,
           const char* message)
{
    const auto kind = static_cast<unsigned>(type);
    const bool isKnown = type <= DFErrType::Unknown;
    if (!message || !isKnown)
        message = ReasonText(source, kind, code);
    char codeText[sizeof ErrorState::fileCode + 1];
    std::snprintf(codeText, sizeof codeText, "%s : %d : %s : %s%05d", kKindNames[isKnown ? kind : 0], number,
                  attribute ? attribute : "", source.letter, code + 1);
    Mor$setfileerror(codeText, message);
    return static_cast<int>(Error::InvalidRecordDeclaration);
}

const char* AttributeOr(const char* attribute, Texts usual, unsigned code)
{
    if (attribute)
        return attribute;
    return code >= 1 && code <= usual.size() ? usual[code - 1] : "UNKNOWN";
}

} // namespace

int DFSeterror(DFErrType kind, unsigned code, const char* attribute, unsigned number)
{
    return Report(kLibrary, kind, code, attribute, number, nullptr);
}

int DFSetDrivererror(DFErrType kind, unsigned code, const char* attribute, unsigned number, const char* message)
{
    return Report(kDriver, kind, code, attribute, number, message);
}

int DFSetFileerror(unsigned code, const char* attribute, const char* message)
{
    return DFSetDrivererror(DFErrType::File, code, attribute, 0, message);
}

int DFSetFielderror(Drv_FLD* field, unsigned code, const char* attribute, const char* message)
{
    return DFSetDrivererror(DFErrType::Field, code, AttributeOr(attribute, kFieldAttributes, code),
                            field ? field->index + 1 : 1, message);
}

int DFSetMemoerror(Drv_MCB* memo, unsigned code, const char* attribute, const char* message)
{
    return DFSetDrivererror(DFErrType::MemoBlob, code, AttributeOr(attribute, kMemoAttributes, code),
                            memo ? memo->block->number : 1, message);
}

int DFSetKeyerror(Drv_KCB* key, unsigned code, const char* attribute, const char* message)
{
    return DFSetDrivererror(DFErrType::Key, code, AttributeOr(attribute, kKeyAttributes, code),
                            key ? key->index + 1 : 1, message);
}

int DFSetComponentError(Drv_KCB* key, char component, unsigned code, const char* attribute, const char* message)
{
    return DFSetDrivererror(DFErrType::Component, code, AttributeOr(attribute, kComponentAttributes, code),
                            ComponentNumber(key->index + 1, static_cast<signed char>(component) + 1), message);
}
