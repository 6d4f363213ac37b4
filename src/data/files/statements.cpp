// The statements that do no more than send one request.
#include "data/files/dispatch.h"

int Mor$FILE_OPEN(RequestBlock* block, int mode)
{
    return SendRequest(DriverOp::Open, block, mode);
}

int Mor$FILE_SHARE(RequestBlock* block, int mode)
{
    return SendRequest(DriverOp::Open, block, mode);
}

int Mor$FILE_CLOSE(RequestBlock* block)
{
    return SendRequest(DriverOp::Close, block);
}

int Mor$FILE_CREATE(RequestBlock* block)
{
    return SendRequest(DriverOp::Create, block);
}

int Mor$FILE_REMOVE(RequestBlock* block)
{
    return SendRequest(DriverOp::Remove, block);
}

int Mor$FILE_EMPTY(RequestBlock* block)
{
    return SendRequest(DriverOp::Empty, block);
}

int Mor$FILE_PACK(RequestBlock* block)
{
    return SendRequest(DriverOp::Pack, block);
}

int Mor$FILE_FLUSH(RequestBlock* block)
{
    return SendRequest(DriverOp::Flush, block);
}

int Mor$FILE_STREAM(RequestBlock* block)
{
    return SendRequest(DriverOp::Stream, block);
}

int Mor$FILE_BUFFER(RequestBlock* block, int buffer, int behind, int ahead, int timeout)
{
    return SendRequest(DriverOp::Buffer, block, buffer, behind, ahead, timeout);
}

int Mor$FILE_BYTES(RequestBlock* block)
{
    return SendRequest(DriverOp::Bytes, block);
}

int Mor$FILE_CLEAR(RequestBlock* block, int mode)
{
    return SendRequest(DriverOp::Clear, block, mode);
}

int Mor$FILE_FIXFORMAT(RequestBlock* block)
{
    return SendRequest(DriverOp::FixFormat, block);
}

int Mor$FILE_COPY(RequestBlock* block)
{
    return SendRequest(DriverOp::Copy, block);
}

int Mor$FILE_RENAME(RequestBlock* block)
{
    return SendRequest(DriverOp::Rename, block);
}

int Mor$FILE_NAME(RequestBlock* block)
{
    return SendRequest(DriverOp::Name, block);
}

int Mor$FILE_SEND(RequestBlock* block)
{
    return SendRequest(DriverOp::Send, block);
}

int Mor$FILE_BUILDf(RequestBlock* block)
{
    return SendRequest(DriverOp::BuildFile, block);
}

int Mor$FILE_BUILDk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::BuildKey, key->file, key);
}

int Mor$FILE_BUILDks(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::BuildDynamic, key->file, key);
}

int Mor$FILE_BUILDksf(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::BuildDynamicFilter, key->file, key);
}

int Mor$FILE_SETf(RequestBlock* block)
{
    return SendRequest(DriverOp::SetFile, block);
}

int Mor$FILE_SETfk(RequestBlock* block, Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::SetFileKey, block, key);
}

int Mor$FILE_SETfl(RequestBlock* block, int pointer)
{
    return SendRequest(DriverOp::SetFileAtPointer, block, pointer);
}

int Mor$FILE_SETk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::SetKey, key->file, key);
}

int Mor$FILE_SETkk(Mor_KEYDESC* key, Mor_KEYDESC* startKey)
{
    return SendRequest(DriverOp::SetKeyKey, key->file, key, startKey);
}

int Mor$FILE_SETkl(Mor_KEYDESC* key, int pointer)
{
    return SendRequest(DriverOp::SetKeyPointer, key->file, key, pointer);
}

int Mor$FILE_SETkkl(Mor_KEYDESC* key, Mor_KEYDESC* startKey, int pointer)
{
    return SendRequest(DriverOp::SetKeyKeyPointer, key->file, key, startKey, pointer);
}

int Mor$FILE_NEXT(RequestBlock* block)
{
    return SendRequest(DriverOp::Next, block);
}

int Mor$FILE_PREV(RequestBlock* block)
{
    return SendRequest(DriverOp::Previous, block);
}

int Mor$FILE_SKIP(RequestBlock* block, int count)
{
    return SendRequest(DriverOp::Skip, block, count);
}

int Mor$FILE_BOF(RequestBlock* block)
{
    return SendRequest(DriverOp::Bof, block);
}

