// A DDE partner for the tests, in a process of its own, written with the system's DDE management library.
//
//   dde_partner serve [EVENT]    a server "PARTNER" with the topics DATA and SILENT, which answers a poke or an
//                                execute only once the named event is set
//   dde_partner client APP TOPIC a client that runs a fixed conversation and prints what it saw
//
// Everything it prints goes to standard output, one line each.
#include "support/test_thread.h"

#include <windows.h>

#include <dde.h>
#include <ddeml.h>

#include <cstdio>
#include <string>

namespace {

DWORD instance = 0;
HSZ partnerName = nullptr;
HSZ dataTopic = nullptr;
HSZ silentTopic = nullptr;
HSZ clockItem = nullptr;
HANDLE silenceEnds = nullptr;
int clock = 0;
std::string journal;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Text(HSZ handle)
{
    char text[256] = "";
    DdeQueryStringA(instance, handle, text, sizeof text, CP_WINANSI);
    return text;
}

std::string Text(HDDEDATA data)
{
    char text[256] = "";
    if (data)
        DdeGetData(data, reinterpret_cast<BYTE*>(text), sizeof text - 1, 0);
    return text;
}

HDDEDATA Data(const std::string& text, HSZ item)
{
    return DdeCreateDataHandle(instance, reinterpret_cast<BYTE*>(const_cast<char*>(text.c_str())), text.size() + 1, 0,
                               item, CF_TEXT, 0);
}

bool Is(HSZ handle, const char* text)
{
    return _stricmp(Text(handle).c_str(), text) == 0;
}

HDDEDATA CALLBACK ServeRequests(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    const bool silent = DdeCmpStringHandles(topic, silentTopic) == 0;
    switch (type) {
    case XTYP_CONNECT: return reinterpret_cast<HDDEDATA>(silent || DdeCmpStringHandles(topic, dataTopic) == 0);
    case XTYP_WILDCONNECT: {
        // Every topic, or the one asked for, and a closing empty pair.
        HSZPAIR pairs[3] = {};
        int count = 0;
        for (HSZ offered : {dataTopic, silentTopic}) {
            if (!topic || DdeCmpStringHandles(topic, offered) == 0)
                pairs[count++] = {partnerName, offered};
        }
        return DdeCreateDataHandle(instance, reinterpret_cast<BYTE*>(pairs), sizeof(HSZPAIR) * (count + 1), 0, nullptr,
                                   0, 0);
    }
    case XTYP_REQUEST:
        if (format != CF_TEXT)
            return nullptr;
        if (Is(item, "Greeting"))
            return Data("Hello", item);
        if (Is(item, "Journal"))
            return Data(journal, item);
        if (Is(item, "Clock"))
            return Data(std::to_string(clock), item);
        return nullptr;
    case XTYP_POKE:
        if (silent)
            return WaitForSingleObject(silenceEnds, hangBound), nullptr;
        journal += "poke " + Text(item) + "=" + Text(data) + ";";
        return reinterpret_cast<HDDEDATA>(Is(item, "Good") ? DDE_FACK : DDE_FNOTPROCESSED);
    case XTYP_EXECUTE: {
        if (silent)
            return WaitForSingleObject(silenceEnds, hangBound), nullptr;
        const std::string command = Text(data);
        journal += "execute " + command + ";";
        if (command == "tick") {
            ++clock;
            DdePostAdvise(instance, dataTopic, clockItem);
        } else if (command == "quit") {
            PostQuitMessage(0);
        } else if (command != "ok") {
            return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        }
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    case XTYP_ADVSTART: return reinterpret_cast<HDDEDATA>(Is(item, "Clock"));
    case XTYP_ADVREQ: return Data(std::to_string(clock), item);
    default: return nullptr;
    }
}

void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD)
{
    PostQuitMessage(3);
}

int Serve(const char* silenceName)
{
    if (silenceName)
        silenceEnds = OpenEventA(SYNCHRONIZE, FALSE, silenceName);
    if (DdeInitializeA(&instance, ServeRequests, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR)
        return 2;
    partnerName = DdeCreateStringHandleA(instance, "PARTNER", CP_WINANSI);
    dataTopic = DdeCreateStringHandleA(instance, "DATA", CP_WINANSI);
    silentTopic = DdeCreateStringHandleA(instance, "SILENT", CP_WINANSI);
    clockItem = DdeCreateStringHandleA(instance, "Clock", CP_WINANSI);
    DdeNameService(instance, partnerName, nullptr, DNS_REGISTER);
    // A limit, so that a test that fails leaves no process behind.
    SetTimer(nullptr, 0, 60000, GiveUp);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    DdeNameService(instance, partnerName, nullptr, DNS_UNREGISTER);
    DdeUninitialize(instance);
    return static_cast<int>(message.wParam);
}

int advisesSeen = 0;

HDDEDATA CALLBACK ClientCallback(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    if (type == XTYP_ADVDATA) {
        Say(data ? "data " + Text(item) + "=" + Text(data) : "notice " + Text(item));
        ++advisesSeen;
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    if (type == XTYP_DISCONNECT)
        Say("disconnected");
    return nullptr;
}

// Runs the transactions and pumps messages, so that the advises come in between. The library's side answers from the
// test program's loop, which a busy machine can hold up for a while: a limit only ends a hang, unless it is given.
class Client {
public:
    explicit Client(HCONV conversation) : conversation{conversation} {}

    void Request(const char* item, DWORD limit = hangBound)
    {
        const HSZ name = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        const HDDEDATA data =
            DdeClientTransaction(nullptr, 0, conversation, name, CF_TEXT, XTYP_REQUEST, limit, nullptr);
        Say(std::string{"request "} + item + (data ? "=" + Text(data) : " refused"));
        if (data)
            DdeFreeDataHandle(data);
        DdeFreeStringHandle(instance, name);
    }

    void Poke(const char* item, const std::string& value)
    {
        const HSZ name = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        DWORD result = 0;
        const HDDEDATA done =
            DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<char*>(value.c_str())), value.size() + 1,
                                 conversation, name, CF_TEXT, XTYP_POKE, hangBound, &result);
        // The status of the acknowledgement tells; the system reports success for any answer.
        Say(std::string{"poke "} + item + (done && (result & DDE_FACK) ? " taken" : " refused"));
        DdeFreeStringHandle(instance, name);
    }

    void Advise(const char* item)
    {
        const HSZ name = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        const HDDEDATA done =
            DdeClientTransaction(nullptr, 0, conversation, name, CF_TEXT, XTYP_ADVSTART, hangBound, nullptr);
        Say(std::string{"hot "} + item + (done ? " linked" : " refused"));
        DdeFreeStringHandle(instance, name);
    }

    void WaitForAdvises(int count)
    {
        const DWORD start = GetTickCount();
        for (MSG message; advisesSeen < count && GetTickCount() - start < hangBound;) {
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            else
                Sleep(1);
        }
    }

private:
    HCONV conversation;
};

int RunClient(const char* application, const char* topic)
{
    if (DdeInitializeA(&instance, ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return 2;
    const HSZ app = DdeCreateStringHandleA(instance, application, CP_WINANSI);
    const HSZ subject = DdeCreateStringHandleA(instance, topic, CP_WINANSI);
    const HCONV conversation = DdeConnect(instance, app, subject, nullptr);
    if (!conversation) {
        Say("no server");
        return 4;
    }
    Client client{conversation};
    client.Request("Name");
    // The library's side gives no answer to a request for an item that the program does not write, so the limit ends
    // the request however busy the machine is.
    client.Request("Unknown", 2000);
    client.Advise("Count");
    client.WaitForAdvises(1);
    client.Poke("Order", "42 pens");
    client.Poke("Refuse", "x");
    client.Poke("Bump", "1");
    client.WaitForAdvises(2);
    client.Request("Count");
    DdeDisconnect(conversation);
    DdeUninitialize(instance);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve")
        return Serve(argc > 2 ? argv[2] : nullptr);
    if (mode == "client" && argc > 3)
        return RunClient(argv[2], argv[3]);
    return 1;
}
