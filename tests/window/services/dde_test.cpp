/*
 * Runs the library's DDE functions against live partners, both as client and as server. One
 * partner is a separate process whose output or journal is compared; the other is a window on a
 * second thread that sends raw and partly broken messages. Arguments and text results pass over
 * the library's value stack, so a call is made of pushes, the function, and then a pop or a look
 * at the error code. Play works through a list of steps while its handler looks at the events, and
 * conditions that depend on the partner are waited for, since its answers come in their own time.
 */
#include "support/description/probe_control.h"
#include "support/import_diversion.h"
#include "support/program_folder.h"
#include "support/run_files.h"
#include "support/test_thread.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include "foundation/support/owned.h"

#include <morvane/dde.h>
#include <morvane/errors.h>
#include <morvane/ufo_strings.h>

#include <gtest/gtest.h>

#include <dde.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

using namespace decl;

// A STRING variable of the program, or a CSTRING one.
template <typename Kind = StringUfo>
class BasicVariable {
public:
    // The members are complete before this body runs, so Set can fill the text that the descriptor
    // refers to.
    explicit BasicVariable(std::string_view initial = "") { Set(initial); }

    void Set(std::string_view value)
    {
        // A STRING is padded with blanks and a CSTRING with NUL bytes, over the whole length, so
        // nothing of an older, longer value remains.
        std::fill(std::begin(text), std::end(text), std::is_same_v<Kind, StringUfo> ? ' ' : '\0');
        // At most 79 characters are taken, which leaves the last byte as padding and a CSTRING
        // terminated.
        value.copy(text, sizeof text - 1);
    }
    std::string Value() const
    {
        const std::string value{text, sizeof text};
        // Cuts the padding off the end. When the text is all padding the search gives npos, and
        // npos + 1 is 0, so the value is empty. Blanks that belong to the end of a STRING are lost
        // as well.
        return value.substr(0, value.find_last_not_of(std::is_same_v<Kind, StringUfo> ? ' ' : '\0') + 1);
    }
    // Gives the library's descriptor and not the object's address, so that &variable can be passed
    // where a built-in wants a Ufo*.
    Ufo* operator&() { return &ufo; }

private:
    char text[80];
    Kind ufo{text, sizeof text, 0};
};

using Variable = BasicVariable<>;
using CVariable = BasicVariable<CstringUfo>;

// The partner process, whose standard output goes to a file that the test reads when it has ended.
class Partner {
public:
    explicit Partner(const std::string& arguments)
    {
        // The handle has to be inheritable, and CreateProcessA is told to pass such handles on;
        // otherwise the partner could not write to the file.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        output.reset(CreateFileA(outputName.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output.get();
        // Error messages land in the same file and so show up in a transcript that differs.
        startup.hStdError = output.get();
        // The path is quoted because folders may have blanks in their names.
        std::string line = "\"" + (ThisProgramsFolder() / "dde_partner.exe").string() + "\" " + arguments;
        PROCESS_INFORMATION started{};
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
            // The process handle is kept to see when the partner ends; the thread handle serves no
            // purpose here and is closed at once.
            process.reset(started.hProcess);
            CloseHandle(started.hThread);
        }
    }
    ~Partner()
    {
        // The partner holds the file open until it has gone, and the file cannot be removed before.
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
            // Reached when a test has left the partner running. TerminateProcess returns before
            // the process is gone, hence the wait after it.
            TerminateProcess(process.get(), 9);
            WaitForSingleObject(process.get(), hangBound);
        }
        // The test's own handle blocks the removal as well, so it is closed first.
        output.reset();
        fs::remove(outputName);
    }

    bool HasEnded() const { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }

    std::string Transcript()
    {
        // Closes the test's handle, so this is for the time after the partner has ended. The
        // stream is in text mode, which turns each CR LF into the "\n" that the tests compare
        // with.
        output.reset();
        std::ifstream in{outputName};
        return {std::istreambuf_iterator<char>{in}, {}};
    }

    Owned<HANDLE> process;

private:
    const fs::path outputName = RunOwnFile("dde_partner.txt");
    Owned<HANDLE> output;
};

// Returns the servers that answered as "application:topic", joined by commas, or an empty string
// if there were none. An empty name stands for any.
std::string Query(std::string_view application, std::string_view topic)
{
    Push(topic, application);
    Mor$DDEquery();
    return Pop();
}

// Returns the number of the new channel, or 0 when no server answers to the two names.
unsigned Client(std::string_view application, std::string_view topic)
{
    Push(topic, application);
    return Mor$DDEclient();
}

// For built-ins that leave their result on the value stack: calls one and takes the result off
// again, so the stack is as before.
std::string Pushed(void (*builtIn)())
{
    builtIn();
    return Pop();
}

