// The statements reach the driver with their request numbers and arguments, through the callbacks when a file has
// them, and LOGOUT, COMMIT and ROLLBACK send the requests that span several files.
#include "recording_driver.h"
#include "support/files/file_errors.h"
#include "support/records.h"
#include "support/test_thread.h"

#include <morvane/file_callbacks.h>
#include <morvane/file_driver.h>
#include <morvane/file_operations.h>
#include <morvane/files.h>
#include <morvane/transactions.h>
#include <morvane/any.h>
#include <morvane/type_codes.h>
#include <morvane/ufo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <utility>
#include <morvane/threads.h>

using namespace DriverOp;

namespace {

// Names the requests whose statement answers with a text as well as a number. The table test pops
// one text for each of them; a request left out here would keep its answer on the stack, and the
// final stack mark check would fail.
bool LeavesText(int request)
{
    // GetNulls belongs here although its statement takes no operand: what counts is the text left
    // behind, not the text taken.
    for (int leaving :
         {Name, Send, PositionFile, PositionKey, GetProperty, GetKeyProperty, BlobGetProperty, GetNulls}) {
        if (request == leaving)
            return true;
    }
    return false;
}

class Dispatch : public testing::Test {
protected:
    // The recording is shared by the tests, so it is emptied on both sides of each one. This body
    // runs after the member file is built but before a derived fixture's constructor, so requests
    // sent by the Transactions constructor are not dropped here.
    Dispatch() { Recording::Clear(); }
    ~Dispatch() override { Recording::Clear(); }

