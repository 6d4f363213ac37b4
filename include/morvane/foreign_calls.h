// Three built-ins under names that other languages can spell.
#pragma once

#include <morvane/api.h>

#include <cstdint>

// Mor$THREAD.
MOR_API int MorThread();
// Mor$NOTIFY.
MOR_API void MorNotify(std::int32_t code, std::int32_t thread, std::int32_t parameter);
// Mor$NOTIFICATION.
MOR_API std::int32_t MorNotification(std::uint32_t* code, std::int32_t* thread, std::int32_t* parameter);