// The client functions work without a window, but a server channel cannot be opened without one.
Node TestWindow()
{
    return Window("DDE", Pixels, At(10, 10, 200, 100), Probe(Feq(1), At(10, 10, 80, 20)));
}

class DdeAsClient : public testing::Test {
protected:
    DdeAsClient()
    {
        // The partner needs time to start, so the query is repeated until it answers. A
        // constructor cannot use ASSERT, so the tests check the channel themselves.
        EXPECT_TRUE(Eventually([] { return Query("PARTNER", "DATA") == "PARTNER:DATA"; }));
        channel = Client("PARTNER", "DATA");
    }
    ~DdeAsClient() override
    {
        // Lets the partner go on if it is still holding back an answer on SILENT; otherwise it
        // could not get to the quit command.
        SetEvent(silenceEnds.get());
        Push("quit");
        Mor$DDEexecute(channel);
        Mor$DDEclose(channel);
        // The partner has to leave by itself. Its own destructor would end it by force, and the
        // failure would go unseen.
        EXPECT_TRUE(Eventually([&] { return partner.HasEnded(); }));
    }

    // Mode -1 reads once, 0 sets up a hot link to the variable and -2 ends that link.
    int Read(std::string_view item, Variable& into, int mode = -1)
    {
        Push(item);
        Mor$DDEread(channel, mode, &into);
        return Mor$ERRORCODE();
    }

    // With 0 for the channel the fixture's own is used; 0 is never the number of an open channel.
    int Poke(std::string_view item, std::string_view value, unsigned to = 0)
    {
        Push(value, item);
        Mor$DDEpoke(to ? to : channel);
        return Mor$ERRORCODE();
    }

    int Execute(std::string_view command, unsigned to = 0)
    {
        Push(command);
        Mor$DDEexecute(to ? to : channel);
        return Mor$ERRORCODE();
    }

    // Members are built in this order and destroyed in reverse, so the window is there before the
    // channel and outlives the partner.
    const Opened window{TestWindow()};
    // The partner answers on the topic SILENT only once this is set.
    const std::string silenceName = RunOwnFile("dde silence");
    // Manual reset, so once set it stays set for each later wait. It exists before the partner
    // starts, which is given its name on the command line.
    const Owned<HANDLE> silenceEnds{CreateEventA(nullptr, TRUE, FALSE, silenceName.c_str())};
    // The name of the event contains a blank and is quoted to arrive as one argument.
    Partner partner{"serve \"" + silenceName + "\""};
    unsigned channel = 0;
    StackMark mark;
};

TEST_F(DdeAsClient, ReadsPokesAndExecutes)
{
    ASSERT_NE(channel, 0u);
    Variable greeting{"before"};
    EXPECT_EQ(Read("Greeting", greeting), 0);
    EXPECT_EQ(greeting.Value(), "Hello");
    Variable missing{"kept"};
    EXPECT_EQ(Read("Missing", missing), 0) << "a refused read is silent";
    EXPECT_EQ(missing.Value(), "kept");

    EXPECT_EQ(Poke("Good", "abc"), 0);
    // The error codes tell the failures apart: 604 is a refused poke and 603 a refused command,
    // while a refused read gives 0 and leaves the variable alone.
    EXPECT_EQ(Poke("Bad", "xyz"), 604);
    EXPECT_EQ(Execute("ok"), 0);
    EXPECT_EQ(Execute("fail"), 603);
    // The partner's own record proves that the refused transactions did reach it, and in which
    // order.
    Variable journal;
    EXPECT_EQ(Read("Journal", journal), 0);
    EXPECT_EQ(journal.Value(), "poke Good=abc;poke Bad=xyz;execute ok;execute fail;");

    // No channel has this number, which gives 601 before anything is sent.
    EXPECT_EQ(Poke("Good", "x", 0x1234), 601);
    Mor$DDEread(0, -1, &journal);
    // The empty topic brings an answer for each topic that the partner serves.
    EXPECT_EQ(Query("PARTNER", ""), "PARTNER:DATA,PARTNER:SILENT");
}

