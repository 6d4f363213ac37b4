// The DDE statements and functions. A channel is the address of the channel object; 0 is none, and the operations do
// nothing with it but pop their texts. Names are cut to 79 characters. Reads, pokes and executes clear ERRORCODE, or
// set 602 (the channel is not open), 603 (an execute failed), 604 (a poke failed) or 605 (no answer in time).
#pragma once

#include <morvane/api.h>

class Ufo;

// Pops the application, then the topic. An empty application is the program's file name. Answers 0 when the thread
// has no window, which then owns the channel.
MOR_API unsigned Mor$DDEserver();
// Pops the application and the topic, either of which may be empty for any. Answers 0 when no server answered.
MOR_API unsigned Mor$DDEclient();
// Pops the application and the topic, and pushes "application:topic" for each server that answers, parted by commas.
MOR_API void Mor$DDEquery();
MOR_API void Mor$DDEclose(unsigned channel);

// Pop the item. Read: mode -1 once, 0 a hot link that raises EVENT:DDEdata, -2 ends the hot links of the item and
// variable (of any, without one). Write: mode -1 once to the clients that wait, 0 publishes the variable, n > 0 also
// sends it whenever it changed, checked every n seconds; no variable withdraws the item.
MOR_API void Mor$DDEread(unsigned channel, int mode, Ufo* variable);
MOR_API void Mor$DDEwrite(unsigned channel, int mode, Ufo* variable);
// Pops the item, then the value.
MOR_API void Mor$DDEpoke(unsigned channel);
// Pops the command.
MOR_API void Mor$DDEexecute(unsigned channel);

// About the current DDE event: its channel, or 0; and, pushed, its application, topic, item and the poked value or the
// command, each empty where the event has none.
MOR_API unsigned Mor$DDEchannel();
MOR_API void Mor$DDEapp();
MOR_API void Mor$DDEtopic();
MOR_API void Mor$DDEitem();
MOR_API void Mor$DDEvalue();
// Answers the client of the current poke or execute, once; later calls and other events send nothing.
MOR_API void Mor$DDEacknowledge(int positive);
