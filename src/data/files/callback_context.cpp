#include "data/files/callback_context.h"

#include "core/stack/stack_text.h"

#include <morvane/type_descriptor.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Parameters = FileCallbackParameters;

// Where an operand lies in the parameters, and how many of its bytes count.
struct Operand {
    unsigned offset;
    unsigned width = sizeof(RequestWord);
};

constexpr Operand Ahead{offsetof(Parameters, ahead)};
constexpr Operand Behind{offsetof(Parameters, behind)};
constexpr Operand BlobNumber{offsetof(Parameters, index), sizeof(std::uint16_t)};
constexpr Operand BufferSize{offsetof(Parameters, buffer)};
constexpr Operand Field{offsetof(Parameters, field)};
constexpr Operand FieldList{offsetof(Parameters, fieldList), sizeof(TextReference)};
constexpr Operand Fields{offsetof(Parameters, fields)};
constexpr Operand File{offsetof(Parameters, file)};
constexpr Operand Index{offsetof(Parameters, index)};
constexpr Operand Key1{offsetof(Parameters, key1)};
constexpr Operand Key2{offsetof(Parameters, key2)};
constexpr Operand Length{offsetof(Parameters, length)};
constexpr Operand Mode{offsetof(Parameters, openMode)};
constexpr Operand Pointer{offsetof(Parameters, pointer)};
constexpr Operand Position{offsetof(Parameters, position), sizeof(TextReference)};
constexpr Operand Property{offsetof(Parameters, property), sizeof(TextReference)};
constexpr Operand Records{offsetof(Parameters, records)};
constexpr Operand RestoreBuffer{offsetof(Parameters, restoreBuffer), sizeof(std::uint8_t)};
constexpr Operand SaveBlob{offsetof(Parameters, saveBlob), sizeof(std::uint8_t)};
constexpr Operand Seconds{offsetof(Parameters, seconds)};
constexpr Operand Start{offsetof(Parameters, start)};
constexpr Operand State{offsetof(Parameters, state)};
constexpr Operand Stop{offsetof(Parameters, stop)};
constexpr Operand Text{offsetof(Parameters, text), sizeof(TextReference)};
constexpr Operand Timeout{offsetof(Parameters, timeout)};
constexpr Operand TransactionOpcode{offsetof(Parameters, transactionOpcode)};

constexpr std::size_t kMostArguments = 4;

} // namespace

struct RequestShape {
    std::vector<Operand> arguments{};
    std::vector<Operand> texts{}; // top of the stack first
    bool pushesText = false;
};

namespace {

std::vector<RequestShape> MakeShapes()
{
    using namespace DriverOp;
    std::vector<RequestShape> shapes(Last + 1);
    const auto define = [&](std::initializer_list<DriverOpcode> requests, const RequestShape& shape) {
        for (const DriverOpcode request : requests)
            shapes[request] = shape;
    };
    constexpr bool pushesText = true;

    define({AddLength, AppendLength}, {{Length}});
    define({Buffer}, {{BufferSize, Behind, Ahead, Timeout}});
    define({BuildKey, DuplicateKey, GetFileKey, PointerKey, RecordsKey, SetFileKey, SetKey}, {{Key1}});
    define({Open, Share}, {{Mode}});
    define({GetFilePointerLength, PutPointerLength}, {{Pointer, Length}});
    define({GetFilePointer, PutPointer, SetFileAtPointer}, {{Pointer}});
    define({GetKeyPointer, SetKeyPointer}, {{Key1, Pointer}});
    define({HoldSeconds, LockSeconds}, {{Seconds}});
    define({SetKeyKey}, {{Key1, Key2}});
    define({SetKeyKeyPointer}, {{Key1, Key2, Pointer}});
    define({Skip}, {{Records}});
    define({Null, SetNull, SetNoNull}, {{Field, Length}});
    define({Clear, Destroy}, {{Index}});
    define({BlobYield, BlobTake}, {{BlobNumber, Start, Stop}});
    define({BlobSize}, {{BlobNumber}});
    define({SetView}, {{Fields}});
    define({ResetViewFile}, {{File}});
    define({GetState}, {{SaveBlob}});
    define({RestoreState}, {{State, RestoreBuffer}});
    define({FreeState}, {{State}});
    define({StartTransaction, EndTransaction}, {{TransactionOpcode}});

    define({Copy, Rename, SetNulls}, {{}, {Text}});
    define({BuildDynamic}, {{Key1}, {FieldList}});
    define({BuildDynamicFilter}, {{Key1}, {FieldList, Text}});
    define({RegetFile, ResetFile}, {{}, {Position}});
    define({RegetKey, ResetKey}, {{Key1}, {Position}});
    define({SetProperty}, {{Index}, {Text, Property}});
    define({SetKeyProperty}, {{Key1, Index}, {Text, Property}});
    define({BlobSetProperty}, {{BlobNumber}, {Text, Property}});
    define({DoProperty}, {{}, {Property}});
    define({DoKeyProperty}, {{Key1, Index}, {Property}});
    define({DoBlobProperty}, {{BlobNumber}, {Property}});

    define({Name, PositionFile, GetNulls}, {{}, {}, pushesText});
    define({PositionKey}, {{Key1}, {}, pushesText});
    define({Send}, {{}, {Text}, pushesText});
    define({GetProperty}, {{Index}, {Property}, pushesText});
    define({GetKeyProperty}, {{Key1, Index}, {Property}, pushesText});
    define({BlobGetProperty}, {{BlobNumber}, {Property}, pushesText});
    return shapes;
}

const RequestShape& ShapeOf(int request)
{
    static const std::vector<RequestShape> shapes = MakeShapes();
    return shapes[request > 0 && request <= DriverOp::Last ? request : 0];
}

void Store(Parameters& parameters, Operand operand, const void* value)
{
    std::memcpy(reinterpret_cast<char*>(&parameters) + operand.offset, value, operand.width);
}

template <typename Value>
Value Load(const Parameters& parameters, Operand operand)
{
    Value value{};
    std::memcpy(&value, reinterpret_cast<const char*>(&parameters) + operand.offset, operand.width);
    return value;
}

std::vector<std::uint8_t> DescribeParameters()
{
    using TypeCode::Byte, TypeCode::Long, TypeCode::Reference, TypeCode::Ulong;
    constexpr struct {
        const char* label;
        std::uint8_t type;
        unsigned offset;
    } fields[] = {
        {"AHEAD", Long, Ahead.offset},
        {"BEHIND", Long, Behind.offset},
        {"BUFFER", Long, BufferSize.offset},
        {"FIELD", Long, Field.offset},
        {"FIELDLIST", Reference, FieldList.offset},
        {"FIELDS", Long, Fields.offset},
        {"FILE", Reference, File.offset},
        {"INDEX", Long, Index.offset},
        {"KEY1", Reference, Key1.offset},
        {"KEY2", Reference, Key2.offset},
        {"LEN", Long, Length.offset},
        {"OPENMODE", Long, Mode.offset},
        {"POINTER", Long, Pointer.offset},
        {"POSITION", Reference, Position.offset},
        {"PROPERTY", Reference, Property.offset},
        {"RECORDS", Long, Records.offset},
        {"SECONDS", Long, Seconds.offset},
        {"START", Ulong, Start.offset},
        {"STATE", Long, State.offset},
        {"STOP", Ulong, Stop.offset},
        {"TEXT", Reference, Text.offset},
        {"TIMEOUT", Long, Timeout.offset},
        {"RETURNSTR", Reference, offsetof(Parameters, returnText)},
        {"RETURNLONG", Long, offsetof(Parameters, returnLong)},
        {"RESTOREBUFFER", Byte, RestoreBuffer.offset},
        {"TRANSACTIONOPCODE", Long, TransactionOpcode.offset},
        {"SAVEBLOB", Byte, SaveBlob.offset},
        {"VIEW", Reference, offsetof(Parameters, view)},
        {"STOPOPERATION", Byte, offsetof(Parameters, stopOperation)},
    };

    TypeDescBuilder builder{true, false};
    builder.StartGroup(nullptr, nullptr);
    for (const auto& field : fields) {
        builder.SetOffset(field.offset);
        builder.AddSimple(field.type, field.label, nullptr);
    }
    builder.EndGroup();
    builder.EndDeclaration();
    return builder.Bytes();
}

} // namespace