TEST_F(DdeAsClient, AHotLinkAssignsTheVariableAndRaisesAnEvent)
{
    ASSERT_NE(channel, 0u);
    Variable clock{"none"};
    EXPECT_EQ(Read("Clock", clock, 0), 0);
    std::string item, value;
    unsigned eventChannel = 0;
    // The command makes the partner change Clock. The update comes as a posted message, so the
    // next step waits until the variable shows it.
    const Events seen =
        Play({[&] { EXPECT_EQ(Execute("tick"), 0); }, Until([&] { return clock.Value() == "1"; })}, [&] {
            if (CurrentEventCode() == Event::DDEdata) {
                item = Pushed(Mor$DDEitem);
                value = Pushed(Mor$DDEvalue);
                eventChannel = Mor$DDEchannel();
            }
            // The handler just looks on and leaves the event to its usual handling.
            return Delivery::NotTaken;
        });
    // One tick must raise exactly one event.
    EXPECT_EQ(Only(seen, {Event::DDEdata}), (Events{{Event::DDEdata}}));
    EXPECT_EQ(item, "Clock");
    EXPECT_EQ(value, "") << "the value is in the variable";
    EXPECT_EQ(eventChannel, channel);

    // A read once takes the item that it asked for, and the link's data that comes meanwhile is not lost.
    EXPECT_EQ(Execute("tick"), 0);
    // The high word tells what is in the queue now. Waiting for it makes sure that the link's data
    // is already there when the read begins, so the read has to deal with a message that it did
    // not ask for.
    EXPECT_TRUE(Eventually([] { return HIWORD(GetQueueStatus(QS_POSTMESSAGE)) != 0; }));
    Variable greeting;
    EXPECT_EQ(Read("Greeting", greeting), 0);
    EXPECT_EQ(greeting.Value(), "Hello");
    // An empty step gives the event loop a turn, in which the kept update can reach the variable.
    EXPECT_TRUE(Eventually([&] {
        Play({[] {}});
        return clock.Value() == "2";
    }));

    // Ended, the link assigns nothing more.
    EXPECT_EQ(Read("Clock", clock, -2), 0);
    EXPECT_EQ(Execute("tick"), 0);
    Variable now;
    EXPECT_EQ(Read("Clock", now), 0);
    // The server has counted the third tick, so the "2" in the linked variable means that the link
    // is gone, not that the tick failed.
    EXPECT_EQ(now.Value(), "3");
    EXPECT_EQ(clock.Value(), "2");
}

TEST_F(DdeAsClient, ASilentServerTimesOut)
{
    const unsigned silent = Client("PARTNER", "SILENT");
    ASSERT_NE(silent, 0u);
    // In hundredths of a second. The limit that the program sets is kept to, and no wait ends before it; a longer one
    // than the system's own shows that it is not the system's own.
    const auto timesOut = [&](int limit, const std::function<int()>& call) {
        // The limit is in hundredths of a second and GetTickCount in milliseconds: 520 means at
        // least 5200 ms. The difference of two tick counts is right even when the counter wraps
        // between them.
        Set(SystemTarget, Prop::DDETimeOut, limit);
        const DWORD start = GetTickCount();
        EXPECT_EQ(call(), 605) << limit;
        EXPECT_GE(GetTickCount() - start, limit * 10u) << limit;
    };
    constexpr int systemsOwn = 500;
    timesOut(systemsOwn + 20, [&] { return Poke("Good", "abc", silent); });
    timesOut(50, [&] { return Execute("ok", silent); });
    // Frees the partner from its silence before the channel is closed.
    SetEvent(silenceEnds.get());
    // The limit belongs to the system object and would carry over into later tests.
    Set(SystemTarget, Prop::DDETimeOut, systemsOwn);
    Mor$DDEclose(silent);
}

TEST_F(DdeAsClient, TheEndOfThePartnerClosesTheChannel)
{
    ASSERT_NE(channel, 0u);
    std::string app, topic;
    // The end of the process and the event are waited for separately, as the news may be handled
    // after the process has gone.
    const Events seen = Play({[&] { EXPECT_EQ(Execute("quit"), 0); }, Until([&] { return partner.HasEnded(); }),
                              Until([&] { return !app.empty(); })},
                             [&] {
                                 if (CurrentEventCode() == Event::DDEclosed) {
                                     // Application and topic of the lost channel can still be
                                     // asked for while the event is handled.
                                     app = Pushed(Mor$DDEapp);
                                     topic = Pushed(Mor$DDEtopic);
                                 }
                                 return Delivery::NotTaken;
                             });
    EXPECT_EQ(Only(seen, {Event::DDEclosed}), (Events{{Event::DDEclosed}}));
    EXPECT_EQ(app + ":" + topic, "PARTNER:DATA");
    Variable any;
    // The number stays known after the partner closed the conversation, hence 602. After the
    // program's own close it would be 601.
    EXPECT_EQ(Read("Greeting", any), 602);
    EXPECT_EQ(Poke("Good", "x"), 602);
}

TEST(DdeClient, WorksWithoutAWindow)
{
    // Remembers where the value stack stands at the start of the test.
    const StackMark mark;
    Partner partner{"serve"};
    ASSERT_TRUE(Eventually([] { return Query("PARTNER", "DATA") == "PARTNER:DATA"; }));
    const unsigned channel = Client("PARTNER", "DATA");
    ASSERT_NE(channel, 0u);
    Variable greeting;
    Push("Greeting");
    Mor$DDEread(channel, -1, &greeting);
    EXPECT_EQ(greeting.Value(), "Hello");
    // Nobody serves this application, so there is no channel.
    EXPECT_EQ(Client("NOBODY", "DATA"), 0u);
    Push("quit");
    Mor$DDEexecute(channel);
    Mor$DDEclose(channel);
    EXPECT_TRUE(Eventually([&] { return partner.HasEnded(); }));
    // A closed channel is no channel.
    Push("Greeting");
    Mor$DDEread(channel, -1, &greeting);
    EXPECT_EQ(Mor$ERRORCODE(), 601);
}