    // The label A1 is what the recorded sequences print before the colon, and the driver entry
    // decides which recorder answers.
    RecordedFile file{"A1", Recording::DriverA};
};

// One row of the statement table. The expected result is not a column, because it follows from the
// request number: 1000 plus that number.
struct EntryRow {
    // Serves only as the label printed when a check of this row fails.
    const char* statement;
    std::function<int(RecordedFile&)> call;
    int request;
    // Only as many leading words as are listed here get compared. An empty list therefore checks
    // no words at all; it does not prove that none were sent.
    std::vector<RequestWord> words;
    // Texts appear in the order in which the driver takes them, last pushed first. Rows without
    // text operands leave this out and so expect none.
    std::vector<std::string> texts{};
};

TEST_F(Dispatch, SendsEachStatementWithItsRequestAndArguments)
{
    // Key requests carry the address of the key descriptor as a plain word, so the expected value
    // is computed from the file under test.
    const auto key = [](RecordedFile& f) { return reinterpret_cast<RequestWord>(&f.key); };
    int fieldValue = 0;
    // The address of a local variable stands for a field; the expected words hold the address, not
    // the value 0 stored there.
    const auto field = reinterpret_cast<RequestWord>(&fieldValue);
    // Supplies a second key with a different address, so that a swap of the two keys in SET key
    // key would show. It must outlive the rows, whose lambdas capture it by reference.
    RecordedFile other{"A2", Recording::DriverA};
    const EntryRow rows[] = {
        {"ADD", [](RecordedFile& f) { return Mor$FILE_ADDf(f); }, Add, {}},
        {"BOF", [](RecordedFile& f) { return Mor$FILE_BOF(f); }, Bof, {}},
        {"BUILD", [](RecordedFile& f) { return Mor$FILE_BUILDf(f); }, BuildFile, {}},
        {"APPEND", [](RecordedFile& f) { return Mor$FILE_APPENDf(f); }, Append, {}},
        {"BUILD dynamic",
         [](RecordedFile& f) {
             Push("+Name");
             return Mor$FILE_BUILDks(&f.key);
         },
         BuildDynamic,
         {key(file)},
         {"+Name"}},
        {"BUILD key", [](RecordedFile& f) { return Mor$FILE_BUILDk(&f.key); }, BuildKey, {key(file)}},
        {"CLOSE", [](RecordedFile& f) { return Mor$FILE_CLOSE(f); }, Close, {}},
        {"COPY",
         [](RecordedFile& f) {
             Push("target");
             return Mor$FILE_COPY(f);
         },
         Copy,
         {},
         {"target"}},
        {"CREATE", [](RecordedFile& f) { return Mor$FILE_CREATE(f); }, Create, {}},
        {"DELETE", [](RecordedFile& f) { return Mor$FILE_DELETE(f); }, Delete, {}},
        {"DUPLICATE", [](RecordedFile& f) { return Mor$FILE_DUPLICATEf(f); }, Duplicate, {}},
        {"EMPTY", [](RecordedFile& f) { return Mor$FILE_EMPTY(f); }, Empty, {}},
        {"EOF", [](RecordedFile& f) { return Mor$FILE_CEOF(f); }, Eof, {}},
        {"GET key", [](RecordedFile& f) { return Mor$FILE_GETfk(f, &f.key); }, GetFileKey, {key(file)}},
        {"GET pointer", [](RecordedFile& f) { return Mor$FILE_GETfl(f, 77); }, GetFilePointer, {77}},
        {"GET key pointer",
         [](RecordedFile& f) { return Mor$FILE_GETkl(f, &f.key, 78); },
         GetKeyPointer,
         {key(file), 78}},
        {"HOLD", [](RecordedFile& f) { return Mor$FILE_HOLDf(f); }, Hold, {}},
        {"HOLD seconds", [](RecordedFile& f) { return Mor$FILE_HOLDfi(f, 5); }, HoldSeconds, {5}},
        {"LOCK", [](RecordedFile& f) { return Mor$FILE_LOCKf(f); }, Lock, {}},
        {"LOCK seconds", [](RecordedFile& f) { return Mor$FILE_LOCKfi(f, 6); }, LockSeconds, {6}},
        {"NAME", [](RecordedFile& f) { return Mor$FILE_NAME(f); }, Name, {}},
        {"NEXT", [](RecordedFile& f) { return Mor$FILE_NEXT(f); }, Next, {}},
        {"SEND",
         [](RecordedFile& f) {
             Push("READS");
             return Mor$FILE_SEND(f);
         },
         Send,
         {},
         {"READS"}},
        {"OPEN", [](RecordedFile& f) { return Mor$FILE_OPEN(f, 0x42); }, Open, {0x42}},
        {"SHARE", [](RecordedFile& f) { return Mor$FILE_SHARE(f, 0x22); }, Open, {0x22}},
        {"PACK", [](RecordedFile& f) { return Mor$FILE_PACK(f); }, Pack, {}},
        {"POINTER", [](RecordedFile& f) { return Mor$FILE_POINTERf(f); }, PointerFile, {}},
        {"POINTER key", [](RecordedFile& f) { return Mor$FILE_POINTERk(&f.key); }, PointerKey, {key(file)}},
        {"FLUSH", [](RecordedFile& f) { return Mor$FILE_FLUSH(f); }, Flush, {}},
        {"PUT", [](RecordedFile& f) { return Mor$FILE_PUTf(f); }, Put, {}},
        {"PREVIOUS", [](RecordedFile& f) { return Mor$FILE_PREV(f); }, Previous, {}},
        {"RECORDS", [](RecordedFile& f) { return Mor$FILE_RECORDSf(f); }, RecordsFile, {}},
        {"RECORDS key", [](RecordedFile& f) { return Mor$FILE_RECORDSk(&f.key); }, RecordsKey, {key(file)}},
        {"BUILD dynamic filter",
         [](RecordedFile& f) {
             // The stack gives back the last text first: with the filter pushed before the key,
             // the driver sees "+Name" and then "Total > 5".
             Push("Total > 5", "+Name");
             return Mor$FILE_BUILDksf(&f.key);
         },
         BuildDynamicFilter,
         {key(file)},
         {"+Name", "Total > 5"}},
        {"RELEASE", [](RecordedFile& f) { return Mor$FILE_RELEASE(f); }, Release, {}},
        {"REMOVE", [](RecordedFile& f) { return Mor$FILE_REMOVE(f); }, Remove, {}},
        {"RENAME",
         [](RecordedFile& f) {
             Push("new name");
             return Mor$FILE_RENAME(f);
         },
         Rename,
         {},
         {"new name"}},
        {"SET", [](RecordedFile& f) { return Mor$FILE_SETf(f); }, SetFile, {}},
        {"SET file key", [](RecordedFile& f) { return Mor$FILE_SETfk(f, &f.key); }, SetFileKey, {key(file)}},
        {"SET pointer", [](RecordedFile& f) { return Mor$FILE_SETfl(f, 9); }, SetFileAtPointer, {9}},
        {"SET key", [](RecordedFile& f) { return Mor$FILE_SETk(&f.key); }, SetKey, {key(file)}},
        {"SET key key",
         [&](RecordedFile& f) { return Mor$FILE_SETkk(&f.key, &other.key); },
         SetKeyKey,
         {key(file), key(other)}},
        {"SET key pointer", [](RecordedFile& f) { return Mor$FILE_SETkl(&f.key, 10); }, SetKeyPointer, {key(file), 10}},
        {"SET key key pointer",
         [&](RecordedFile& f) { return Mor$FILE_SETkkl(&f.key, &other.key, 11); },
         SetKeyKeyPointer,
         {key(file), key(other), 11}},
        {"SKIP", [](RecordedFile& f) { return Mor$FILE_SKIP(f, -3); }, Skip, {static_cast<RequestWord>(-3)}},
        {"UNLOCK", [](RecordedFile& f) { return Mor$FILE_UNLOCK(f); }, Unlock, {}},
        {"ADD length", [](RecordedFile& f) { return Mor$FILE_ADDfu(f, 12); }, AddLength, {12}},
        {"BYTES", [](RecordedFile& f) { return Mor$FILE_BYTES(f); }, Bytes, {}},
        {"GET pointer length",
         [](RecordedFile& f) { return Mor$FILE_GETflu(f, 13, 14); },
         GetFilePointerLength,
         {13, 14}},
        {"PUT pointer", [](RecordedFile& f) { return Mor$FILE_PUTfl(f, 15); }, PutPointer, {15}},
        {"PUT pointer length", [](RecordedFile& f) { return Mor$FILE_PUTflu(f, 16, 17); }, PutPointerLength, {16, 17}},
        {"STREAM", [](RecordedFile& f) { return Mor$FILE_STREAM(f); }, Stream, {}},
        {"DUPLICATE key", [](RecordedFile& f) { return Mor$FILE_DUPLICATEk(&f.key); }, DuplicateKey, {key(file)}},
        {"WATCH", [](RecordedFile& f) { return Mor$FILE_WATCH(f); }, Watch, {}},
        {"APPEND length", [](RecordedFile& f) { return Mor$FILE_APPENDfu(f, 18); }, AppendLength, {18}},
        {"POSITION", [](RecordedFile& f) { return Mor$FILE_POSITIONf(f); }, PositionFile, {}},
        {"POSITION key", [](RecordedFile& f) { return Mor$FILE_POSITIONk(&f.key); }, PositionKey, {key(file)}},
        {"RESET",
         [](RecordedFile& f) {
             Push("pos");
             return Mor$FILE_RESETf(f);
         },
         ResetFile,
         {},
         {"pos"}},
        {"RESET key",
         [](RecordedFile& f) {
             Push("kpos");
             return Mor$FILE_RESETk(&f.key);
         },
         ResetKey,
         {key(file)},
         {"kpos"}},
        {"NOMEMO", [](RecordedFile& f) { return Mor$FILE_NOMEMO(f); }, NoMemo, {}},
        {"REGET",
         [](RecordedFile& f) {
             Push("pos");
             return Mor$FILE_REGETf(f);
         },
         RegetFile,
         {},
         {"pos"}},
        {"REGET key",
         [](RecordedFile& f) {
             Push("kpos");
             return Mor$FILE_REGETk(&f.key);
         },
         RegetKey,
         {key(file)},
         {"kpos"}},
        {"NULL", [&](RecordedFile& f) { return Mor$FILE_NULL(f, &fieldValue, 4); }, Null, {field, 4}},
        {"SETNULL", [&](RecordedFile& f) { return Mor$FILE_SETNULL(f, &fieldValue, 4); }, SetNull, {field, 4}},
        {"SETNONULL", [&](RecordedFile& f) { return Mor$FILE_SETNONULL(f, &fieldValue, 4); }, SetNoNull, {field, 4}},
        {"PROP set",
         [](RecordedFile& f) {
             // The value is pushed last and so arrives first: the expected texts are "value", then
             // "7".
             Push("7", "value");
             return Mor$FILE_SET_PROPERTY(f, 3);
         },
         SetProperty,
         {3},
         {"value", "7"}},
        {"PROP get",
         [](RecordedFile& f) {
             Push("7");
             return Mor$FILE_GET_PROPERTY(f, 4);
         },
         GetProperty,
         {4},
         {"7"}},
        {"BLOB yield", [](RecordedFile& f) { return Mor$BLOB_YIELD(f, 2, 5, 9); }, BlobYield, {2, 5, 9}},
        {"BLOB take", [](RecordedFile& f) { return Mor$BLOB_TAKE(f, 1, 0, 3); }, BlobTake, {1, 0, 3}},
        {"BLOB size", [](RecordedFile& f) { return Mor$BLOB_SIZE(f, 3); }, BlobSize, {3}},
        {"BLOB prop set",
         [](RecordedFile& f) {
             Push("8", "blue");
             return Mor$BLOB_SET_PROPERTY(f, 2);
         },
         BlobSetProperty,
         {2},
         {"blue", "8"}},
        {"BLOB prop get",
         [](RecordedFile& f) {
             Push("8");
             return Mor$BLOB_GET_PROPERTY(f, 2);
         },
         BlobGetProperty,
         {2},
         {"8"}},
        {"BUFFER", [](RecordedFile& f) { return Mor$FILE_BUFFER(f, 1, 2, 3, 4); }, Buffer, {1, 2, 3, 4}},
        {"CLEAR", [](RecordedFile& f) { return Mor$FILE_CLEAR(f, -1); }, Clear, {static_cast<RequestWord>(-1)}},
        {"BUILD event",
         [](RecordedFile& f) {
             // The result of this call is not used, so the row returns the expected number itself
             // to satisfy the common check. What it really tests is the recorded request.
             FileBuildEvent(&f.block);
             return 1000 + BuildEvent;
         },
         BuildEvent,
         {}},
        {"KEY prop set",
         [](RecordedFile& f) {
             Push("9", "on");
             return Mor$KEY_SET_PROPERTY(f, &f.key, 2);
         },
         SetKeyProperty,
         {key(file), 2},
         {"on", "9"}},
        {"KEY prop get",
         [](RecordedFile& f) {
             Push("9");
             return Mor$KEY_GET_PROPERTY(f, &f.key, 3);
         },
         GetKeyProperty,
         {key(file), 3},
         {"9"}},
        {"PROP do",
         [](RecordedFile& f) {
             Push("10");
             return Mor$FILE_DO_PROPERTY(f);
         },
         DoProperty,
         {},
         {"10"}},
        {"KEY prop do",
         [](RecordedFile& f) {
             Push("11");
             return Mor$KEY_DO_PROPERTY(f, &f.key, 5);
         },
         DoKeyProperty,
         {key(file), 5},
         {"11"}},
        {"BLOB prop do",
         [](RecordedFile& f) {
             Push("12");
             return Mor$BLOB_DO_PROPERTY(f, 4);
         },
         DoBlobProperty,
         {4},
         {"12"}},
        {"INVIEW", [](RecordedFile& f) { return FileViewBracket(f, 1); }, InView, {}},
        {"ENDVIEW", [](RecordedFile& f) { return FileViewBracket(f, 0); }, EndView, {}},
        {"GETNULLS", [](RecordedFile& f) { return Mor$FILE_GETNULLS(f); }, GetNulls, {}},
        {"SETNULLS",
         [](RecordedFile& f) {
             Push("nulls");
             return Mor$FILE_SETNULLS(f);
         },
         SetNulls,
         {},
         {"nulls"}},
        {"GETSTATE", [](RecordedFile& f) { return MOR$FILE_GETSTATE(f, 1); }, GetState, {1}},
        {"RESTORESTATE", [](RecordedFile& f) { return MOR$FILE_RESTORESTATE(f, 21, 1); }, RestoreState, {21, 1}},
        {"FREESTATE", [](RecordedFile& f) { return MOR$FILE_FREESTATE(f, 22); }, FreeState, {22}},
        {"SQLCALLBACK",
         [&](RecordedFile& f) { return MOR$FILE_SQLCALLBACK(f, &fieldValue, 1); },
         SqlCallback,
         {field, 1}},
        {"FIXFORMAT",
         [](RecordedFile& f) {
             // FIXFORMAT switches the block to another driver entry and keeps the earlier one in
             // savedEntry. The row moves that entry back and clears the saved one; otherwise the
             // rows that follow would reach the wrong driver.
             const int result = Mor$FILE_FIXFORMAT(f);
             f.block.entry = std::exchange(f.block.savedEntry, nullptr);
             return result;
         },
         FixFormat,
         {}},
        {".NET set",
         [&](RecordedFile& f) { return Mor$FILE_DOTNET_SET_PROPERTY(f, &fieldValue); },
         DotNetSetProperty,
         {field}},
        {".NET get",
         [&](RecordedFile& f) { return Mor$FILE_DOTNET_GET_PROPERTY(f, &fieldValue); },
         DotNetGetProperty,
         {field}},
        {".NET key set",
         [&](RecordedFile& f) { return Mor$KEY_DOTNET_SET_PROPERTY(f, &f.key, &fieldValue); },
         DotNetSetKeyProperty,
         {key(file), field}},
        {".NET key get",
         [&](RecordedFile& f) { return Mor$KEY_DOTNET_GET_PROPERTY(f, &f.key, &fieldValue); },
         DotNetGetKeyProperty,
         {key(file), field}},
        {"by number",
         [](RecordedFile& f) { return DispatchFileRequest(Watch, f, 7, -2, 0x12345678); },
         Watch,
         {7, static_cast<RequestWord>(-2), 0x12345678}},
    };
    // Taken once before all rows, so a text that any statement leaves or fails to take shows at
    // the end.
    const StackMark mark;
    for (const EntryRow& row : rows) {
        // Emptying the recording for each row lets the next check demand exactly one request,
        // which also catches a statement that sends two.
        Recording::Clear();
        const int result = row.call(file);
        // This has to be an assertion that ends the test, since front() on an empty vector is
        // undefined.
        ASSERT_EQ(Recording::seen.size(), 1U) << row.statement;
        const SeenRequest& seen = Recording::seen.front();
        EXPECT_EQ(seen.request, row.request) << row.statement;
        EXPECT_EQ(seen.block, &file.block) << row.statement;
        // Builds a vector from the first words of the request, as many as the row lists. For GET
        // key pointer that is two: the key's address and 78.
        EXPECT_EQ(std::vector<RequestWord>(seen.words, seen.words + row.words.size()), row.words) << row.statement;
        EXPECT_EQ(seen.texts, row.texts) << row.statement;
        // The recording driver answers with 1000 plus the request number. GET pointer is request
        // 16, for example, so the statement must return 1016, which proves that the driver's
        // result comes back unchanged.
        EXPECT_EQ(result, 1000 + row.request) << row.statement;
        if (LeavesText(row.request)) {
            // Popping does two jobs: it checks the text answer, such as "answer 72" for request
            // 72, and it clears the stack for the next row and the final mark.
            EXPECT_EQ(Pop(), "answer " + std::to_string(row.request)) << row.statement;
        }
    }
    EXPECT_TRUE(mark.Reached());
}

} // namespace

