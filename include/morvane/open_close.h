// Declaring, opening, closing and freeing windows and reports.
#pragma once

#include <morvane/api.h>

class reportscreen;

// Declares a WINDOW and stores its object in *reference; nothing is read or shown yet. OPEN finds the description by
// the structure name and key (see LoadDescriptionImage). With a null key, `name` points to the description in memory;
// with both null the window has none. The words that the USE variables need follow, in record order, ended by 0.
MOR_API void Mor$pwopen(reportscreen** reference, const char* name, const char* key, ...);

// The same for an APPLICATION and an MDI WINDOW. In a program that runs on one thread (SYSTEM{PROP:Threading} = 0)
// both are declared as ordinary windows.
MOR_API void Mor$paopen(reportscreen** reference, const char* name, const char* key, ...);
MOR_API void Mor$pmopen(reportscreen** reference, const char* name, const char* key, ...);
// The same for a REPORT. Its PREVIEW QUEUE takes the first of the words.
MOR_API void Mor$propen(reportscreen** reference, const char* name, const char* key, ...);

// OPEN, which the OpenWindowHook or OpenReportHook may take over. Run-time error 502 without a description of that
// name, 535 when already open; 528, 529 or 533 when Windows refuses, unless the LowResourcesHook answers non-zero.
MOR_API void Mor$OPENwindow(reportscreen* window);

// OPEN with an owner, before which the window will close. Run-time error 510 when the owner is a report or not open.
MOR_API void Mor$OPENowned(reportscreen* window, reportscreen* owner);

// CLOSE, which the CloseWindowHook or CloseReportHook may take over. It also closes every window that the thread opened
// later. A window whose loop is running closes when the loop ends.
MOR_API void Mor$CLOSEwindow(reportscreen* window);

// Closes the window at once and frees its object.
MOR_API void Mor$freewindow(reportscreen* window);

// ENDPAGE(report), which with noFlush keeps the finished pages back. Run-time error 539 for anything but a report.
MOR_API void Mor$ENDPAGE(reportscreen* report, int noFlush);

// PRINT(band) of a report's detail, header or footer band. Run-time error 538 for anything but a report.
MOR_API void Mor$PRINTreport(reportscreen* report, int band);
