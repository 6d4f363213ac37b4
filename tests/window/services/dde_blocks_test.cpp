/*
 * Hands DDE messages straight to client and server channels, and checks what they read, what they
 * answer and who frees blocks and atoms. The partner is a hidden window in the same thread, so the
 * answers wait in its queue until a test takes them out. Block handles mean the same to both sides
 * here, which lets GlobalSize tell whether a channel has freed one.
 */
#include "window/services/dde/dde_channels.h"
#include "window/services/dde/dde_server.h"

#include "foundation/system/system_settings.h"

#include <morvane/errors.h>
#include <morvane/ufo_strings.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <dde.h>

namespace {

using namespace std::string_literals;

// The block gets exactly these bytes and no closing NUL, so a reader has to stop at the block's
// size.
HGLOBAL Block(const std::string& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    // A movable block of size zero has no memory to lock, so nothing is copied into it.
    if (!bytes.empty())
        bytes.copy(static_cast<char*>(GlobalLock(block)), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Two little-endian words, flags 0 and format 1, which is CF_TEXT. The s suffix keeps the NUL
// bytes; as a plain literal the string would be empty.
const std::string textHeader = "\0\0\1\0"s;

TEST(DdeBlocks, AreReadWithinTheirSize)
{
    // Without the four bytes of flags and format there is no result at all, not an empty text.
    EXPECT_FALSE(ReadDdeBlock(nullptr));
    EXPECT_FALSE(ReadDdeBlock(Block("\1\0"s)));
    // The text ends at the first NUL or at the end of the block, whichever comes first:
    // "fine\0junk" gives "fine", and "abcdefgh" without a NUL is read whole. A header alone gives
    // an empty text.
    const struct {
        std::string bytes;
        std::uint16_t flags, format;
        std::string text;
    } cases[] = {
        {"\0\x20\1\0"s, 0x2000, CF_TEXT, ""},
        {textHeader + "abcdefgh", 0, CF_TEXT, "abcdefgh"},
        {textHeader + "fine\0junk"s, 0, CF_TEXT, "fine"},
        {"\0\0\2\0xy"s, 0, 2, "xy"},
    };
    for (const auto& row : cases) {
        const std::optional<DdeBlock> read = ReadDdeBlock(Block(row.bytes));
        // Stops here on a failure, since the lines below look into the optional.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->flags, row.flags);
        EXPECT_EQ(read->format, row.format);
        EXPECT_EQ(read->text, row.text);
    }
    // A command block has no header, so its text starts at the first byte.
    EXPECT_EQ(ReadCommandBlock(nullptr), "");
    EXPECT_EQ(ReadCommandBlock(Block("run!!!")), "run!!!");
    EXPECT_EQ(ReadCommandBlock(Block("go\0more"s)), "go");
}

// A partner's window in this thread, whose queue shows what the channel answered.
class FakePartner {
public:
    // STATIC is a class of the system, so nothing needs registering, and the window is never
    // shown.
    FakePartner() : window{CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr)} {}
    ~FakePartner() { DestroyWindow(window); }

    // The status words of the acknowledgements that came, as "+" and "-".
    std::string Answers()
    {
        std::string answers;
        for (MSG message; PeekMessageA(&message, window, WM_DDE_ACK, WM_DDE_ACK, PM_REMOVE);) {
            UINT_PTR status = 0, item = 0;
            // Unpacking comes first, because FreeDDElParam ends the life of the packed pair. The
            // atom of the item is not released here; a test that cares about it does so itself.
            UnpackDDElParam(WM_DDE_ACK, message.lParam, &status, &item);
            FreeDDElParam(WM_DDE_ACK, message.lParam);
            answers += (status & 0x8000) ? '+' : '-';
        }
        return answers;
    }

    WPARAM sender() const { return reinterpret_cast<WPARAM>(window); }

    HWND window;
};

TEST(DdeBlocks, BrokenDataAssignsNothingAndCrashesNothing)
{
    FakePartner partner;
    DdeClientChannel channel{nullptr};
    // The conversation is put in place directly, which spares the test the exchange of
    // WM_DDE_INITIATE.
    channel.conversation = std::make_unique<DdeConversation>(channel, AtomReference{}, AtomReference{}, partner.window);
    char text[10];
    std::fill(std::begin(text), std::end(text), ' ');
    StringUfo variable{text, sizeof text, 0};
    channel.links.push_back(std::make_unique<DdeLink>(variable, "Item", DdeLink::Hot));
    // Each call adds its own reference to the atom, as a real sender does, and returns all ten
    // bytes of the variable, so a partial assignment would show.
    const auto receive = [&](HGLOBAL block) {
        channel.HandleMessage(WM_DDE_DATA, partner.sender(),
                              PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), GlobalAddAtomA("Item")));
        return std::string(text, sizeof text);
    };
    EXPECT_EQ(receive(nullptr), "          ");
    // The flag that asks for an answer is set, but the block is shorter than its header, so the
    // flag does not count.
    EXPECT_EQ(receive(Block("\0\x80"s)), "          ");
    EXPECT_EQ(receive(Block("")), "          ");
    // Sixteen letters meet a variable of ten bytes, and the rest is cut off.
    EXPECT_EQ(receive(Block("\0\x80\1\0abcdefghijklmnop"s)), "abcdefghij");
    EXPECT_EQ(partner.Answers(), "+") << "only the block that asked for it";
}

