#include <morvane/registry.h>

#include "support/records.h"
#include "support/values.h"

#include <morvane/errors.h>
#include <morvane/queue.h>
#include <morvane/ufo_values.h>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Everything happens below a key of the test's own, which serves as the root.
class Registry : public testing::Test {
protected:
    Registry() { RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &root); }
    ~Registry() override
    {
        EXPECT_TRUE(mark.Reached());
        RegCloseKey(root);
        RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    }

    long Put(std::string_view key, std::string_view name, std::string_view value, long valueType = REG_SZ)
    {
        Push(value, name, key);
        return Mor$PUTREG(root, valueType);
    }

    std::string Get(std::string_view key, std::string_view name)
    {
        Push(name, key);
        Mor$GETREG(root, &type);
        return Pop();
    }

    int Delete(std::string_view key, std::string_view name = "")
    {
        Push(name, key);
        Mor$DELETEREG(root);
        return Mor$ERRORCODE();
    }

    const std::string path = "Software\\MorRUN test " + std::to_string(GetCurrentProcessId());
    HKEY root = nullptr;
    ValueUfo type;
    StackMark mark;
};

TEST_F(Registry, KeepsEveryType)
{
    const struct {
        long type;
        std::string put, stored, got;
    } cases[] = {
        {REG_SZ, "abc\0  "s, "abc\0"s, "abc"},
        {REG_EXPAND_SZ, "%PATH%", "%PATH%\0"s, "%PATH%"},
        {REG_MULTI_SZ, "a\0b\0"s, "a\0b\0\0"s, "a\0b\0\0"s},
        {REG_BINARY, "\1\0\0\0"s, "\1\0\0\0"s, "\1\0\0\0"s},
        {REG_BINARY, "\1\0\2\0\0"s, "\1\0\2\0\0"s, "\1\0\2\0\0"s},
        {REG_DWORD, "4294967295", "\xFF\xFF\xFF\xFF", "4294967295"},
        {REG_DWORD, "12abc", "\x0C\0\0\0"s, "12"},
        {REG_DWORD_BIG_ENDIAN, "255", "\0\0\0\xFF"s, "255"},
        {REG_QWORD, "18446744073709551614", "\xFE" + std::string(7, '\xFF'), "18446744073709551614"},
        {REG_NONE, "x", "", ""},
        {REG_RESOURCE_LIST, "x", "", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Put("", "Value ", row.put, row.type), 0);
        char data[16];
        DWORD size = sizeof data;
        ASSERT_EQ(RegQueryValueExA(root, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), 0);
        EXPECT_EQ(std::string(data, size), row.stored) << row.type;
        EXPECT_EQ(Get("", "Value"), row.got);
        EXPECT_EQ(type.Long(), row.type);
    }
}

TEST_F(Registry, ReadsOnlyTheBytesThatAShortValueHas)
{
    const BYTE data[] = {1, 2};
    for (const auto& [valueType, expected] :
         {std::pair{REG_DWORD, "513"}, {REG_QWORD, "513"}, {REG_DWORD_BIG_ENDIAN, "16908288"}}) {
        RegSetValueExA(root, "Short", 0, valueType, data, sizeof data);
        EXPECT_EQ(Get("", "Short"), expected);
    }
}

TEST_F(Registry, FailuresSetTheErrorAndTakeTheirTexts)
{
    for (const char* key : {"", "Missing"}) {
        type.Assign(9);
        EXPECT_EQ(Get(key, "Nothing"), "");
        EXPECT_EQ(Mor$ERRORCODE(), 2);
        EXPECT_EQ(type.Long(), 0);
        EXPECT_EQ(Delete(key, "Nothing"), 2);
    }
    Push("value", "name", "key");
    EXPECT_EQ(Mor$PUTREG(nullptr, REG_SZ), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Mor$ERRORCODE(), 30);
}

TEST_F(Registry, DeletesOnlyWhatIsNamed)
{
    Put("A\\B\\C\\D", "deep", "1");
    Put("A\\B", "kept", "2");
    Put("A\\B", "dropped", "3");
    for (const char* nothing : {"", "\\", "\\\\", "Missing"})
        EXPECT_EQ(Delete(nothing), 2) << nothing;
    EXPECT_EQ(Delete("A\\B", "dropped"), 0);
    EXPECT_EQ(Delete("A\\B\\C"), 0);
    EXPECT_EQ(Get("A\\B\\C\\D", "deep") + Get("A\\B", "dropped") + Get("A\\B", "kept"), "2");
    EXPECT_EQ(Delete("A"), 0);
    EXPECT_EQ(Get("A\\B", "kept"), "");
}

TEST_F(Registry, ListsNamesIntoAQueue)
{
    Put("K\\One", "", "");
    Put("K\\Two", "", "");
    Put("K", "Colour", "red");
    DeclaredRecord entry{Declare::String("Name", 20)};
    QueueBlock queue{entry.data(), entry.descriptor(), nullptr, entry.size()};
    const auto listed = [&](void (*list)(HKEY, QueueBlock*), const char* key) {
        Push(key);
        list(root, &queue);
        std::string names = std::to_string(Mor$ERRORCODE());
        for (long position = 1; Mor$GETqueueptr(&queue, position), Mor$ERRORCODE() == 0; ++position)
            names += ' ' + entry.Get("Name");
        return names;
    };
    EXPECT_EQ(listed(Mor$GETREGSUBKEYS, "K"), "0 One Two");
    EXPECT_EQ(listed(Mor$GETREGVALUES, "K"), "0 Colour");
    EXPECT_EQ(listed(Mor$GETREGVALUES, "Missing"), "2");
    Push("K");
    Mor$GETREGVALUES(root, nullptr);
    Mor$FREEqueue(&queue);
}

} // namespace