namespace {

// Vetoes DELETE and COPY, and writes down what it sees after each request.
class Veto final : public FileCallback {
public:
    // Returning 0 refuses the request and returning 1 lets it go on. A refusal fills the two
    // buffers, which the program later reads back as the file error message and the file error
    // code.
    std::uint8_t MOR_CDECL BeforeRequest(int request, FileCallbackParameters*, unsigned, char* message,
                                         unsigned messageSize, char* code, unsigned codeSize, const void*) override
    {
        if (request != Delete && request != Copy)
            return 1;
        // lstrcpynA takes the buffer size including the terminator, so a longer text would be cut
        // rather than written past the end.
        lstrcpynA(message, "Not today", messageSize);
        lstrcpynA(code, "V1", codeSize);
        return 0;
    }
    // Runs for refused requests too, which is why the tests find Delete in the list although the
    // driver never saw it.
    std::uint8_t MOR_CDECL AfterRequest(int request, FileCallbackParameters*, unsigned, char*, unsigned, char*,
                                        unsigned, const void*) override
    {
        after.push_back(request);
        return 1;
    }

    // Request numbers in the order in which they finished, including the notice sent when the
    // callback is registered.
    std::vector<int> after;
};

} // namespace

TEST_F(Dispatch, LetsACallbackVetoARequest)
{
    Veto veto;
    // A last argument of 0 registers the callback and 1 removes it. Registering is itself reported
    // to the new callback, so the list already holds CallbackChange before any statement runs.
    MOR$FILE_CALLBACK(file, &veto, 0);
    EXPECT_EQ(veto.after, std::vector<int>{CallbackChange});
    Mor$FILE_DELETE(file);
    // The refusal takes effect before the driver is called, so nothing is recorded.
    EXPECT_TRUE(Recording::seen.empty());
    EXPECT_EQ(veto.after, (std::vector<int>{CallbackChange, Delete}));
    // The program sees the refusal as a trigger error; the callback's own text and code travel
    // beside it.
    EXPECT_EQ(Mor$ERRORCODE(), static_cast<int>(Error::TriggerError));
    EXPECT_EQ(FileErrorMessage(), "Not today");
    EXPECT_EQ(FileErrorCode(), "V1");
    EXPECT_EQ(ErrorFileName(), "A1");

    // The text operands of a request that never reaches the driver leave the stack, however often it happens.
    const StackMark mark;
    for (int i = 0; i < 100; ++i) {
        Push("target");
        Mor$FILE_COPY(file);
    }
    EXPECT_TRUE(mark.Reached());
    EXPECT_TRUE(Recording::seen.empty());
    // The callback is a local object while the file belongs to the fixture and lives longer, so
    // the registration is removed before the object goes away.
    MOR$FILE_CALLBACK(file, &veto, 1);
}