TEST(DdeBlocks, AReleasedBlockIsFreedByTheSenderOnlyWhenRefused)
{
    FakePartner partner;
    DdeClientChannel channel{nullptr};
    channel.conversation = std::make_unique<DdeConversation>(channel, AtomReference{}, AtomReference{}, partner.window);
    char text[4];
    StringUfo variable{text, sizeof text, 0};
    channel.links.push_back(std::make_unique<DdeLink>(variable, "Linked", DdeLink::Hot));
    // Release and acknowledgement asked for, text format.
    const auto send = [&](const char* item) {
        // The flag word is 0xA000: 0x8000 asks for an acknowledgement, and 0x2000 lets the
        // receiver free the block.
        const HGLOBAL block = Block("\0\xA0\1\0abc"s);
        channel.HandleMessage(WM_DDE_DATA, partner.sender(),
                              PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), GlobalAddAtomA(item)));
        return block;
    };
    const HGLOBAL accepted = send("Linked");
    EXPECT_EQ(partner.Answers(), "+");
    // A freed handle has size 0.
    EXPECT_EQ(GlobalSize(accepted), 0u) << "the receiver frees what it accepted";

    const HGLOBAL refused = send("Unlinked");
    EXPECT_EQ(partner.Answers(), "-");
    ASSERT_NE(GlobalSize(refused), 0u) << "after a refusal the block is still the sender's";
    EXPECT_EQ(GlobalFree(refused), nullptr);
}

TEST(DdeBlocks, ABrokenAdviseIsRefused)
{
    FakePartner partner;
    DdeServerChannel server{nullptr};
    server.Open("APP", "TOPIC");
    // Zero in place of both atoms asks for any application and any topic. The call stands in for
    // the broadcast of a client.
    server.OnInitiate(partner.window, 0);
    // Empties the queue, so that nothing left from the start of the conversation is counted as an
    // answer below.
    for (MSG message; PeekMessageA(&message, partner.window, 0, 0, PM_REMOVE);) {
    }
    ASSERT_EQ(server.conversations.size(), 1u);
    const auto advise = [&](HGLOBAL options) {
        // The options are two words, flags and format; the cases are no block, half of one, a
        // format other than text, and a proper one.
        server.HandleMessage(WM_DDE_ADVISE, partner.sender(),
                             PackDDElParam(WM_DDE_ADVISE, reinterpret_cast<UINT_PTR>(options), GlobalAddAtomA("Item")));
        return partner.Answers();
    };
    EXPECT_EQ(advise(nullptr), "-");
    EXPECT_EQ(advise(Block("\0\0"s)), "-");
    EXPECT_EQ(advise(Block("\0\0\2\0"s)), "-") << "not text";
    // The refused requests must not leave a link behind.
    EXPECT_EQ(server.conversations[0]->advises.size(), 0u);
    EXPECT_EQ(advise(Block("\0\0\1\0"s)), "+");
    EXPECT_EQ(server.conversations[0]->advises.size(), 1u);
    // A poke without its block reaches no window here, and is refused.
    server.HandleMessage(WM_DDE_POKE, partner.sender(), PackDDElParam(WM_DDE_POKE, 0, GlobalAddAtomA("Item")));
    EXPECT_EQ(partner.Answers(), "-");
}

// Whether an atom of the name is still held.
bool Held(const char* name)
{
    return GlobalFindAtomA(name) != 0;
}