// The library serves; the partner runs its fixed conversation as a client.
class DdeAsServer : public testing::Test {
protected:
    DdeAsServer()
    {
        // The topic goes on the stack first and the application after it, as for a client channel.
        Push("ORDERS", "MORTEST");
        channel = Mor$DDEserver();
    }
    ~DdeAsServer() override { Mor$DDEclose(channel); }

    // Mode 0 keeps the item on offer, -1 gives its value out once, and a positive number has the
    // variable looked at again after that many seconds.
    void Write(std::string_view item, Ufo* value, int mode = 0)
    {
        Push(item);
        Mor$DDEwrite(channel, mode, value);
    }

    const Opened window{TestWindow()};
    unsigned channel = 0;
    StackMark mark;
};

TEST_F(DdeAsServer, AnswersRequestsPokesExecutesAndLinks)
{
    ASSERT_NE(channel, 0u);
    CVariable name{"Widgets Ltd"}, count{"1"};
    // Both items are written before the partner starts, so its first request finds them.
    Write("Name", &name);
    Write("Count", &count);
    Partner partner{"client MORTEST ORDERS"};
    std::vector<std::string> handled;
    // The one step waits for the partner to end; the whole conversation takes place in the handler
    // meanwhile.
    Play({Until([&] { return partner.HasEnded(); })}, [&] {
        const EventCode code = CurrentEventCode();
        if (code == Event::DDEpoke) {
            handled.push_back(Pushed(Mor$DDEapp) + "/" + Pushed(Mor$DDEtopic) + " poke " + Pushed(Mor$DDEitem) + "=" +
                              Pushed(Mor$DDEvalue));
            const bool take = Pushed(Mor$DDEitem) != "Refuse";
            Mor$DDEacknowledge(take);
            // The second, opposite answer must have no effect: the transcript shows "Order" taken
            // and "Refuse" refused, as the first call said.
            Mor$DDEacknowledge(!take);
            // After the answer: the system's client takes the news of a link only between its transactions.
            if (Pushed(Mor$DDEitem) == "Bump") {
                count.Set("2");
                Write("Count", &count);
            }
        } else if (code == Event::DDErequest) {
            // The event comes for an item that has not been written. Requests for Name and Count
            // are answered from the written values without it, which is why "Unknown" is the sole
            // request in the list below.
            handled.push_back("request " + Pushed(Mor$DDEitem));
        }
        return Delivery::NotTaken;
    });
    EXPECT_EQ(partner.Transcript(), "request Name=Widgets Ltd\n"
                                    "request Unknown refused\n"
                                    "hot Count linked\n"
                                    "data Count=1\n"
                                    "poke Order taken\n"
                                    "poke Refuse refused\n"
                                    "poke Bump taken\n"
                                    "data Count=2\n"
                                    "request Count=2\n");
    EXPECT_EQ(handled, (std::vector<std::string>{"request Unknown", "MORTEST/ORDERS poke Order=42 pens",
                                                 "MORTEST/ORDERS poke Refuse=x", "MORTEST/ORDERS poke Bump=1"}));
}

// No NUL is added, so a text without one ends where the block does.
HGLOBAL Block(std::string_view bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    bytes.copy(static_cast<char*>(GlobalLock(block)), bytes.size());
    GlobalUnlock(block);
    return block;
}

// One word as two bytes in the machine's order. Two calls make a full header: DataHeader(0x1000) +
// DataHeader(CF_TEXT) gives the bytes 00 10 01 00.
std::string DataHeader(std::uint16_t flags)
{
    return {reinterpret_cast<const char*>(&flags), 2};
}

// A partner in this process, on a thread of its own, that speaks raw DDE messages and breaks the rules, as a program
// with faults may. Between threads Wine carries only blocks of a proper size; null and short ones are tried on the
// channels directly.
class RawPartner {
public:
    // Answers each message that it gets with `answer`, which returns false to end the partner's thread.
    using Answer = std::function<bool(RawPartner&, UINT message, HWND from, LPARAM lParam)>;

    RawPartner(std::string_view application, std::string_view topic, Answer answer, bool connect)
        : application{application}, topic{topic}, answer{std::move(answer)}, connects{connect}
    {
        // Started in the body, when the other members are ready for the new thread to use.
        thread = std::make_unique<TestThread>([this, connect] { Run(connect); });
        // A partner that connects waits for the thread that serves to take its messages.
        if (!connect)
            Eventually([&] { return ready.load(); });
    }
    ~RawPartner() { Stop(); }

