#include <morvane/winmsg.h>

WINMSG::WINMSG(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) : hwnd{hwnd}, msg{msg}, wParam{wParam}, lParam{lParam}
{
}