TEST(DdeBlocks, MessagesThatNoConversationTakesLeaveNothingBehind)
{
    // Each message here carries an atom name of its own, so whether the name is still held shows
    // what that one message left.
    FakePartner partner;
    DdeClientChannel client{nullptr};
    client.conversation = std::make_unique<DdeConversation>(client, AtomReference{}, AtomReference{}, partner.window);
    // A late acknowledgement brings back the atom of its item.
    client.HandleMessage(WM_DDE_ACK, partner.sender(), PackDDElParam(WM_DDE_ACK, 0x8000, GlobalAddAtomA("Late ack")));
    EXPECT_FALSE(Held("Late ack"));

    // Data from a window that the channel does not talk to, which asks for no answer and leaves its block.
    FakePartner stranger;
    // The flag word 0x2000 hands the block to the receiver, which must free it even though it has
    // no use for the data.
    const HGLOBAL released = Block("\0\x20\1\0text\0"s);
    client.HandleMessage(WM_DDE_DATA, stranger.sender(),
                         PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(released), GlobalAddAtomA("Stray")));
    EXPECT_FALSE(Held("Stray"));
    EXPECT_EQ(GlobalSize(released), 0u);
    EXPECT_EQ(stranger.Answers(), "");
    // Data that asks for an answer is told no, and stays its sender's.
    const HGLOBAL asking = Block("\0\x80\1\0text\0"s);
    client.HandleMessage(WM_DDE_DATA, stranger.sender(),
                         PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(asking), GlobalAddAtomA("Asking")));
    EXPECT_EQ(stranger.Answers(), "-");
    EXPECT_NE(GlobalSize(asking), 0u);
    GlobalFree(asking);
    // The refusal returns the atom to the sender, and Answers() leaves it alone, so the test drops
    // it as the sender would.
    GlobalDeleteAtom(GlobalFindAtomA("Asking"));

    // A server hears a poke from a client that has gone: nobody else can free the block.
    DdeServerChannel server{nullptr};
    server.Open("APP", "TOPIC");
    HWND gone;
    {
        // The window is destroyed at the end of this scope; its handle is kept as a number that no
        // longer names a window.
        const FakePartner ended;
        gone = ended.window;
    }
    const HGLOBAL poked = Block("\0\x20\1\0text\0"s);
    server.HandleMessage(WM_DDE_POKE, reinterpret_cast<WPARAM>(gone),
                         PackDDElParam(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(poked), GlobalAddAtomA("Gone poke")));
    EXPECT_FALSE(Held("Gone poke"));
    EXPECT_EQ(GlobalSize(poked), 0u);
    // And the client's acknowledgement of data gives the item's atom back.
    server.HandleMessage(WM_DDE_ACK, partner.sender(), PackDDElParam(WM_DDE_ACK, 0, GlobalAddAtomA("Data ack")));
    EXPECT_FALSE(Held("Data ack"));
}

// After a time-out the message may still be waiting for its partner, which will read the block.
TEST(DdeBlocks, ATimedOutTransactionLeavesItsBlockToThePartner)
{
    FakePartner partner;
    DdeClientChannel channel{nullptr};
    channel.conversation = std::make_unique<DdeConversation>(channel, AtomReference{}, AtomReference{}, partner.window);
    // Both calls below wait until the limit runs out, so it is made small. The setting is shared
    // by the whole process and has to be put back.
    const DWORD saved = systemSettings.ddeTimeOut;
    systemSettings.ddeTimeOut = 20;
    // Poke takes its value from the library's stack and the item as a parameter.
    Mor$PushCString("poked");
    channel.Poke("Item");
    EXPECT_EQ(Mor$ERRORCODE(), 605);
    channel.Execute("command");
    EXPECT_EQ(Mor$ERRORCODE(), 605);
    systemSettings.ddeTimeOut = saved;
    std::vector<std::string> texts;
    // The two messages have neighbouring numbers, so this range takes just pokes and commands, in
    // the order they were posted.
    for (MSG message; PeekMessageA(&message, partner.window, WM_DDE_POKE, WM_DDE_EXECUTE, PM_REMOVE);) {
        // WM_DDE_EXECUTE carries the block as lParam itself, while a poke packs it together with
        // the atom of the item and has to be unpacked.
        UINT_PTR low = message.lParam, item = 0;
        if (message.message == WM_DDE_POKE) {
            UnpackDDElParam(WM_DDE_POKE, message.lParam, &low, &item);
            FreeDDElParam(WM_DDE_POKE, message.lParam);
            GlobalDeleteAtom(static_cast<ATOM>(item));
        }
        const auto block = reinterpret_cast<HGLOBAL>(low);
        texts.push_back(message.message == WM_DDE_POKE ? ReadDdeBlock(block).value_or(DdeBlock{}).text
                                                       : ReadCommandBlock(block));
        // The partner frees what it has read. Had the channel freed the block at its time-out, the
        // text would be lost and this would be a second free.
        GlobalFree(block);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"poked", "command"}));
}

} // namespace