    // Can be called more than once: when the thread has left its loop the window is null and
    // nothing is posted. The window is asked to close by a message because just the thread that
    // made it may destroy it.
    void Stop()
    {
        if (window)
            PostMessageA(window, WM_CLOSE, 0, 0);
        thread.reset();
    }

    // Needs a peer, so a test waits for one before it posts. Each named item adds a reference to
    // its atom, which travels with the message.
    void Post(UINT message, UINT_PTR low, const char* item)
    {
        // A command's block is the lParam itself. For requests and terminates PackDDElParam joins
        // the two words without allocating, so a terminate with 0 and no item carries 0.
        PostMessageA(peer, message, reinterpret_cast<WPARAM>(window),
                     message == WM_DDE_EXECUTE ? static_cast<LPARAM>(low)
                                               : PackDDElParam(message, low, item ? GlobalAddAtomA(item) : 0));
    }

    // What came back: "+" or "-" for each acknowledgement, "d" for data and "n" for a notice without data.
    std::string answers;
    // Set by the partner's thread and read by the test's thread, hence atomic.
    std::atomic<bool> ready = false;
    HWND window = nullptr;
    HWND peer = nullptr;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<RawPartner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Messages that are not DDE, and those that come before the object is attached to the
        // window, get the default handling.
        if (!self || message < WM_DDE_FIRST || message > WM_DDE_LAST) {
            if (message == WM_CLOSE)
                DestroyWindow(window);
            // Ends the message loop in Run, and with it the thread's work.
            if (message == WM_DESTROY)
                PostQuitMessage(0);
            return DefWindowProcA(window, message, wParam, lParam);
        }
        if (message == WM_DDE_INITIATE) {
            // A connecting partner is a client. Its own broadcast comes back to its window as well
            // and must not be answered.
            if (self->connects)
                return 0;
            const std::string app = AtomName(LOWORD(lParam)), subject = AtomName(HIWORD(lParam));
            // Both names must match exactly; an empty one, which asks for any, gets no answer from
            // this partner.
            if (app == self->application && subject == self->topic) {
                self->peer = reinterpret_cast<HWND>(wParam);
                // The answer to an initiate is sent and not posted, so it arrives while the client
                // is still in its broadcast. It carries new atoms for the two names, in a plain
                // lParam that is not packed.
                SendMessageA(self->peer, WM_DDE_ACK, reinterpret_cast<WPARAM>(window),
                             MAKELPARAM(GlobalAddAtomA(app.c_str()), GlobalAddAtomA(subject.c_str())));
            }
            return 0;
        }
        // For a client the first acknowledgement is the server's reply to the broadcast and tells
        // whose window to talk to. Later ones belong to transactions and go to the callback.
        if (message == WM_DDE_ACK && !self->peer) {
            self->peer = reinterpret_cast<HWND>(wParam);
            return 0;
        }
        // The window disappears without WM_DDE_TERMINATE, as if the program had crashed.
        if (!self->answer(*self, message, reinterpret_cast<HWND>(wParam), lParam))
            DestroyWindow(window);
        return 0;
    }

    static std::string AtomName(ATOM atom)
    {
        // Starts empty, so an atom that cannot be read, such as 0, gives an empty name.
        char name[80] = "";
        GlobalGetAtomNameA(atom, name, sizeof name);
        return name;
    }

    void Run(bool connect)
    {
        // Made on this thread, since a window's messages go to the thread that created it.
        window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // The object is stored before the procedure is exchanged, so the new procedure finds it
        // from its first message on.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
        if (connect) {
            const ATOM app = GlobalAddAtomA(application.c_str());
            const ATOM subject = GlobalAddAtomA(topic.c_str());
            // Returns when the windows have dealt with the message, so a server's reply has
            // already set the peer by then.
            SendMessageA(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(window), MAKELPARAM(app, subject));
        }
        ready = true;
        for (MSG message; GetMessageA(&message, nullptr, 0, 0) > 0;)
            DispatchMessageA(&message);
        // Tells Stop that no window is left to post to.
        window = nullptr;
    }

    std::string application, topic;
    Answer answer;
    bool connects;
    std::unique_ptr<TestThread> thread;
};

// Notes what comes back to a raw client.
bool Record(RawPartner& partner, UINT message, HWND, LPARAM lParam)
{
    UINT_PTR low = 0, high = 0;
    // Frees just the packing of the two values; a block that came with the message is not touched.
    // It always keeps the thread running, so a raw client ends through Stop.
    UnpackDDElParam(message, lParam, &low, &high);
    FreeDDElParam(message, lParam);
    if (message == WM_DDE_ACK)
        partner.answers += (low & 0x8000) ? '+' : '-';
    else if (message == WM_DDE_DATA)
        partner.answers += low ? 'd' : 'n';
    return true;
}

