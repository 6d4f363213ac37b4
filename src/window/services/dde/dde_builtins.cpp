#include <morvane/dde.h>

#include "core/stack/stack_text.h"
#include "foundation/system/system_settings.h"
#include "window/activation/window_state.h"
#include "window/services/dde/dde_channels.h"
#include "window/services/dde/dde_events.h"

#include <morvane/errors.h>
#include <morvane/memory.h>
#include <morvane/screen.h>
#include <morvane/value_stack.h>
#include <morvane/window_utilities.h>

namespace {

constexpr unsigned kNameRoom = 80;

std::string PopName()
{
    char name[kNameRoom] = "";
    Mor$PopCString(name, sizeof name);
    return name;
}

// The program's file name without its folder and extension.
std::string ProgramName()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(systemSettings.appInstance, path, sizeof path);
    char name[MAX_PATH] = "";
    Mor$fnsplit(path, nullptr, nullptr, name, nullptr);
    return name;
}

void NotOpen()
{
    Mor$clearerror();
    Mor$seterror(static_cast<int>(Error::DdeChannelNotOpen));
}

// A handle that names no live channel sets 601 and gives null.
DdeChannel* ChannelOf(unsigned handle)
{
    auto* channel = reinterpret_cast<DdeChannel*>(static_cast<std::uintptr_t>(handle));
    if (DdeChannel::IsLive(channel))
        return channel;
    Mor$seterror(static_cast<int>(Error::InvalidDdeChannel));
    return nullptr;
}

unsigned HandleOf(const DdeChannel* channel)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(channel));
}

// A client that can be used: a server counts as not open.
DdeClientChannel* OpenClient(unsigned handle)
{
    DdeChannel* channel = ChannelOf(handle);
    if (!channel)
        return nullptr;
    auto* client = dynamic_cast<DdeClientChannel*>(channel);
    if (!client)
        NotOpen();
    if (client && client->conversation && !IsWindow(client->conversation->partner))
        client->MarkClosed();
    return client;
}

} // namespace

unsigned Mor$DDEserver()
{
    std::string application = PopName();
    const std::string topic = PopName();
    screen* window = ThreadActiveWindow();
    if (!window)
        return 0;
    if (application.empty())
        application = ProgramName();
    auto server = std::make_unique<DdeServerChannel>(window->hwnd);
    if (!server->hidden)
        return 0;
    server->Open(application.c_str(), topic.c_str());
    const unsigned handle = HandleOf(server.get());
    window->ddeLinks.push_back(std::move(server));
    return handle;
}

unsigned Mor$DDEclient()
{
    const std::string application = PopName();
    const std::string topic = PopName();
    screen* window = ThreadActiveWindow();
    auto client = std::make_unique<DdeClientChannel>(window ? window->hwnd : nullptr);
    if (!client->hidden || !client->Open(application.c_str(), topic.c_str()))
        return 0;
    const unsigned handle = HandleOf(client.get());
    if (window)
        window->ddeLinks.push_back(std::move(client));
    else
        KeepWindowlessChannel(std::move(client));
    return handle;
}

void Mor$DDEquery()
{
    const std::string application = PopName();
    const std::string topic = PopName();
    DdeQueryChannel query;
    if (query.hidden)
        query.Open(application.c_str(), topic.c_str());
    PushText(query.result);
}

void Mor$DDEclose(unsigned channel)
{
    Mor$clearerror();
    if (channel)
        CloseDdeChannel(ChannelOf(channel));
}

void Mor$DDEread(unsigned channel, int mode, Ufo* variable)
{
    const std::string item = PopName();
    if (!channel)
        return;
    if (DdeClientChannel* client = OpenClient(channel))
        client->Read(item.c_str(), variable, mode);
}

void Mor$DDEwrite(unsigned channel, int mode, Ufo* variable)
{
    const std::string item = PopName();
    Mor$clearerror();
    if (!channel)
        return;
    if (auto* server = dynamic_cast<DdeServerChannel*>(ChannelOf(channel)))
        server->Write(item.c_str(), variable, mode);
}

void Mor$DDEpoke(unsigned channel)
{
    const std::string item = PopName();
    if (!channel) {
        PopText();
        return;
    }
    if (DdeClientChannel* client = OpenClient(channel))
        client->Poke(item.c_str());
    else
        PopText();
}

void Mor$DDEexecute(unsigned channel)
{
    const std::string command = PopText();
    if (!channel)
        return;
    if (DdeClientChannel* client = OpenClient(channel))
        client->Execute(command);
}

unsigned Mor$DDEchannel()
{
    const DdeEventRecord* event = CurrentDdeEvent();
    return event ? HandleOf(event->channel) : 0;
}

void Mor$DDEapp()
{
    const DdeEventRecord* event = CurrentDdeEvent();
    PushText(event ? event->application.Name() : std::string{});
}

void Mor$DDEtopic()
{
    const DdeEventRecord* event = CurrentDdeEvent();
    PushText(event ? event->topic.Name() : std::string{});
}

void Mor$DDEitem()
{
    const DdeEventRecord* event = CurrentDdeEvent();
    PushText(event ? event->item.Name() : std::string{});
}

void Mor$DDEvalue()
{
    const DdeEventRecord* event = CurrentDdeEvent();
    std::string value;
    if (event && event->code == Event::DDEexecute) {
        value = ReadCommandBlock(event->data);
    } else if (event && event->code == Event::DDEpoke) {
        if (const std::optional<DdeBlock> poked = ReadDdeBlock(event->data); poked && poked->format == CF_TEXT)
            value = poked->text;
    }
    PushText(value);
}

void Mor$DDEacknowledge(int positive)
{
    if (DdeEventRecord* event = CurrentDdeEvent())
        event->Acknowledge(positive != 0);
}
