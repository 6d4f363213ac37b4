// The numbers of the language's events and of the library's private window messages.
#pragma once

// An event as it travels inside the library: the program's EVENT() value plus Event::Base.
using EventCode = unsigned;

namespace Event {
enum : EventCode {
    Base = 0xA000,

    // Events of a field.
    Accepted = 0xA001,
    NewSelection = 0xA002,
    ScrollUp = 0xA003,
    ScrollDown = 0xA004,
    PageUp = 0xA005,
    PageDown = 0xA006,
    ScrollTop = 0xA007,
    ScrollBottom = 0xA008,
    Locate = 0xA009,
    MouseUp = 0xA00A,
    MouseIn = 0xA00B,
    MouseOut = 0xA00C,
    MouseMove = 0xA00D,
    AlertKey = 0xA00F,
    PreAlert = 0xA010,
    Dragging = 0xA011,
    Drag = 0xA012,
    Drop = 0xA013,
    ScrollDrag = 0xA014,
    TabChanging = 0xA015,
    Expanding = 0xA016,
    Contracting = 0xA017,
    Expanded = 0xA018,
    Contracted = 0xA019,
    Rejected = 0xA01A,
    DroppingDown = 0xA01B,
    DroppedDown = 0xA01C,
    ScrollTrack = 0xA01D,
    ColumnResize = 0xA01E,
    HeaderPressed = 0xA01F,
    Selected = 0xA101,
    Selecting = 0xA102,

    // Events of a window.
    CloseWindow = 0xA201,
    CloseDown = 0xA202,
    OpenWindow = 0xA203,
    OpenFailed = 0xA204,
    LoseFocus = 0xA205,
    GainFocus = 0xA206,
    NestedLoop = 0xA207,
    Suspend = 0xA208,
    Resume = 0xA209,
    Notify = 0xA20A,
    Timer = 0xA20B,
    DDErequest = 0xA20C,
    DDEadvise = 0xA20D,
    DDEdata = 0xA20E,
    DDEexecute = 0xA20F,
    DDEpoke = 0xA210,
    DDEclosed = 0xA211,
    Move = 0xA220,
    Size = 0xA221,
    Restore = 0xA222,
    Maximize = 0xA223,
    Iconize = 0xA224,
    Completed = 0xA225,
    Moved = 0xA230,
    Sized = 0xA231,
    Restored = 0xA232,
    Maximized = 0xA233,
    Iconized = 0xA234,
    Docked = 0xA235,
    UnDocked = 0xA236,
    BuildFile = 0xA240,
    BuildKey = 0xA241,
    BuildDone = 0xA242,

    // In a handler's registration: whatever the event.
    Every = 0xFFFFFFFF,
};
} // namespace Event

// What an ACCEPT body answers, and with it the delivery of an event. Any other value also means "taken".
// The system's messages of its old drag and drop, which the Windows headers leave out.
namespace SystemDrag {
enum : unsigned { DropObject = 0x022A, DragSelect = 0x022E, DragMove = 0x022F };
} // namespace SystemDrag

namespace Delivery {
enum : int {
    Break = -1,   // the loop ends
    NotTaken = 0, // the body ran to its end: the library goes on with what it announced
    Taken = 1,    // CYCLE: the announced action is cancelled
};
} // namespace Delivery

// What an MDI window's thread reports to the frame's tab bar in QUERY_TABBARCHANGE's wParam.
namespace TabBarChange {
enum : int {
    Closed = -1, // the window is closing
    Changed = 0, // a window's title or icon changed
    Opened = 1,  // the window opened
};
} // namespace TabBarChange