TEST_F(DdeAsServer, SurvivesBrokenBlocksAndAPartnerThatDies)
{
    ASSERT_NE(channel, 0u);
    CVariable count{"7"};
    Write("Count", &count);
    std::vector<std::string> values;
    std::unique_ptr<RawPartner> partner;
    // Two words, flags 0 and the text format. It serves both as the options of a hot link and as
    // the header of the poked data.
    const std::string textOptions = DataHeader(0) + DataHeader(CF_TEXT);
    // 0x4000 asks for a warm link, which announces a change without sending the data.
    const std::string warmOptions = DataHeader(0x4000) + DataHeader(CF_TEXT);
    // Four messages bring six answers: each link gives an acknowledgement and a first notice, the
    // poke and the command one acknowledgement each. The write of "8" adds two more. The last
    // write goes out when the partner's window is gone, and must do no harm.
    Play({[&] { partner = std::make_unique<RawPartner>("MORTEST", "ORDERS", Record, true); },
          Until([&] { return partner->ready && partner->peer; }),
          [&] {
              partner->Post(WM_DDE_ADVISE, reinterpret_cast<UINT_PTR>(Block(textOptions)), "Count");
              partner->Post(WM_DDE_ADVISE, reinterpret_cast<UINT_PTR>(Block(warmOptions)), "Count");
              partner->Post(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(Block(textOptions + "abcdefgh")), "Order");
              partner->Post(WM_DDE_EXECUTE, reinterpret_cast<UINT_PTR>(Block("run!!!!!")), nullptr);
          },
          Until([&] { return partner->answers.size() >= 6; }),
          [&] {
              count.Set("8");
              Write("Count", &count);
          },
          Until([&] { return partner->answers.size() >= 8; }),
          // It ends without WM_DDE_TERMINATE, as a program that crashes does.
          [&] { partner->Stop(); },
          [&] {
              count.Set("9");
              Write("Count", &count);
          }},
         [&] {
             const EventCode code = CurrentEventCode();
             if (code == Event::DDEpoke || code == Event::DDEexecute) {
                 // Neither text has a NUL, so the values also show that reading stops at the end
                 // of the block.
                 values.push_back(Pushed(Mor$DDEvalue));
                 Mor$DDEacknowledge(1);
             }
             return Delivery::NotTaken;
         });
    // A hot and a warm link, a poke and a command without NUL bytes; then the write reaches the newest link first.
    EXPECT_EQ(partner->answers, "+d+n++nd");
    EXPECT_EQ(values, (std::vector<std::string>{"abcdefgh", "run!!!!!"}));
    // Writing to a partner that has vanished is no error for the program.
    EXPECT_EQ(Mor$ERRORCODE(), 0);
}

// The system hands the server a copy of a posted block; the library's frees of blocks of this size are counted.
constexpr SIZE_T countedSize = 68;
// The counted size fits the poked block below: 4 bytes of header, 4 of "gone" and 60 NUL bytes
// make 68.
std::atomic<int> countedFrees = 0;

// Stands in for GlobalFree in the library's import table, so frees made by the test itself are not
// counted. The size has to be read before the block is gone.
HGLOBAL WINAPI CountingGlobalFree(HGLOBAL block)
{
    if (block && GlobalSize(block) == countedSize)
        ++countedFrees;
    return GlobalFree(block);
}

TEST_F(DdeAsServer, FreesThePokedBlockOfAClientThatHasGone)
{
    ASSERT_NE(channel, 0u);
    // Static, so that the import is diverted once even if the test is repeated in the same
    // process; the diversion is not undone.
    static const bool diverted = DivertImport(GetModuleHandleA("MorRUN.dll"), "kernel32.dll", "GlobalFree",
                                              reinterpret_cast<void*>(CountingGlobalFree));
    ASSERT_TRUE(diverted);
    // Starts from zero, since frees in an earlier run would still be in the counter.
    countedFrees = 0;
    std::unique_ptr<RawPartner> partner;
    HGLOBAL poked = nullptr;
    std::vector<std::string> values;
    Play({[&] { partner = std::make_unique<RawPartner>("MORTEST", "ORDERS", Record, true); },
          Until([&] { return partner->ready && partner->peer; }),
          [&] {
              // The block is the server's once it has the message; the client terminates before any answer.
              poked = Block(DataHeader(0x2000) + DataHeader(CF_TEXT) + "gone" + std::string(60, '\0'));
              partner->Post(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(poked), "Order");
              // Posted right behind the poke, so it is waiting in the queue while the poke's event
              // is handled.
              partner->Post(WM_DDE_TERMINATE, 0, nullptr);
          },
          Until([&] { return !values.empty(); })},
         [&] {
             if (CurrentEventCode() == Event::DDEpoke) {
                 values.push_back(Pushed(Mor$DDEvalue));
                 // The client's terminate is handled before the answer.
                 for (MSG message; PeekMessageA(&message, nullptr, WM_DDE_TERMINATE, WM_DDE_TERMINATE, PM_REMOVE);)
                     DispatchMessageA(&message);
                 // The conversation has ended by now, so the answer has nobody to go to, yet it
                 // still has to free the block.
                 Mor$DDEacknowledge(1);
             }
             return Delivery::NotTaken;
         });
    EXPECT_EQ(values, (std::vector<std::string>{"gone"}));
    EXPECT_EQ(countedFrees, 1) << "the server frees its block";
    // This is the client's own block; the server's free concerned its copy.
    GlobalFree(poked);
}

