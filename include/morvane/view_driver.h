// The driver entries of VIEW blocks. Compiled code lays a VIEW block down with VIEWDRIVER as its entry.
#pragma once

#include <morvane/api.h>
#include <morvane/driver_requests.h>

// Offers the VIEW to its primary file's driver with QUERY_VIEW before each request. A driver that answers with an
// entry of its own gets the VIEW, this request included; otherwise VIEWDRIVER2 serves it.
MOR_API int VIEWDRIVER(int request, void* view, const RequestWord* arguments);
// The library's view engine, for any VIEW block. It pops and pushes the request's texts as a driver does, answers the
// row count for RECORDS and 0 for the rest, and reports failures through the error state: the driver error that stopped
// a read, 33 at the end of the data, 78 for position data that is too short, 80 for a request it does not serve.
MOR_API int VIEWDRIVER2(int request, void* view, const RequestWord* arguments);