// The private window messages.
enum : unsigned {
    QUERY_SETUSE = 0xB001,   // fields should look at their USE variables again
    QUERY_SELECTED = 0xB002, // wParam: the control that gained the focus; lParam: the field, from its own thread, or
                             // 0, and to the frame the number of the frame's field that it copies or 0
    QUERY_COMMAND = 0xB003,  // a WM_COMMAND, reflected to its control
    QUERY_HOTCHANGE = 0xB004,
    QUERY_HELP = 0xB005,
    QUERY_QUIT = 0xB006, // the window's owner is closing
    QUERY_REPLY = 0xB007,
    QUERY_LOSEFOCUS = 0xB008, // a toolbox gives the focus back; lParam: the handle of the control leaving it, or 0
    QUERY_CHILDACTIVATE = 0xB009,
    QUERY_REFRESHMENU = 0xB00A, // wParam: rebuild even when nothing changed
    QUERY_DOCKQUERY = 0xB00B,   // wParam: the command, lParam: the request
    QUERY_COLOR = 0xB00C,
    QUERY_FINDINLIST = 0xB00D,
    QUERY_HSCROLL = 0xB00E, // lParam: the WINMSG of a scroll message, reflected to its control
    QUERY_SETFOCUS = 0xB00F,
    QUERY_NOTIFY = 0xB010, // a WM_NOTIFY, reflected to its control
    QUERY_NEWSELECTION = 0xB011,
    QUERY_LOCATE = 0xB012,
    QUERY_CLIPTOWINDOW = 0xB013,
    QUERY_STARTTHREAD = 0xB014, // lets a new thread run
    QUERY_BRINGTOTOP = 0xB015,  // raises the thread's current window
    QUERY_TIMER = 0xB016,
    QUERY_DRAG = 0xB017,
    QUERY_DRAGOVER = 0xB018,
    QUERY_DRAGMOVE = 0xB019,
    QUERY_DRAGSIG = 0xB01A,
    QUERY_EVENT = 0xB01B, // wParam: ahead of the waiting events, lParam: the EventRecord
    QUERY_WAKE = 0xB01C,  // makes an ACCEPT loop look at its events
    QUERY_EDITDONE = 0xB01D,
    QUERY_CLOSEDONE = 0xB01E, // no window is being destroyed any more
    QUERY_HOVERCHANGE = 0xB01F,
    QUERY_BUILDFILE = 0xB020, // lParam: the FILE whose BUILD goes on
    QUERY_MDIRESIZEMAX = 0xB021,
    QUERY_MDIPREMAX = 0xB022,
    QUERY_DESTROY = 0xB023, // sent by a closing MDI window; wParam: the handle of the one offered in its place
    QUERY_UPDATE = 0xB024,
    QUERY_SETBARS = 0xB026, // show the active window's bars again; lParam: the handle of the MDI window whose bars
                            // changed, or null, or the frame's for the frame's own bars
    QUERY_DIRTYBARS = 0xB027,
    QUERY_MERGE = 0xB028, // wakes a thread for the changes of the frame's fields handed to it; carries nothing
    QUERY_SAFEMAXIMIZE = 0xB029,
    QUERY_SAFERESTORE = 0xB02A,
    QUERY_MDIMAXIMIZE = 0xB02B,
    QUERY_MDIRESTORE = 0xB02C,
    QUERY_HOT = 0xB02D,
    QUERY_SIZEMOVE = 0xB02E,         // lay the client area out again
    QUERY_TABBARCHANGE = 0xB02F,     // wParam: a TabBarChange; lParam: the handle of the MDI window it names
    QUERY_DESTROYSELF = 0xB030,      // a plain MDI child, or a window whose close was unwound, goes on its own thread
    QUERY_REPORTACTIVATION = 0xB031, // wParam: the mode of a child's activation that the frame put off
    QUERY_DESTROYMENU = 0xB032,      // wParam: the Windows menu of a closed MDI window's bar, for the frame to destroy
    QUERY_REPAINTUNCOVERED = 0xB033, // the frame repaints the children that its last scrolls brought into view
    QUERY_MDIDEFAULT = 0xB034,       // an MDI window's message for the system's MDI code on the frame's thread
    // What a window put off while another thread destroyed a window, which its own thread does once none does:
    QUERY_GRAYCHILDREN = 0xB035,   // GRAY reaches the controls below the window
    QUERY_REALISEPALETTE = 0xB036, // the window's palette takes the colours of the controls below it
    QUERY_ACTIVATE = 0xB037,       // wParam: the value of PROP:Active that the window was given; lParam: the request
                                   // (done only if no later request has overtaken it)
    QUERY_FRAMECALL = 0xB038,      // lParam: the number of a call that another thread hands to the frame's thread
    QUERY_MDIACTIVATE = 0xB039,    // to the MDI client; wParam: the child to activate, lParam: the request (done only
                                   // if no activation has come since)
    QUERY_FOLLOWSCROLL = 0xB03A,   // put off as those above: the controls follow the scrolls of the surface that
                                   // scrolls in the window, and the surface's layout is made
    QUERY_CLOSE = 0xB03C,          // the window's CLOSE or free, put off until its thread's change of a menu was over,
                                   // or, asked in a message sent to its thread, until the frame's running call was
                                   // over; or asked on another thread, for the window's own to carry out (wParam says
                                   // which)
    // What another thread asks of the window that acts for a toolbox or the frame, run by that window's own thread:
    QUERY_KEEPFOCUS = 0xB03D, // a button that takes no focus was pressed: the focus control stores its value
    QUERY_STDHELP = 0xB03E,   // wParam: the STD help action to run for the window
    QUERY_HELPSHOWN = 0xB03F, // help was shown for the window, which closes it as it goes
    // What a built-in on another thread asks of the window that it works on (QueryWindow), answered by its own thread:
    QUERY_INCOMPLETE = 0xB040, // selects the first required field left empty and answers its number, or 0
    QUERY_CHOICE = 0xB041,     // wParam: the field's number; answers the field's choice, or 0 without the field
    QUERY_FRAMEHELP = 0xB042,  // to the frame; lParam: the std::string that the frame's thread copies its help into
    // lParam: a property read or write (WindowAccess) on another thread's stack, which waits while the window's thread
    // makes it; with wParam 1, lParam numbers a copy of a write posted by a thread that may not wait, which the
    // window's thread makes and frees; with wParam 2, sent by a thread that holds no MDI lock, made after the copies
    // posted before it
    QUERY_PROPERTY = 0xB043,
    // What the frame asks of an MDI window, done by the window's own thread:
    QUERY_KEEPMAXBOX = 0xB044, // a window with MAX gets its maximize box back while it or the others are maximized
    // To a button that takes no focus, from its own thread: wParam, the number of its question QUERY_KEEPFOCUS, which
    // another thread's window has answered; the clicks held for it make their events
    QUERY_FOCUSKEPT = 0xB045,
    // To a window of the thread whose fields with a standard action (STD) another thread has decided to enable or dim,
    // or that is asked to decide, since its control has the focus; carries nothing: the states wait in the listeners'
    // list, where the latest decision overwrites those not yet applied
    QUERY_STDSTATES = 0xB046,
    // To a window of another thread than the one whose modal window opened or closed above it: the window takes the
    // enabled state that its count of modal windows above it gives it now; wParam: the activation is not to follow
    QUERY_MODALSTATE = 0xB047,
    // To the MDI client, from its own thread: the plain children's part of a maximize, restore or new size of the
    // client that was left out while another thread destroyed a window
    QUERY_PLAINCHILDREN = 0xB048,
    // To the MDI client, posted from its own thread: a child that the program made itself, the client's active one,
    // went by its thread's own DestroyWindow rather than through the client; wParam: the child's handle
    QUERY_ACTIVECHILDGONE = 0xB049,
};
