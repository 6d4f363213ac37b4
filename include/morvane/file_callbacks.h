// Objects of the program that watch, change, stop or fail the requests for a FILE or a VIEW.
#pragma once

#include <morvane/api.h>
#include <morvane/file_blocks.h>

// A request as callbacks see it. Only the fields that the request uses are filled.
#pragma pack(push, 1)
struct FileCallbackParameters {
    std::int32_t ahead;
    std::int32_t behind;
    std::int32_t buffer;
    void* field;
    TextReference fieldList;
    std::int32_t fields;
    RequestBlock* file; // the block to which the callback is attached
    std::int32_t index;
    Mor_KEYDESC* key1;
    Mor_KEYDESC* key2;
    std::int32_t length;
    std::int32_t openMode;
    std::int32_t pointer;
    TextReference position;
    TextReference property;
    std::int32_t records;
    std::int32_t seconds;
    std::uint32_t start;
    std::int32_t state;
    std::uint32_t stop;
    TextReference text;
    std::int32_t timeout;
    TextReference returnText; // a heap block: a callback that puts another in its place frees the old one
    std::int32_t returnLong;
    std::uint8_t restoreBuffer;
    std::int32_t transactionOpcode;
    std::uint8_t saveBlob;
    RequestBlock* view;         // the request's block, when the callback is attached to its primary file
    std::uint8_t stopOperation; // set it to skip the driver and all further callbacks
};
#pragma pack(pop)
static_assert(sizeof(FileCallbackParameters) == 127 && offsetof(FileCallbackParameters, position) == 56);
static_assert(offsetof(FileCallbackParameters, returnText) == 104 && offsetof(FileCallbackParameters, view) == 122);

// An answer of 0 fails the request with error 100, and with the two terminated texts that the callback has left in the
// buffers as FILEERRORMSG and FILEERRORCODE. After such an answer from BeforeRequest the driver is not called.
class FileCallback {
public:
    virtual std::uint8_t MOR_CDECL BeforeRequest(int request, FileCallbackParameters* parameters, unsigned size,
                                                 char* message, unsigned messageSize, char* code, unsigned codeSize,
                                                 const void* descriptor) = 0;
    virtual std::uint8_t MOR_CDECL AfterRequest(int request, FileCallbackParameters* parameters, unsigned size,
                                                char* message, unsigned messageSize, char* code, unsigned codeSize,
                                                const void* descriptor) = 0;

protected:
    ~FileCallback() = default;
};

// Attaches a callback, which hears of it through AfterRequest, or detaches it if its BeforeRequest agrees. The request
// is DriverOp::CallbackChange. The callback stays the caller's.
MOR_API void MOR$FILE_CALLBACK(RequestBlock* block, FileCallback* callback, std::uint8_t detach);