int Mor$FILE_CEOF(RequestBlock* block)
{
    return SendRequest(DriverOp::Eof, block);
}

int Mor$VIEW_SETvl(RequestBlock* block, int fieldCount)
{
    return SendRequest(DriverOp::SetView, block, fieldCount);
}

int Mor$VIEW_RESETvf(RequestBlock* block, Mor_FCBBLK* file)
{
    return SendRequest(DriverOp::ResetViewFile, block, file);
}

int Mor$FILE_GETfk(RequestBlock* block, Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::GetFileKey, block, key);
}

int Mor$FILE_GETfl(RequestBlock* block, int pointer)
{
    return SendRequest(DriverOp::GetFilePointer, block, pointer);
}

int Mor$FILE_GETflu(RequestBlock* block, int pointer, unsigned length)
{
    return SendRequest(DriverOp::GetFilePointerLength, block, pointer, length);
}

int Mor$FILE_GETkl(RequestBlock* block, Mor_KEYDESC* key, int pointer)
{
    return SendRequest(DriverOp::GetKeyPointer, block, key, pointer);
}

int Mor$FILE_NOMEMO(RequestBlock* block)
{
    return SendRequest(DriverOp::NoMemo, block);
}

int Mor$FILE_POINTERf(RequestBlock* block)
{
    return SendRequest(DriverOp::PointerFile, block);
}

int Mor$FILE_POINTERk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::PointerKey, key->file, key);
}

int Mor$FILE_RECORDSf(RequestBlock* block)
{
    return SendRequest(DriverOp::RecordsFile, block);
}

int Mor$FILE_RECORDSk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::RecordsKey, key->file, key);
}

int Mor$FILE_POSITIONf(RequestBlock* block)
{
    return SendRequest(DriverOp::PositionFile, block);
}

int Mor$FILE_POSITIONk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::PositionKey, key->file, key);
}

int Mor$FILE_RESETf(RequestBlock* block)
{
    return SendRequest(DriverOp::ResetFile, block);
}

int Mor$FILE_RESETk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::ResetKey, key->file, key);
}

int Mor$FILE_REGETf(RequestBlock* block)
{
    return SendRequest(DriverOp::RegetFile, block);
}

int Mor$FILE_REGETk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::RegetKey, key->file, key);
}

int Mor$FILE_ADDf(RequestBlock* block)
{
    return SendRequest(DriverOp::Add, block);
}

int Mor$FILE_ADDfu(RequestBlock* block, unsigned length)
{
    return SendRequest(DriverOp::AddLength, block, length);
}

int Mor$FILE_APPENDf(RequestBlock* block)
{
    return SendRequest(DriverOp::Append, block);
}

int Mor$FILE_APPENDfu(RequestBlock* block, unsigned length)
{
    return SendRequest(DriverOp::AppendLength, block, length);
}

int Mor$FILE_PUTf(RequestBlock* block)
{
    return SendRequest(DriverOp::Put, block);
}

int Mor$FILE_PUTfl(RequestBlock* block, int pointer)
{
    return SendRequest(DriverOp::PutPointer, block, pointer);
}

int Mor$FILE_PUTflu(RequestBlock* block, int pointer, unsigned length)
{
    return SendRequest(DriverOp::PutPointerLength, block, pointer, length);
}

int Mor$FILE_DELETE(RequestBlock* block)
{
    return SendRequest(DriverOp::Delete, block);
}

int Mor$FILE_DUPLICATEf(RequestBlock* block)
{
    return SendRequest(DriverOp::Duplicate, block);
}

int Mor$FILE_DUPLICATEk(Mor_KEYDESC* key)
{
    return SendRequest(DriverOp::DuplicateKey, key->file, key);
}

int Mor$FILE_HOLDf(RequestBlock* block)
{
    return SendRequest(DriverOp::Hold, block);
}

int Mor$FILE_HOLDfi(RequestBlock* block, int seconds)
{
    return SendRequest(DriverOp::HoldSeconds, block, seconds);
}

int Mor$FILE_RELEASE(RequestBlock* block)
{
    return SendRequest(DriverOp::Release, block);
}

int Mor$FILE_LOCKf(RequestBlock* block)
{
    return SendRequest(DriverOp::Lock, block);
}

int Mor$FILE_LOCKfi(RequestBlock* block, int seconds)
{
    return SendRequest(DriverOp::LockSeconds, block, seconds);
}

int Mor$FILE_UNLOCK(RequestBlock* block)
{
    return SendRequest(DriverOp::Unlock, block);
}

