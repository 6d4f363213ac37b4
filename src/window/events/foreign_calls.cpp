#include <morvane/event_builtins.h>
#include <morvane/foreign_calls.h>
#include <morvane/threads.h>

MOR_API int MorThread()
{
    return Mor$THREAD();
}

MOR_API void MorNotify(std::int32_t code, std::int32_t thread, std::int32_t parameter)
{
    Mor$NOTIFY(code, thread, parameter);
}

MOR_API std::int32_t MorNotification(std::uint32_t* code, std::int32_t* thread, std::int32_t* parameter)
{
    return Mor$NOTIFICATION(code, thread, parameter);
}
