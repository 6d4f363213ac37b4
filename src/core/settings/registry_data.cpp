#include "core/settings/registry_data.h"

#include <morvane/decimal.h>
#include <morvane/int64.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Whoever wrote the value chose its size: bytes that it lacks count as zero.
template <typename Number>
Number LoadNumber(std::string_view data)
{
    Number number = 0;
    data.copy(reinterpret_cast<char*>(&number), sizeof number);
    return number;
}

template <typename Number>
std::string BytesOf(Number number)
{
    return {reinterpret_cast<const char*>(&number), sizeof number};
}

std::uint32_t ReadDword(const std::string& text)
{
    return std::strtoul(text.c_str(), nullptr, 10);
}

std::uint64_t ReadQword(const std::string& text)
{
    std::uint64_t number = 0;
    Mor$DPushCString(text.c_str());
    Mor$i64DPopU(&number);
    return number;
}

} // namespace

std::string RegistryDataToText(DWORD type, std::string_view data)
{
    if (data.empty())
        return {};
    switch (type) {
    case REG_NONE: return {};
    case REG_SZ:
    case REG_EXPAND_SZ: return std::string{data.substr(0, data.find('\0'))};
    case REG_DWORD: return std::to_string(LoadNumber<std::uint32_t>(data));
    case REG_DWORD_BIG_ENDIAN: return std::to_string(__builtin_bswap32(LoadNumber<std::uint32_t>(data)));
    case REG_QWORD: return std::to_string(LoadNumber<std::uint64_t>(data));
    default: return std::string{data};
    }
}

std::string TextToRegistryData(DWORD type, std::string_view text)
{
    const std::string unterminated{text.substr(0, text.find_last_not_of('\0') + 1)};
    switch (type) {
    case REG_BINARY: return std::string{text};
    case REG_SZ:
    case REG_EXPAND_SZ: return unterminated + '\0';
    case REG_MULTI_SZ: return unterminated + '\0' + '\0';
    case REG_DWORD: return BytesOf(ReadDword(unterminated));
    case REG_DWORD_BIG_ENDIAN: return BytesOf(__builtin_bswap32(ReadDword(unterminated)));
    case REG_QWORD: return BytesOf(ReadQword(unterminated));
    default: return {};
    }
}