const void* CallbackParametersDescriptor()
{
    static const std::vector<std::uint8_t> descriptor = DescribeParameters();
    return descriptor.data();
}

CallbackContext::CallbackContext(int request, RequestBlock& owner, RequestBlock& block, const RequestWord* arguments)
    : request{request}, shape{ShapeOf(request)}, block{block}, arguments{arguments}
{
    // The texts go back on the stack only for the driver, so none is left behind when it is not called.
    for (std::size_t i = 0; i < shape.texts.size(); ++i)
        texts[i] = PopText();
    FillParameters(owner, *this);
}

CallbackContext::CallbackContext(const CallbackContext& first, RequestBlock& owner)
    : request{first.request}, shape{first.shape}, block{first.block}, arguments{first.arguments}
{
    FillParameters(owner, first);
}

CallbackContext::~CallbackContext()
{
    std::free(const_cast<char*>(parameters.returnText.text));
}

void CallbackContext::FillParameters(RequestBlock& owner, const CallbackContext& textOwner)
{
    parameters.file = &owner;
    parameters.view = &block == &owner ? nullptr : &block;
    for (std::size_t i = 0; i < shape.texts.size(); ++i) {
        const TextReference text{textOwner.texts[i].data(), textOwner.texts[i].size()};
        Store(parameters, shape.texts[i], &text);
    }
    for (std::size_t i = 0; i < shape.arguments.size(); ++i)
        Store(parameters, shape.arguments[i], &arguments[i]);
}

void CallbackContext::CallDriver()
{
    for (auto operand = shape.texts.rbegin(); operand != shape.texts.rend(); ++operand) {
        const auto text = Load<TextReference>(parameters, *operand);
        PushText({text.text, text.text ? text.length : 0});
    }
    RequestWord words[kMostArguments]{};
    for (std::size_t i = 0; i < shape.arguments.size(); ++i)
        words[i] = Load<RequestWord>(parameters, shape.arguments[i]);

    // Arguments that have no place among the parameters reach the driver as they came.
    parameters.returnLong = block.entry(request, &block, shape.arguments.empty() ? arguments : words);
    if (shape.pushesText) {
        HeapText result{};
        Mor$PopTemp(&result);
        std::free(const_cast<char*>(parameters.returnText.text));
        parameters.returnText = {result.text, result.length};
    }
}

void CallbackContext::CopyTextResult(const CallbackContext& from)
{
    if (!shape.pushesText)
        return;
    HeapText copy{};
    Mor$loadstr(&copy, from.parameters.returnText.text, from.parameters.returnText.length);
    std::free(const_cast<char*>(parameters.returnText.text));
    parameters.returnText = {copy.text, copy.length};
}

void CallbackContext::PushTextResult()
{
    if (!shape.pushesText)
        return;
    const TextReference result = parameters.returnText;
    if (!result.text || result.length == 0)
        return Mor$PushNull();
    parameters.returnText = {};
    Mor$PushTemp(const_cast<char*>(result.text), result.length);
}