TEST_F(DdeAsServer, ATimedItemIsSentAgainWhenItChanged)
{
    ASSERT_NE(channel, 0u);
    CVariable timed{"one"}, once{"now"};
    // Written once while nobody waits, an item goes nowhere and is not kept.
    Write("Once", &once, -1);
    std::unique_ptr<RawPartner> partner;
    const std::string textOptions = DataHeader(0) + DataHeader(CF_TEXT);
    // The item is looked at every second, the first time a second after it is written; when it arrives after that
    // depends on how busy the machine is, so only the earliest time is checked.
    constexpr int checkSeconds = 1;
    DWORD written = 0, arrived = 0;
    Play({[&] { partner = std::make_unique<RawPartner>("MORTEST", "ORDERS", Record, true); },
          Until([&] { return partner->ready && partner->peer; }),
          [&] {
              written = GetTickCount();
              Write("Timed", &timed, checkSeconds);
              partner->Post(WM_DDE_ADVISE, reinterpret_cast<UINT_PTR>(Block(textOptions)), "Timed");
              // A request names a format in place of a block. It stays open for now, so the next
              // step expects two answers: the link's acknowledgement and its first data.
              partner->Post(WM_DDE_REQUEST, CF_TEXT, "Once");
          },
          Until([&] { return partner->answers.size() >= 2; }),
          [&] {
              // A snapshot answers the request that waits for it, with fResponse, and goes.
              Write("Once", &once, -1);
          },
          Until([&] { return partner->answers.size() >= 3; }), [&] { timed.Set("two"); },
          Until([&] { return partner->answers.size() >= 4 && (arrived = GetTickCount()); }),
          // Unchanged, it is not sent again: a pause, since no event shows that nothing is sent.
          [] { Sleep(2500); }, [] {}});
    // The acknowledgement, the first data of the link, the snapshot for the open request and the
    // changed value. A fifth answer would mean that an unchanged value was sent again during the
    // pause, which is longer than two checks.
    EXPECT_EQ(partner->answers, "+ddd");
    // The first check comes 1000 ms after the write, so the change cannot have been sent sooner.
    EXPECT_GE(arrived - written, checkSeconds * 1000u) << "sent before its first check";
    partner->Stop();
}

