// Transactions over the open files of one driver. They belong to a thread, which commits when it ends.
#pragma once

#include <morvane/api.h>
#include <morvane/file_blocks.h>

// Starts a transaction over the FILE blocks that follow, up to a null one; with none, over those of the thread's logout
// list, which it empties in either case. Error 56 within a transaction, 37 for a closed file, and 48 when there is no
// file or one cannot join: then those that had joined are rolled back and the file error tells why.
MOR_API void Mor$LOGOUT(int timeout, ...);

// These end the transaction for every file, whatever fails, and report the first failure; 91 without a transaction.
MOR_API void Mor$COMMIT();
MOR_API void Mor$ROLLBACK();

// STATUS: what the driver gave to Mor$activate_drv, or 0.
MOR_API int Mor$STATUSfile(const Mor_FCBBLK* file);

// The logout list holds each file once, in the order of the numbers. These answer 0 or 48.
MOR_API int Mor$addLogoutFile(Mor_FCBBLK* file, std::uint16_t number);
MOR_API int Mor$deleteLogoutFile(Mor_FCBBLK* file);
// The file's number in the transaction or, outside one, in the logout list; 0 when it has none.
MOR_API int Mor$getLogoutNumber(const Mor_FCBBLK* file);