// The .NET property requests carry arguments that only the driver understands; the callbacks pass them on.
TEST_F(Dispatch, PassesManagedPropertyRequestsThroughTheCallbacks)
{
    // Used here as a plain observer, since it refuses nothing but DELETE and COPY.
    Veto watcher;
    MOR$FILE_CALLBACK(file, &watcher, 0);
    int argument = 0;
    const auto address = reinterpret_cast<RequestWord>(&argument);
    const auto key = reinterpret_cast<RequestWord>(&file.key);
    // With a callback present the request takes the route through its parameters, yet the driver's
    // answer of 1000 plus the number must still come back.
    EXPECT_EQ(Mor$FILE_DOTNET_SET_PROPERTY(file, &argument), 1000 + DotNetSetProperty);
    EXPECT_EQ(Mor$FILE_DOTNET_GET_PROPERTY(file, &argument), 1000 + DotNetGetProperty);
    EXPECT_EQ(Mor$KEY_DOTNET_SET_PROPERTY(file, &file.key, &argument), 1000 + DotNetSetKeyProperty);
    EXPECT_EQ(Mor$KEY_DOTNET_GET_PROPERTY(file, &file.key, &argument), 1000 + DotNetGetKeyProperty);
    // The checks below index four entries, so the test stops here if any request is missing.
    ASSERT_EQ(Recording::seen.size(), 4U);
    EXPECT_EQ(Recording::seen[0].words[0], address);
    EXPECT_EQ(Recording::seen[1].words[0], address);
    // For the key forms the key's address comes first and the managed argument second.
    EXPECT_EQ((std::vector<RequestWord>{Recording::seen[2].words[0], Recording::seen[2].words[1]}),
              (std::vector<RequestWord>{key, address}));
    EXPECT_EQ((std::vector<RequestWord>{Recording::seen[3].words[0], Recording::seen[3].words[1]}),
              (std::vector<RequestWord>{key, address}));
    MOR$FILE_CALLBACK(file, &watcher, 1);
}

namespace {

// Two open files that take part in transactions, and a third of another driver.
class Transactions : public Dispatch {
protected:
    // The base constructor has already emptied the recording and built the first file. Each block
    // is linked to its driver file before activation, because LOGOUT reports error 37 for a block
    // without that link.
    Transactions()
    {
        for (RecordedFile* f : {&file, &second, &foreign})
            f->block.driverFile = &f->driverFile;
        Activate(file);
        Activate(second);
        Activate(foreign);
    }
    // This body runs before the members and the base are destroyed, so all three blocks still
    // exist while they are deactivated.
    ~Transactions() override
    {
        for (RecordedFile* f : {&file, &second, &foreign})
            Mor$deactivate_drv(*f);
    }

    // One value sets two neighbouring switches of the activation. With 1, LOGOUT also sends
    // request 21 with the seconds and ROLLBACK also sends request 50; with 0, neither appears.
    static void Activate(RecordedFile& f, int lockAndUnlock = 0)
    {
        // An activation on top of another changes only the status, so the file is deactivated
        // first; without this the new switches would have no effect.
        Mor$deactivate_drv(f);
        Mor$activate_drv(f, 0, 1, 1, lockAndUnlock, lockAndUnlock, 1);
    }

    RecordedFile second{"A2", Recording::DriverA};
    // Runs on the other recording driver, which gives LOGOUT a file that cannot join the first
    // file's transaction.
    RecordedFile foreign{"B1", Recording::DriverB};
};

} // namespace