// The library reads from a server that sends broken data.
TEST(DdeClient, SurvivesBrokenDataAndAServerThatDies)
{
    const StackMark mark;
    const Opened window{TestWindow()};
    // Runs on the partner's thread and picks its fault by the name of the item. It returns false
    // to end the partner.
    const auto serve = [](RawPartner& partner, UINT message, HWND from, LPARAM lParam) {
        if (message != WM_DDE_REQUEST && message != WM_DDE_POKE && message != WM_DDE_ADVISE)
            return true;
        UINT_PTR low = 0, item = 0;
        UnpackDDElParam(message, lParam, &low, &item);
        FreeDDElParam(message, lParam);
        char name[80] = "";
        GlobalGetAtomNameA(static_cast<ATOM>(item), name, sizeof name);
        const std::string wanted = name;
        // No poke is ever answered, and "Die" also takes the window away, so the client's wait
        // ends by its time limit.
        if (message == WM_DDE_POKE)
            return wanted != "Die";
        // The link is accepted with 0x8000 and the request's atom goes back with the
        // acknowledgement; the two updates after it carry atoms of their own.
        if (message == WM_DDE_ADVISE) {
            PostMessageA(from, WM_DDE_ACK, reinterpret_cast<WPARAM>(partner.window),
                         PackDDElParam(WM_DDE_ACK, 0x8000, item));
            // An update of the link without a block, and one with a short block.
            PostMessageA(from, WM_DDE_DATA, reinterpret_cast<WPARAM>(partner.window),
                         PackDDElParam(WM_DDE_DATA, 0, GlobalAddAtomA(name)));
            PostMessageA(from, WM_DDE_DATA, reinterpret_cast<WPARAM>(partner.window),
                         PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(Block(std::string(1, '\1'))),
                                       GlobalAddAtomA(name)));
            return true;
        }
        if (wanted == "Refused") {
            // The refusal hands the request's atom back.
            PostMessageA(from, WM_DDE_ACK, reinterpret_cast<WPARAM>(partner.window),
                         PackDDElParam(WM_DDE_ACK, 0, item));
            return true;
        }
        // 0x1000 marks the data as the answer to a request and not as an update of a link.
        const std::string answer = DataHeader(0x1000) + DataHeader(CF_TEXT);
        // Stays null for "Null", so the client gets a data message without a block.
        HGLOBAL data = nullptr;
        if (wanted == "Short")
            data = Block(std::string(1, '\0'));
        else if (wanted == "Unterminated")
            data = Block(answer + "abcdefgh");
        else if (wanted == "Good")
            data = Block(answer + std::string{"fine", 5});
        // The request's own atom travels back with the data, so no new reference is added.
        PostMessageA(from, WM_DDE_DATA, reinterpret_cast<WPARAM>(partner.window),
                     PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(data), item));
        return true;
    };
    RawPartner partner{"BROKEN", "DATA", serve, false};
    const unsigned channel = Client("BROKEN", "DATA");
    ASSERT_NE(channel, 0u);
    // Data without a block counts as a read that brought nothing: no error, and the variable keeps
    // its value.
    const struct {
        const char* item;
        const char* value;
    } cases[] = {{"Null", "kept"}, {"Unterminated", "abcdefgh"}, {"Good", "fine"}};
    for (const auto& row : cases) {
        Variable read{"kept"};
        Push(row.item);
        Mor$DDEread(channel, -1, &read);
        EXPECT_EQ(Mor$ERRORCODE(), 0) << row.item;
        EXPECT_EQ(read.Value(), row.value) << row.item;
    }
    // Another program holds the item's atom too; each refusal drops only the reference that its request carried.
    const ATOM held = GlobalAddAtomA("Refused");
    // Each round adds one reference with the request and drops it with the refusal. If the client
    // dropped more than that, the one held here would be used up and the name could no longer be
    // found.
    for (int tries = 0; tries < 3; ++tries) {
        Variable refused{"kept"};
        Push("Refused");
        Mor$DDEread(channel, -1, &refused);
        EXPECT_EQ(Mor$ERRORCODE(), 0);
        EXPECT_EQ(refused.Value(), "kept");
    }
    EXPECT_EQ(GlobalFindAtomA("Refused"), held);
    GlobalDeleteAtom(held);

    Variable linked{"kept"};
    Push("Linked");
    Mor$DDEread(channel, 0, &linked);
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    // A pause, since no event shows that the link assigns nothing.
    Play({[] { Sleep(100); }});
    EXPECT_EQ(linked.Value(), "kept");

    // 30 hundredths, so the poke that gets no answer costs the test about 300 ms. The usual limit
    // of 500 is set again right after it.
    Set(SystemTarget, Prop::DDETimeOut, 30);
    Push("x", "Die");
    Mor$DDEpoke(channel);
    EXPECT_EQ(Mor$ERRORCODE(), 605);
    Set(SystemTarget, Prop::DDETimeOut, 500);
    partner.Stop();
    Push("Good");
    Mor$DDEread(channel, -1, &linked);
    // The server has gone, so the read fails with 602 and not with a time-out.
    EXPECT_EQ(Mor$ERRORCODE(), 602);
    Mor$DDEclose(channel);
}

TEST(DdeServer, NeedsAWindowAndTakesTheProgramsNameForAnEmptyApplication)
{
    const StackMark mark;
    Push("SYSTEM", "");
    // There is no window yet, so no channel is opened. The call has used up its two arguments all
    // the same, and they are pushed again for the next try.
    EXPECT_EQ(Mor$DDEserver(), 0u);
    const Opened window{TestWindow()};
    Push("SYSTEM", "");
    const unsigned channel = Mor$DDEserver();
    ASSERT_NE(channel, 0u);
    // The empty application has been replaced by the name of the test program without its
    // extension.
    EXPECT_EQ(Query("", "SYSTEM"), "services_dde_test:SYSTEM");
    // A name of 100 letters is kept with 79, as the reply to the query shows.
    Push("SYSTEM", std::string(100, 'A'));
    const unsigned longName = Mor$DDEserver();
    // The window asks its newest channel first.
    EXPECT_EQ(Query("", "SYSTEM"), std::string(79, 'A') + ":SYSTEM,services_dde_test:SYSTEM");
    Mor$DDEclose(longName);
    Mor$DDEclose(channel);
    // Closed channels no longer answer.
    EXPECT_EQ(Query("", "SYSTEM"), "");
    // The calls have taken their arguments and results off the stack, the failed one included.
    EXPECT_TRUE(mark.Reached());
}

} // namespace
