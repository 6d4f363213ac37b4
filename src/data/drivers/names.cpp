// The names that logs and messages give to requests and field types.
#include <morvane/file_driver.h>
#include <morvane/type_codes.h>

namespace {

// clang-format off
constexpr const char* kRequestNames[] = {
    "(0)", "ADD", "BOF", "BUILDfile", "APPEND", "BUILDdyn", "BUILDkey", "CLOSE", "COMMIT", "COPY",
    "CREATE", "DELETE", "DUPLICATE", "EMPTY", "EOF", "GETfilekey", "GETfileptr", "GETkeyptr", "HOLDfile",
    "HOLDfilesec", "LOCKfile", "LOCKfilesec", "LOGOUT", "NAME", "NEXT", "OPEN", "PACK", "POINTERfile", "POINTERkey",
    "FLUSH", "PUT", "PREVIOUS", "RECORDSfile", "RECORDSkey", "BUILDdynfilter", "STARTRAN", "RELEASE", "REMOVE",
    "RENAME", "ENDTRAN", "ROLLBACK", "SETfile", "SETfilekey", "SETfileptr", "SETkey", "SETkeykey", "SETkeyptr",
    "SETkeykeyptr", "SHARE", "SKIP", "UNLOCK", "ADDfilelen", "BYTES", "GETfileptrlen", "PUTfileptr",
    "PUTfileptrlen", "STREAM", "DUPLICATEkey", "WATCH", "APPENDlen", "SEND", "POSITIONfile", "POSITIONkey",
    "RESETfile", "RESETkey", "NOMEMO", "REGETfile", "REGETkey", "NULL", "SETNULL", "SETNONULL", "SET_PROPERTY",
    "GET_PROPERTY", "QUERY_KEY", "QUERY_VIEW", "BLOB_YIELD", "BLOB_TAKE", "BLOB_SIZE", "BLOB_SET_PROP",
    "BLOB_GET_PROP", "BUFFER", "SETview", "CLEAR", "RESETviewfile", "BUILDevent", "SETPROPERTYkey",
    "GETPROPERTYkey", "Internal87", "DO_PROPERTY", "DOPROPERTYkey", "DOPROPERTYblob", "Internal91", "INVIEW",
    "ENDVIEW", "Internal94", "COUNTRECORDS", "GETNULLS", "SETNULLS", "GETSTATE", "RESTORESTATE", "Internal100",
    "(101)", "FREESTATE", "SQLCALLBACK", "DESTROY",
};

constexpr const char* kTypeNames[] = {
    "END", "BYTE", "SHORT", "USHORT", "DATE", "TIME", "LONG", "ULONG", "SREAL", "REAL", "DECIMAL", "PDECIMAL",
    "DUM1", "BFLOAT4", "BFLOAT8", "ANY", "TEMPUFO", "(17)", "STRING", "CSTRING", "PSTRING", "MEMO", "GROUP",
    "CLASS", "ARRAY", "FIELD", "QUEUE", "BLOB", "STACKSTR", "PICTURE", "STDNUM",
};
// clang-format on
static_assert(std::size(kRequestNames) == DriverOp::Destroy + 1 && std::size(kTypeNames) == TypeCode::StdNum + 1);

} // namespace

const char* drv_GetOpcodeName(int request)
{
    return request >= 0 && request < std::ssize(kRequestNames) ? kRequestNames[request] : "";
}

const char* drv_GetTypeName(int code)
{
    return code >= 0 && code < std::ssize(kTypeNames) ? kTypeNames[code] : "UNKNOWN";
}