TEST_F(Transactions, BracketTheRequestsToEachFile)
{
    // The file list has no count, so the null pointer at its end is required.
    Mor$LOGOUT(5, &file.block, &second.block, nullptr);
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    // Each item reads file, colon, request number, and the first word in parentheses. Requests 35
    // and 39 go to the first file alone and enclose the group, carrying the number of the request
    // that the group is about, here 22.
    EXPECT_EQ(Recording::Sequence(), "A1:91 A1:35(22) A1:22 A2:91 A2:22 A1:39(22)");
    // Files given as arguments are numbered by position from 1, so the second one gets 2.
    EXPECT_EQ(Mor$getLogoutNumber(second), 2);
    Recording::Clear();
    Mor$COMMIT();
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    // COMMIT visits the files in reverse, A2 before A1, while the enclosing 35 and 39 still go to
    // the first file.
    EXPECT_EQ(Recording::Sequence(), "A1:35(8) A2:8 A1:8 A1:39(8)");

    Activate(file, 1);
    Activate(second, 1);
    Recording::Clear();
    Mor$LOGOUT(5, &file.block, &second.block, nullptr);
    Mor$ROLLBACK();
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    // The 5 seconds given to LOGOUT arrive as 21(5), ahead of each file's request 22. ROLLBACK
    // then goes through the files in reverse and sends each its 40 followed by its 50.
    EXPECT_EQ(Recording::Sequence(), "A1:91 A1:35(22) A1:21(5) A1:22 A2:91 A2:21(5) A2:22 A1:39(22) "
                                     "A1:35(40) A2:40 A2:50 A1:40 A1:50 A1:39(40)");
    Mor$COMMIT();
    // The rollback ended the transaction, so COMMIT has none to end and reports error 91. This
    // error number has nothing to do with request 91 in the sequences.
    EXPECT_EQ(Mor$ERRORCODE(), 91);
}

// A second activation changes only the status; the file still takes part as the first one said.
TEST_F(Transactions, KeepTheStatusTheirDriverGives)
{
    EXPECT_EQ(Mor$STATUSfile(file), 0);
    // Every switch is 0 this time, which would take the file out of transactions if it were
    // obeyed. The LOGOUT below succeeds, so only the 7 was taken.
    Mor$activate_drv(file, 7, 0, 0, 0, 0, 0);
    EXPECT_EQ(Mor$STATUSfile(file), 7);
    Mor$activate_drv(file, -2, 0, 0, 0, 0, 0);
    EXPECT_EQ(Mor$STATUSfile(file), -2);
    Recording::Clear();
    Mor$LOGOUT(5, &file.block, nullptr);
    Mor$COMMIT();
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    // With a single file the group still gets its opening 35 and closing 39, for LOGOUT and COMMIT
    // alike.
    EXPECT_EQ(Recording::Sequence(), "A1:91 A1:35(22) A1:22 A1:39(22) A1:35(8) A1:8 A1:39(8)");
    Mor$deactivate_drv(file);
    // Deactivation resets the status from -2 to 0.
    EXPECT_EQ(Mor$STATUSfile(file), 0);
}

TEST_F(Transactions, RefuseAFileOfAnotherDriverAndRollBack)
{
    // The first file sets the driver for the transaction; B1 comes second and is the one refused
    // and named in the error.
    Mor$LOGOUT(5, &file.block, &foreign.block, nullptr);
    EXPECT_EQ(Mor$ERRORCODE(), 48);
    // This code is the reason for the refusal, not the 5 seconds passed above: another failure
    // with the same seconds gives "7".
    EXPECT_EQ(FileErrorCode(), "5");
    EXPECT_EQ(FileErrorMessage(), "Attempting to LOGOUT files from different file drivers");
    EXPECT_EQ(ErrorFileName(), "B1");
    // A1 has already received its 22 when B1 is refused, so it must be undone. The LOGOUT group is
    // closed with 39(22) first, and then a rollback group sends 40 to A1 alone.
    EXPECT_EQ(Recording::Sequence(), "A1:91 A1:35(22) A1:22 B1:91 A1:39(22) A1:35(40) A1:40 A1:39(40)");
    Mor$COMMIT();
    EXPECT_EQ(Mor$ERRORCODE(), 91);
}

// Whatever fails is reported, and the other files still end their transaction.
TEST_F(Transactions, ReportEveryFailure)
{
    // The table of failures is indexed by request number and makes the recording driver fail that
    // request with the given error.
    Recording::failures[Logout] = Error::FileSystemError;
    Mor$LOGOUT(5, &file.block, &second.block, nullptr);
    EXPECT_EQ(Mor$ERRORCODE(), 48);
    EXPECT_EQ(ErrorFileName(), "A1");
    Mor$COMMIT();
    // A failed LOGOUT leaves no transaction open, so the COMMIT after it is refused.
    EXPECT_EQ(Mor$ERRORCODE(), 91);

    Recording::Clear();
    // The failure set earlier was removed by Clear, so this sets a different one, to see the code
    // and message that the program receives.
    Recording::failures[Logout] = Error::AccessDenied;
    Mor$LOGOUT(5, &file.block, &second.block, nullptr);
    EXPECT_EQ(Mor$ERRORCODE(), 48);
    EXPECT_EQ(FileErrorCode(), "7");
    EXPECT_EQ(FileErrorMessage(), "Cannot LOGOUT file");

    Recording::Clear();
    Mor$LOGOUT(5, &file.block, &second.block, nullptr);
    // The COMMIT part below means nothing without an open transaction, so the test ends here if
    // LOGOUT fails.
    ASSERT_EQ(Mor$ERRORCODE(), 0);
    Recording::Clear();
    Recording::failures[Commit] = Error::FileSystemError;
    Mor$COMMIT();
    EXPECT_EQ(Mor$ERRORCODE(), 90);
    // Request 8 fails for A2, yet A1 still receives its own and the group is closed; the failure
    // is reported as error 90 afterwards.
    EXPECT_EQ(Recording::Sequence(), "A1:35(8) A2:8 A1:8 A1:39(8)");

    Recording::Clear();
    file.block.driverFile = nullptr;
    Mor$LOGOUT(5, &file.block, nullptr);
    EXPECT_EQ(Mor$ERRORCODE(), 37);
    // No arguments and an empty logout list leave nothing to log out, which is an error and not an
    // empty transaction.
    Mor$LOGOUT(5, nullptr);
    EXPECT_EQ(Mor$ERRORCODE(), 48);
    // Put back so that the fixture's destructor finds the block as its constructor left it.
    file.block.driverFile = &file.driverFile;
}

namespace {
// The thread routines are lambdas without captures, so they get their files through this array. It
// must be filled before the thread starts.
Mor_FCBBLK* threadFiles[2];
// Written by the new thread and read by the test, hence atomic. The start value -1 differs from 0,
// the value for success, so a thread that never ran cannot pass.
std::atomic<int> threadLogoutError{-1};
} // namespace

TEST_F(Transactions, AreCommittedWhenTheThreadEnds)
{
    threadFiles[0] = file;
    threadFiles[1] = second;
    Mor$RESUME(Mor$START(
        [] {
            // The thread ends without COMMIT or ROLLBACK, so its transaction is still open when
            // the routine returns.
            Mor$LOGOUT(5, threadFiles[0], threadFiles[1], nullptr);
            threadLogoutError = Mor$ERRORCODE();
        },
        0));
    // LOGOUT accounts for six requests and the commit at the thread's end for four, so the tenth
    // is the last one expected. The error was stored before the commit began and is therefore set
    // by then.
    ASSERT_TRUE(Eventually([] { return Recording::count >= 10; }));
    EXPECT_EQ(threadLogoutError, 0);
    EXPECT_EQ(Recording::Sequence(), "A1:91 A1:35(22) A1:22 A2:91 A2:22 A1:39(22) A1:35(8) A2:8 A1:8 A1:39(8)");
}

