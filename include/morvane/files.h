// The FILE, KEY, BLOB and VIEW statements. Each becomes one request to the driver of a FILE or VIEW block and answers
// the driver's result; the driver sets the error state. Those that take a KEY first go to the KEY's own file.
#pragma once

#include <morvane/api.h>
#include <morvane/file_blocks.h>

class Ufo;

// Runs the block's deferred initialisation when it is due, and routes the request. The request's further arguments
// follow the block.
MOR_API int DispatchFileRequest(int request, RequestBlock* block, ...);
// Hands a request to the driver by way of the block's callbacks.
MOR_API int RouteFileRequest(int request, RequestBlock* block, const RequestWord* arguments);

// 1 when the address, which may be stale, looks like a block that a driver is working on.
MOR_API int IsValidDriverBlock(const void* block);
// Lets the driver go on with a BUILD, when the block is valid.
MOR_API void FileBuildEvent(void* block);
// Tells the driver that a VIEW begins or ends its work on the file.
MOR_API int FileViewBracket(Mor_FCBBLK* file, int entering);

// Turns a byte-for-byte copy of a FILE declaration's whole storage into a closed file of its own.
MOR_API void Mor$THREAD_FILE(Mor_FCBBLK* copy, const Mor_FCBBLK* master);

// Ends the driver's work on the block, and that of the saved entry too. Null is allowed.
MOR_API int MOR$FILE_DESTROY(RequestBlock* block, int argument);
// Brings back the entry that FIXFORMAT replaced; error 80 when there is none.
MOR_API void Mor$FILE_UNFIXFORMAT(Mor_FCBBLK* file);

// The null requests for the field that an ANY refers to. For a null ANY they send nothing and answer 0.
MOR_API int Mor$FILE_NULL2(RequestBlock* block, const Ufo* field);
MOR_API int Mor$FILE_SETNULL2(RequestBlock* block, const Ufo* field);
MOR_API int Mor$FILE_SETNONULL2(RequestBlock* block, const Ufo* field);

// Opening, closing and whole files. OPEN and SHARE send the same request.
MOR_API int Mor$FILE_OPEN(RequestBlock* block, int mode);
MOR_API int Mor$FILE_SHARE(RequestBlock* block, int mode);
MOR_API int Mor$FILE_CLOSE(RequestBlock* block);
MOR_API int Mor$FILE_CREATE(RequestBlock* block);
MOR_API int Mor$FILE_REMOVE(RequestBlock* block);
MOR_API int Mor$FILE_EMPTY(RequestBlock* block);
MOR_API int Mor$FILE_PACK(RequestBlock* block);
MOR_API int Mor$FILE_FLUSH(RequestBlock* block);
MOR_API int Mor$FILE_STREAM(RequestBlock* block);
MOR_API int Mor$FILE_BUFFER(RequestBlock* block, int buffer, int behind, int ahead, int timeout);
MOR_API int Mor$FILE_BYTES(RequestBlock* block);
MOR_API int Mor$FILE_CLEAR(RequestBlock* block, int mode);
MOR_API int Mor$FILE_FIXFORMAT(RequestBlock* block);

// The driver pops the target's name.
MOR_API int Mor$FILE_COPY(RequestBlock* block);
MOR_API int Mor$FILE_RENAME(RequestBlock* block);

// The driver pushes its answer; for SEND it first pops the message.
MOR_API int Mor$FILE_NAME(RequestBlock* block);
MOR_API int Mor$FILE_SEND(RequestBlock* block);

// BUILD. For a dynamic index the driver pops the field list and then, in the last form, the filter.
MOR_API int Mor$FILE_BUILDf(RequestBlock* block);
MOR_API int Mor$FILE_BUILDk(Mor_KEYDESC* key);
MOR_API int Mor$FILE_BUILDks(Mor_KEYDESC* key);
MOR_API int Mor$FILE_BUILDksf(Mor_KEYDESC* key);

// Sequential reading.
MOR_API int Mor$FILE_SETf(RequestBlock* block);
MOR_API int Mor$FILE_SETfk(RequestBlock* block, Mor_KEYDESC* key);
MOR_API int Mor$FILE_SETfl(RequestBlock* block, int pointer);
MOR_API int Mor$FILE_SETk(Mor_KEYDESC* key);
MOR_API int Mor$FILE_SETkk(Mor_KEYDESC* key, Mor_KEYDESC* startKey);
MOR_API int Mor$FILE_SETkl(Mor_KEYDESC* key, int pointer);
MOR_API int Mor$FILE_SETkkl(Mor_KEYDESC* key, Mor_KEYDESC* startKey, int pointer);
MOR_API int Mor$FILE_NEXT(RequestBlock* block);
MOR_API int Mor$FILE_PREV(RequestBlock* block);
MOR_API int Mor$FILE_SKIP(RequestBlock* block, int count);
MOR_API int Mor$FILE_BOF(RequestBlock* block);
MOR_API int Mor$FILE_CEOF(RequestBlock* block);
MOR_API int Mor$VIEW_SETvl(RequestBlock* block, int fieldCount);
MOR_API int Mor$VIEW_RESETvf(RequestBlock* block, Mor_FCBBLK* file);