int Mor$FILE_WATCH(RequestBlock* block)
{
    return SendRequest(DriverOp::Watch, block);
}

int Mor$FILE_NULL(RequestBlock* block, void* field, unsigned length)
{
    return SendRequest(DriverOp::Null, block, field, length);
}

int Mor$FILE_SETNULL(RequestBlock* block, void* field, unsigned length)
{
    return SendRequest(DriverOp::SetNull, block, field, length);
}

int Mor$FILE_SETNONULL(RequestBlock* block, void* field, unsigned length)
{
    return SendRequest(DriverOp::SetNoNull, block, field, length);
}

int Mor$FILE_GETNULLS(RequestBlock* block)
{
    return SendRequest(DriverOp::GetNulls, block);
}

int Mor$FILE_SETNULLS(RequestBlock* block)
{
    return SendRequest(DriverOp::SetNulls, block);
}

int MOR$FILE_GETSTATE(RequestBlock* block, std::uint8_t saveBlobs)
{
    return SendRequest(DriverOp::GetState, block, saveBlobs);
}

int MOR$FILE_RESTORESTATE(RequestBlock* block, int state, std::uint8_t restoreBuffer)
{
    return SendRequest(DriverOp::RestoreState, block, state, restoreBuffer);
}

int MOR$FILE_FREESTATE(RequestBlock* block, int state)
{
    return SendRequest(DriverOp::FreeState, block, state);
}

int MOR$FILE_SQLCALLBACK(RequestBlock* block, void* callback, std::uint8_t detach)
{
    return SendRequest(DriverOp::SqlCallback, block, callback, detach);
}

int Mor$BLOB_YIELD(RequestBlock* block, std::uint16_t blob, unsigned start, unsigned stop)
{
    return SendRequest(DriverOp::BlobYield, block, blob, start, stop);
}

int Mor$BLOB_TAKE(RequestBlock* block, std::uint16_t blob, unsigned start, unsigned stop)
{
    return SendRequest(DriverOp::BlobTake, block, blob, start, stop);
}

int Mor$BLOB_SIZE(RequestBlock* block, std::uint16_t blob)
{
    return SendRequest(DriverOp::BlobSize, block, blob);
}

int Mor$FILE_SET_PROPERTY(RequestBlock* block, int index)
{
    return SendRequest(DriverOp::SetProperty, block, index);
}

int Mor$FILE_GET_PROPERTY(RequestBlock* block, int index)
{
    return SendRequest(DriverOp::GetProperty, block, index);
}

int Mor$FILE_DO_PROPERTY(RequestBlock* block)
{
    return SendRequest(DriverOp::DoProperty, block);
}

int Mor$KEY_SET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, int index)
{
    return SendRequest(DriverOp::SetKeyProperty, block, key, index);
}

int Mor$KEY_GET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, int index)
{
    return SendRequest(DriverOp::GetKeyProperty, block, key, index);
}

int Mor$KEY_DO_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, int index)
{
    return SendRequest(DriverOp::DoKeyProperty, block, key, index);
}

int Mor$BLOB_SET_PROPERTY(RequestBlock* block, std::uint16_t blob)
{
    return SendRequest(DriverOp::BlobSetProperty, block, blob);
}

int Mor$BLOB_GET_PROPERTY(RequestBlock* block, std::uint16_t blob)
{
    return SendRequest(DriverOp::BlobGetProperty, block, blob);
}

int Mor$BLOB_DO_PROPERTY(RequestBlock* block, std::uint16_t blob)
{
    return SendRequest(DriverOp::DoBlobProperty, block, blob);
}

int Mor$FILE_DOTNET_SET_PROPERTY(RequestBlock* block, void* argument)
{
    return SendRequest(DriverOp::DotNetSetProperty, block, argument);
}

int Mor$FILE_DOTNET_GET_PROPERTY(RequestBlock* block, void* argument)
{
    return SendRequest(DriverOp::DotNetGetProperty, block, argument);
}

int Mor$KEY_DOTNET_SET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, void* argument)
{
    return SendRequest(DriverOp::DotNetSetKeyProperty, block, key, argument);
}

int Mor$KEY_DOTNET_GET_PROPERTY(RequestBlock* block, Mor_KEYDESC* key, void* argument)
{
    return SendRequest(DriverOp::DotNetGetKeyProperty, block, key, argument);
}