// A thread's logout list gives LOGOUT its files and their numbers, and every LOGOUT empties it.
TEST_F(Transactions, TakeTheFilesOfTheLogoutList)
{
    EXPECT_EQ(Mor$addLogoutFile(second, 1), 0);
    EXPECT_EQ(Mor$addLogoutFile(file, 5), 0);
    // Adding a file a second time replaces its number instead of listing it twice: the 1 given
    // first becomes 9.
    EXPECT_EQ(Mor$addLogoutFile(second, 9), 0);
    EXPECT_EQ(Mor$getLogoutNumber(second), 9);
    Mor$LOGOUT(5, nullptr);
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    // A1, with number 5, comes before A2, with number 9, although A2 was added first.
    EXPECT_EQ(Recording::Sequence(), "A1:91 A1:35(22) A1:22 A2:91 A2:22 A1:39(22)");
    // The number remains available while the transaction is open, even though the list has been
    // used up; it drops to 0 at COMMIT.
    EXPECT_EQ(Mor$getLogoutNumber(second), 9);
    EXPECT_EQ(Mor$getLogoutNumber(foreign), 0);
    Mor$LOGOUT(5, &file.block, nullptr);
    // A second LOGOUT inside an open transaction is refused with 56. The first one stays open, as
    // the COMMIT that follows shows by clearing its numbers.
    EXPECT_EQ(Mor$ERRORCODE(), 56);
    Mor$COMMIT();
    EXPECT_EQ(Mor$getLogoutNumber(second), 0);
    // Removing a file that is not on the list is reported with 48 rather than ignored.
    EXPECT_EQ(Mor$deleteLogoutFile(second), 48);
}

namespace {

// The callback is a plain function with no place for state of its own, so it counts here. Tests
// that use the counter set it to 0 first.
int initialisations = 0;

void CountInitialisation(void*)
{
    ++initialisations;
}

} // namespace

// A FILE block's deferred initialisation runs before its first request, and again after CLOSE or DESTROY; a VIEW
// block's runs once in its life.
TEST_F(Dispatch, RunsTheDeferredInitialisationWhenItIsDue)
{
    initialisations = 0;
    file.block.initialise = CountInitialisation;
    Mor$FILE_OPEN(file, 0);
    Mor$FILE_NEXT(file);
    // OPEN was the first request and ran the initialisation; NEXT found it done.
    EXPECT_EQ(initialisations, 1);
    Mor$FILE_CLOSE(file);
    // CLOSE does not run the initialisation itself. It only makes it due again, so the count rises
    // to 2 at the next OPEN.
    EXPECT_EQ(initialisations, 1);
    Mor$FILE_OPEN(file, 0);
    EXPECT_EQ(initialisations, 2);
    MOR$FILE_DESTROY(file, 0);
    Mor$FILE_NEXT(file);
    // After DESTROY it is NEXT that brings the count to 3, so any first request will do, not just
    // OPEN.
    EXPECT_EQ(initialisations, 3);

    initialisations = 0;
    void* components[] = {&file.block};
    Mor_VCBBLK view{};
    view.kind = BlockKind::View;
    view.entry = Recording::DriverA;
    view.initialise = CountInitialisation;
    view.components = components;
    // The view's first request runs its initialisation. The CLOSE and NEXT after it would bring
    // the count to 2 if a view were treated like a file.
    Mor$FILE_SETf(&view);
    Mor$FILE_CLOSE(&view);
    Mor$FILE_NEXT(&view);
    EXPECT_EQ(initialisations, 1);
    // The pointer itself is cleared after the run, which is what keeps a view from being
    // initialised again.
    EXPECT_EQ(view.initialise, nullptr);
}

TEST_F(Dispatch, UndoesAFixedFormat)
{
    // With no saved entry there is nothing to undo: the statement reports error 80 and the driver
    // is not called.
    Mor$FILE_UNFIXFORMAT(file);
    EXPECT_EQ(Mor$ERRORCODE(), 80);
    EXPECT_TRUE(Recording::seen.empty());

    Mor$FILE_FIXFORMAT(file);
    ASSERT_EQ(file.block.entry, Recording::DriverB);
    // Drops the request that FIXFORMAT sent, so that only those of UNFIXFORMAT are counted below.
    Recording::Clear();
    Mor$FILE_UNFIXFORMAT(file);
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(file.block.entry, Recording::DriverA);
    EXPECT_EQ(file.block.savedEntry, nullptr);
    ASSERT_EQ(Recording::seen.size(), 1U);
    // The entry being given up, driver B, gets DESTROY; driver A is put back without receiving a
    // request.
    EXPECT_EQ(Recording::seen[0].driver, 'B');
    EXPECT_EQ(Recording::seen[0].request, Destroy);

    // Both entries hear of DESTROY.
    Mor$FILE_FIXFORMAT(file);
    Recording::Clear();
    MOR$FILE_DESTROY(file, 3);
    ASSERT_EQ(Recording::seen.size(), 2U);
    // The entry in use hears first and the saved one second, both with the same argument 3.
    EXPECT_EQ((std::pair{Recording::seen[0].driver, Recording::seen[0].words[0]}), (std::pair{'B', 3U}));
    EXPECT_EQ((std::pair{Recording::seen[1].driver, Recording::seen[1].words[0]}), (std::pair{'A', 3U}));
    // The block is put back by hand, so the test does not depend on what DESTROY leaves in these
    // two fields.
    file.block.entry = Recording::DriverA;
    file.block.savedEntry = nullptr;
}

TEST_F(Dispatch, RunsTheCallbacksOfAViewsPrimaryFile)
{
    Veto veto;
    // The callback is registered on the file only. The view has none of its own and finds it
    // through its first component.
    MOR$FILE_CALLBACK(file, &veto, 0);
    void* components[] = {&file.block};
    Mor_VCBBLK view{};
    view.kind = BlockKind::View;
    view.entry = Recording::DriverA;
    view.components = components;
    Mor$FILE_DELETE(&view);
    EXPECT_EQ(Mor$ERRORCODE(), static_cast<int>(Error::TriggerError));
    EXPECT_TRUE(Recording::seen.empty());
    Mor$FILE_NEXT(&view);
    // The request reaches the driver for the view's own block, recorded as VIEW with number 24,
    // although the file's callback was consulted.
    EXPECT_EQ(Recording::Sequence(), "VIEW:24");
    EXPECT_EQ(veto.after, (std::vector<int>{CallbackChange, Delete, Next}));
    MOR$FILE_CALLBACK(file, &veto, 1);
}