// Direct reading, pointers and counts.
MOR_API int Mor$FILE_GETfk(RequestBlock* block, Mor_KEYDESC* key);
MOR_API int Mor$FILE_GETfl(RequestBlock* block, int pointer);
MOR_API int Mor$FILE_GETflu(RequestBlock* block, int pointer, unsigned length);
MOR_API int Mor$FILE_GETkl(RequestBlock* block, Mor_KEYDESC* key, int pointer);
MOR_API int Mor$FILE_NOMEMO(RequestBlock* block);
MOR_API int Mor$FILE_POINTERf(RequestBlock* block);
MOR_API int Mor$FILE_POINTERk(Mor_KEYDESC* key);
MOR_API int Mor$FILE_RECORDSf(RequestBlock* block);
MOR_API int Mor$FILE_RECORDSk(Mor_KEYDESC* key);

// The driver pushes the position for POSITION, and pops it for RESET and REGET.
MOR_API int Mor$FILE_POSITIONf(RequestBlock* block);
MOR_API int Mor$FILE_POSITIONk(Mor_KEYDESC* key);
MOR_API int Mor$FILE_RESETf(RequestBlock* block);
MOR_API int Mor$FILE_RESETk(Mor_KEYDESC* key);
MOR_API int Mor$FILE_REGETf(RequestBlock* block);
MOR_API int Mor$FILE_REGETk(Mor_KEYDESC* key);

// Writing.
MOR_API int Mor$FILE_ADDf(RequestBlock* block);
MOR_API int Mor$FILE_ADDfu(RequestBlock* block, unsigned length);
MOR_API int Mor$FILE_APPENDf(RequestBlock* block);
MOR_API int Mor$FILE_APPENDfu(RequestBlock* block, unsigned length);
MOR_API int Mor$FILE_PUTf(RequestBlock* block);
MOR_API int Mor$FILE_PUTfl(RequestBlock* block, int pointer);
MOR_API int Mor$FILE_PUTflu(RequestBlock* block, int pointer, unsigned length);
MOR_API int Mor$FILE_DELETE(RequestBlock* block);
MOR_API int Mor$FILE_DUPLICATEf(RequestBlock* block);
MOR_API int Mor$FILE_DUPLICATEk(Mor_KEYDESC* key);

// Sharing with other users.
MOR_API int Mor$FILE_HOLDf(RequestBlock* block);
MOR_API int Mor$FILE_HOLDfi(RequestBlock* block, int seconds);
MOR_API int Mor$FILE_RELEASE(RequestBlock* block);
MOR_API int Mor$FILE_LOCKf(RequestBlock* block);
MOR_API int Mor$FILE_LOCKfi(RequestBlock* block, int seconds);
MOR_API int Mor$FILE_UNLOCK(RequestBlock* block);
MOR_API int Mor$FILE_WATCH(RequestBlock* block);

// Null fields. The driver pushes the nulls of the whole record for GETNULLS, and pops them for SETNULLS.
MOR_API int Mor$FILE_NULL(RequestBlock* block, void* field, unsigned length);
MOR_API int Mor$FILE_SETNULL(RequestBlock* block, void* field, unsigned length);
MOR_API int Mor$FILE_SETNONULL(RequestBlock* block, void* field, unsigned length);
MOR_API int Mor$FILE_GETNULLS(RequestBlock* block);
MOR_API int Mor$FILE_SETNULLS(RequestBlock* block);

// Saved states and SQL callbacks.
MOR_API int MOR$FILE_GETSTATE(RequestBlock* block, std::uint8_t saveBlobs);
MOR_API int MOR$FILE_RESTORESTATE(RequestBlock* block, int state, std::uint8_t restoreBuffer);
MOR_API int MOR$FILE_FREESTATE(RequestBlock* block, int state);
MOR_API int MOR$FILE_SQLCALLBACK(RequestBlock* block, void* callback, std::uint8_t detach);

// BLOBs, each named by its number.
MOR_API int Mor$BLOB_YIELD(RequestBlock* block, std::uint16_t blob, unsigned start, unsigned stop);
MOR_API int Mor$BLOB_TAKE(RequestBlock* block, std::uint16_t blob, unsigned start, unsigned stop);
MOR_API int Mor$BLOB_SIZE(RequestBlock* block, std::uint16_t blob);

// Properties. The caller pushes the property's number and then, to set it, the value; the driver pushes a value read.
MOR_API int Mor$FILE_SET_PROPERTY(RequestBlock* block, int index);
MOR_API int Mor$FILE_GET_PROPERTY(RequestBlock* block, int index);
MOR_API int Mor$FILE_DO_PROPERTY(RequestBlock* block);
MOR_API int Mor$KEY_SET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, int index);
MOR_API int Mor$KEY_GET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, int index);
MOR_API int Mor$KEY_DO_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, int index);
MOR_API int Mor$BLOB_SET_PROPERTY(RequestBlock* block, std::uint16_t blob);
MOR_API int Mor$BLOB_GET_PROPERTY(RequestBlock* block, std::uint16_t blob);
MOR_API int Mor$BLOB_DO_PROPERTY(RequestBlock* block, std::uint16_t blob);

// Properties of managed callers, whose argument only the driver understands.
MOR_API int Mor$FILE_DOTNET_SET_PROPERTY(RequestBlock* block, void* argument);
MOR_API int Mor$FILE_DOTNET_GET_PROPERTY(RequestBlock* block, void* argument);
MOR_API int Mor$KEY_DOTNET_SET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, void* argument);
MOR_API int Mor$KEY_DOTNET_GET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, void* argument);