// Posted messages may name blocks that are gone: the test must not read what it cannot.
TEST_F(Dispatch, TellsAValidBlockFromAStaleOne)
{
    EXPECT_EQ(IsValidDriverBlock(nullptr), 0);
    EXPECT_EQ(IsValidDriverBlock(&file.block), 1);
    // A kind tag that belongs to no block type is enough to make the block invalid. Each field is
    // put back before the next is tested, so only one thing is wrong at a time.
    file.block.kind = 0x55;
    EXPECT_EQ(IsValidDriverBlock(&file.block), 0);
    file.block.kind = BlockKind::File;
    file.block.driverFile = nullptr;
    EXPECT_EQ(IsValidDriverBlock(&file.block), 0);
    file.block.driverFile = &file.driverFile;

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // Two neighbouring pages are allocated so that the second can be closed to access. Reading
    // even one byte beyond the first then faults instead of quietly succeeding.
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old;
    VirtualProtect(pages + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &old);
    // Only the kind tag and the entry lie on the readable page.
    char* const straddling = pages + system.dwPageSize - 8;
    // The copied part looks like a good block, so the check gets past the kind tag and must cope
    // with the driver file lying on the closed page.
    std::memcpy(straddling, &file.block, 8);
    EXPECT_EQ(IsValidDriverBlock(straddling), 0);
    // The build event has to make the same check itself, since it receives the bare pointer and
    // must neither fault nor call the driver.
    FileBuildEvent(straddling);
    // MEM_RELEASE requires a size of 0 and frees both pages. The variable keeps the old address,
    // which now belongs to no memory and serves as the fully stale block.
    VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(IsValidDriverBlock(pages), 0);
    FileBuildEvent(pages);
    EXPECT_TRUE(Recording::seen.empty());
}

namespace {

// A FILE declaration's storage as compiled code lays it down, in one piece.
struct DeclarationStorage {
    // With everything in one structure, each part lies at the same distance from the block in
    // every copy: what master.record is to the master, copy.record is to the copy.
    Mor_FCBBLK block;
    char record[8];
    Mor_KEYDESC* keys[1];
    Mor_KEYDESC key;
    Mor_MEMODESC* memos[1];
    Mor_MEMODESC memo;
};

} // namespace

TEST_F(Dispatch, MakesAThreadsCopyOfADeclarationItsOwn)
{
    using namespace Declare;
    // Describes a record of one string of 8 characters, matching the size of the record buffer; a
    // cleared record is therefore 8 spaces.
    const std::vector<uint8_t> descriptor = DescriptorOf(Group("", {String("Name", 8)}));
    static DeclarationStorage master{};
    master.block = file.block;
    master.block.descriptor = descriptor.data();
    master.block.record = master.record;
    master.block.keys = master.keys;
    master.block.keyCount = 1;
    master.keys[0] = &master.key;
    master.key.file = &master.block;
    // This pointer and the memo's data below are set only so that the test can see them cleared in
    // the copy; null values would prove nothing.
    master.key.backReference = &master;
    master.block.memos = master.memos;
    master.block.memoCount = 1;
    master.memos[0] = &master.memo;
    master.memo.data = master.record;
    // Marks the master as already initialised, so the OPEN at the end shows whether the copy
    // wrongly inherited that state.
    master.block.flags = FileFlag::Initialised;
    // Exactly 8 letters fill the record without a terminator, which is why the checks build their
    // strings with a length.
    std::memcpy(master.record, "occupied", 8);

    static DeclarationStorage copy;
    // After this plain copy every pointer in the copy still leads into the master. The call that
    // follows must turn them towards the copy's own parts.
    std::memcpy(&copy, &master, sizeof copy);
    Mor$THREAD_FILE(&copy.block, &master.block);
    EXPECT_EQ(copy.block.record, copy.record);
    EXPECT_EQ(std::string(copy.record, 8), std::string(8, ' '));
    EXPECT_EQ(std::string(master.record, 8), "occupied");
    // The copy starts without a driver file, so the two blocks do not share what the driver keeps
    // for the master.
    EXPECT_EQ(copy.block.driverFile, nullptr);
    EXPECT_EQ(copy.block.keys, copy.keys);
    EXPECT_EQ(copy.keys[0], &copy.key);
    EXPECT_EQ(copy.key.file, &copy.block);
    EXPECT_EQ(copy.key.backReference, nullptr);
    EXPECT_EQ(copy.memos[0], &copy.memo);
    EXPECT_EQ(copy.memo.data, nullptr);
    // Redirecting the copy must not write through the old pointers, which would have changed the
    // master's key table.
    EXPECT_EQ(master.keys[0], &master.key);

    initialisations = 0;
    copy.block.initialise = CountInitialisation;
    Mor$FILE_OPEN(&copy.block, 0);
    // The initialisation runs once for the copy although the master was marked as initialised.
    EXPECT_EQ(initialisations, 1);
}

TEST_F(Dispatch, NamesTheNullFieldByAnAnyValue)
{
    // The any value describes this buffer, so the driver should receive its address and its size,
    // 20, as the two words.
    char field[20];
    const VarUfoPtr value{Mor$Mem2Ufo(field, TypeCode::String, 0, sizeof field, 0)};
    // Without a value there is no field to name: the query answers 0 and the setter does nothing,
    // both without calling the driver.
    EXPECT_EQ(Mor$FILE_NULL2(file, nullptr), 0);
    Mor$FILE_SETNULL2(file, nullptr);
    EXPECT_TRUE(Recording::seen.empty());
    EXPECT_EQ(Mor$FILE_NULL2(file, value.get()), 1000 + Null);
    Mor$FILE_SETNULL2(file, value.get());
    Mor$FILE_SETNONULL2(file, value.get());
    ASSERT_EQ(Recording::seen.size(), 3U);
    const auto address = reinterpret_cast<RequestWord>(field);
    for (int i = 0; i < 3; ++i) {
        // Relies on the three request numbers being consecutive, in the order NULL, SETNULL,
        // SETNONULL.
        EXPECT_EQ(Recording::seen[i].request, Null + i);
        EXPECT_EQ((std::vector<RequestWord>{Recording::seen[i].words[0], Recording::seen[i].words[1]}),
                  (std::vector<RequestWord>{address, 20}));
    }
}

// The program itself carries the companion of CHANGE_FILE and CHANGE_DRIVER, so the library need not look further.
namespace {
// Holds only the latest call, laid out as routine number, first argument, count and then the
// words.
std::vector<std::uintptr_t> companionCalls;

// Each companion routine notes the arguments that it was given: the first, then a count and that many words.
void NoteCompanionCall(std::uintptr_t which, void* first, RequestWord count, va_list words)
{
    // The assignment replaces the previous call, so the tests need not empty the vector between
    // calls.
    companionCalls = {which, reinterpret_cast<std::uintptr_t>(first), count};
    // The count is the only sign of where the arguments end. CHANGE_FILE with count 2 and the
    // words 5 and 6 gives 1, the block, 2, 5, 6.
    for (RequestWord index = 0; index < count; ++index)
        companionCalls.push_back(va_arg(words, RequestWord));
}
} // namespace

// C linkage keeps the name free of C++ decoration, and the export lets it be found by name in the
// running program.
extern "C" __declspec(dllexport) int _Mor$CHANGE_FILE(void* first, RequestWord count, ...)
{
    va_list words;
    va_start(words, count);
    NoteCompanionCall(1, first, count, words);
    // The helper has consumed the list by now; va_end must be called in the function that called
    // va_start.
    va_end(words);
    return 1;
}

extern "C" __declspec(dllexport) int _Mor$CHANGE_DRIVER(void* first, RequestWord count, ...)
{
    va_list words;
    va_start(words, count);
    NoteCompanionCall(2, first, count, words);
    va_end(words);
    // Differs from the 1 of the other routine, so the test can tell that each caller gets its own
    // companion's result.
    return 42;
}

// Every argument reaches the companion, however many the caller gives.
TEST_F(Dispatch, PassesChangesOfFileAndDriverToTheCompanion)
{
    EXPECT_EQ(FindCompanion(), 1);
    const auto block = reinterpret_cast<std::uintptr_t>(&file.block);
    EXPECT_EQ(Mor$CHANGE_FILE(&file.block, 2, 5, 6), 1);
    EXPECT_EQ(companionCalls, (std::vector<std::uintptr_t>{1, block, 2, 5, 6}));
    EXPECT_EQ(Mor$CHANGE_DRIVER(&file.block, 1, 7), 42);
    EXPECT_EQ(companionCalls, (std::vector<std::uintptr_t>{2, block, 1, 7}));

    // Twenty distinct words would expose a forwarder that passes on only a fixed few, or that
    // changes their order.
    EXPECT_EQ(Mor$CHANGE_FILE(&file.block, 20, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
                              115, 116, 117, 118, 119, 120),
              1);
    std::vector<std::uintptr_t> twenty{1, block, 20};
    for (std::uintptr_t word = 101; word <= 120; ++word)
        twenty.push_back(word);
    EXPECT_EQ(companionCalls, twenty);
    EXPECT_EQ(Mor$CHANGE_DRIVER(&file.block, 20, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
                                115, 116, 117, 118, 119, 120),
              42);
    // Both long calls have the same arguments, so only the leading routine number changes from 1
    // to 2.
    twenty[0] = 2;
    EXPECT_EQ(companionCalls, twenty);
}

namespace {

// Changes the operands of GET and COPY, the result of GET, and stops SKIP.
class Editor final : public FileCallback {
public:
    // Always returns 1, so nothing is refused. It acts by editing the parameters, which are read
    // back after it returns.
    std::uint8_t MOR_CDECL BeforeRequest(int request, FileCallbackParameters* parameters, unsigned, char*, unsigned,
                                         char*, unsigned, const void*) override
    {
        if (request == GetFilePointer)
            parameters->pointer = 9;
        if (request == Copy)
            parameters->text = {"other", 5};
        if (request == Skip) {
            // Stopping differs from refusing: the driver is skipped, but the statement succeeds
            // and returns the 5 set here.
            parameters->stopOperation = 1;
            parameters->returnLong = 5;
        }
        return 1;
    }
    std::uint8_t MOR_CDECL AfterRequest(int request, FileCallbackParameters* parameters, unsigned, char*, unsigned,
                                        char*, unsigned, const void*) override
    {
        after.push_back(request);
        // Replaces the driver's answer, so the program gets 77 instead of 1016.
        if (request == GetFilePointer)
            parameters->returnLong = 77;
        return 1;
    }

    std::vector<int> after;
};

} // namespace

TEST_F(Dispatch, LetsACallbackChangeOrStopARequest)
{
    Editor editor;
    MOR$FILE_CALLBACK(file, &editor, 0);
    const StackMark mark;
    // Two edits meet here: the pointer 5 becomes 9 on its way to the driver, and the answer
    // becomes 77 on its way back.
    EXPECT_EQ(Mor$FILE_GETfl(file, 5), 77);
    Push("target");
    Mor$FILE_COPY(file);
    EXPECT_EQ(Mor$FILE_SKIP(file, 3), 5);
    // A stopped request raises no error, whereas a vetoed one raises the trigger error.
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    Push("7");
    Mor$FILE_GET_PROPERTY(file, 1);
    EXPECT_EQ(Pop(), "answer 72");
    EXPECT_TRUE(mark.Reached());
    // SKIP is absent because it was stopped; the other three arrive in the order of the calls.
    EXPECT_EQ(Recording::Sequence(), "A1:16 A1:9 A1:72");
    EXPECT_EQ(Recording::seen[0].words[0], 9U);
    EXPECT_EQ(Recording::seen[1].texts, std::vector<std::string>{"other"});
    EXPECT_EQ(Recording::seen[2].texts, std::vector<std::string>{"7"});
    // A stopped request gets no call afterwards, so Skip is missing, while a refused one in the
    // veto test does appear.
    EXPECT_EQ(editor.after, (std::vector<int>{CallbackChange, GetFilePointer, Copy, GetProperty}));
    MOR$FILE_CALLBACK(file, &editor, 1);
}

namespace {
// The start value -1 means that the thread has not answered yet, since the number it should find
// is 0.
std::atomic<int> numberInNewThread{-1};
} // namespace

TEST_F(Transactions, StartAThreadWithAnEmptyLogoutList)
{
    threadFiles[0] = file;
    ASSERT_EQ(Mor$addLogoutFile(file, 3), 0);
    // The thread asks about the very file that this thread has just listed with number 3, so a
    // shared or inherited list would give 3.
    Mor$RESUME(Mor$START([] { numberInNewThread = Mor$getLogoutNumber(threadFiles[0]); }, 0));
    ASSERT_TRUE(Eventually([] { return numberInNewThread >= 0; }));
    EXPECT_EQ(numberInNewThread, 0);
    EXPECT_EQ(Mor$getLogoutNumber(file), 3);
    // Removes the entry, so that no later LOGOUT on this thread picks it up.
    EXPECT_EQ(Mor$deleteLogoutFile(file), 0);
    EXPECT_EQ(Mor$getLogoutNumber(file), 0);
}
