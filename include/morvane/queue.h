// QUEUEs: lists of records in memory, each kept in up to 16 sort orders at once.
//
// A position counts from 1 in the current order, which only SORT changes. Unless said otherwise each built-in clears
// ERRORCODE and may set 7 (null block) or 8 (no memory; the QUEUE stays whole). A key is named in one of three ways:
//   ...key   field numbers, negative for descending, ended by 0; an unknown field sets 75
//   ...skey  pops a text of field names parted by commas or blanks, each with an optional + or -; likewise 75
//   ...fkey  a compare function; with a null one the call does nothing at all
// A QUEUE takes no lock: one thread uses it at a time.
#pragma once

#include <morvane/api.h>

#include <cstddef>
#include <cstdint>

class QueueObject;
class Ufo;
class VarUfo;

struct QueueBlock {
    void* buffer;
    const void* descriptor;
    QueueObject* object; // null until first use, and again after FREE
    std::uint32_t recordSize;
};
static_assert(sizeof(QueueBlock) == 16 && offsetof(QueueBlock, object) == 8);

// Answers below, at or above 0 as the first record sorts before, with or after the second.
using QueueCompareFunction = int (*)(void* first, unsigned firstSize, const void* firstDescriptor, void* second,
                                     unsigned secondSize, const void* secondDescriptor);

// These four leave ERRORCODE alone and allow a null block. NEW answers null without memory, and its buffer is cleared.
MOR_API QueueBlock* Mor$NEWqueue(const void* descriptor);
MOR_API void Mor$DISPOSEqueue(QueueBlock* block);
MOR_API void Mor$CLEARqueue(QueueBlock* block, char mode);
MOR_API void Mor$FREEqueue(QueueBlock* block);

// Removes every entry and order but keeps the object, and so the run of NUMCHANGES.
MOR_API void Mor$FREEqueuea(QueueBlock* block);

// Forget the order of a key. When it is the current order, the entries keep their sequence and count as unsorted.
MOR_API void Mor$FREEqueuekey(QueueBlock* block, ...);
MOR_API void Mor$FREEqueueskey(QueueBlock* block);
MOR_API void Mor$FREEqueuefkey(QueueBlock* block, QueueCompareFunction compare);

MOR_API int Mor$RECORDSqueue(QueueBlock* block);

// The position of the entry last added, read or written; 0 when there is none.
MOR_API int Mor$POINTERqueue(QueueBlock* block);

// Grows by 1 with every ADD, PUT, DELETE, SORT and FREE that keeps the object.
MOR_API int Mor$NUMCHANGESqueue(QueueBlock* block);

// The first entry that equals the buffer by the current order's key; else sets 30 and answers where the buffer would
// go.
MOR_API int Mor$POSITIONqueue(QueueBlock* block);

// Add a copy of the buffer: at the end; at a position, or at the end when there is no such position; or after the
// entries that equal it by a key. An entry out of step with the current order's key makes that order unsorted.
MOR_API void Mor$ADDqueue(QueueBlock* block);
MOR_API void Mor$ADDqueueptr(QueueBlock* block, int position);
MOR_API void Mor$ADDqueuekey(QueueBlock* block, ...);
MOR_API void Mor$ADDqueueskey(QueueBlock* block);
MOR_API void Mor$ADDqueuefkey(QueueBlock* block, QueueCompareFunction compare);

// Copy into the buffer the entry at a position, or the first that equals the buffer by a key; 30 when there is none.
MOR_API void Mor$GETqueueptr(QueueBlock* block, int position);
MOR_API void Mor$GETqueuekey(QueueBlock* block, ...);
MOR_API void Mor$GETqueueskey(QueueBlock* block);
MOR_API void Mor$GETqueuefkey(QueueBlock* block, QueueCompareFunction compare);

// Write the buffer into the entry at POINTER, which a key also moves to its place; 30 when there is no such entry.
MOR_API void Mor$PUTqueue(QueueBlock* block);
MOR_API void Mor$PUTqueuekey(QueueBlock* block, ...);
MOR_API void Mor$PUTqueueskey(QueueBlock* block);
MOR_API void Mor$PUTqueuefkey(QueueBlock* block, QueueCompareFunction compare);

// Removes the entry at POINTER, which then names the one that followed; 30 when there is none.
MOR_API void Mor$DELETEqueue(QueueBlock* block);

// Make a key's order the current one. Entries with equal keys may change places.
MOR_API void Mor$SORTqueuekey(QueueBlock* block, ...);
MOR_API void Mor$SORTqueueskey(QueueBlock* block);
MOR_API void Mor$SORTqueuefkey(QueueBlock* block, QueueCompareFunction compare);

// The built-ins of introspection.h, on the buffer. WHO and GETGROUP push a text. None touches ERRORCODE.
MOR_API unsigned Mor$HOWMANYqueue(QueueBlock* block, unsigned n);
MOR_API unsigned Mor$ISGROUPqueue(QueueBlock* block, unsigned n);
MOR_API void Mor$WHOqueue(QueueBlock* block, unsigned n);
MOR_API Ufo* Mor$WHATqueue(QueueBlock* block, unsigned n, unsigned element);
MOR_API unsigned Mor$WHEREqueue(QueueBlock* block, const Ufo* value);
MOR_API void Mor$GETGROUPqueue(QueueBlock* block, unsigned n, unsigned element);

// What follows lets a list control read and write entries without touching the buffer or ERRORCODE: QueueGetAt, then
// the fields of the entry, then QueuePutEntry if one changed. The Ufos belong to the QUEUE; a bad field gives null.

// Gives the block its object. Answers 0, or 1 with ERRORCODE set. This and QueueFieldCount do clear ERRORCODE.
MOR_API int QueueEnsureObject(QueueBlock* block);
MOR_API unsigned QueueFieldCount(QueueBlock* block);
MOR_API unsigned QueueObjFieldCount(QueueObject* queue);
MOR_API unsigned QueueObjChangeCount(QueueObject* queue);
MOR_API int QueuePointer(QueueObject* queue);
MOR_API VarUfo* QueueBufferFieldUfo(QueueObject* queue, unsigned n, unsigned element);

// Position 0 shows the buffer. Answers 0, or 1 when there is no such entry.
MOR_API int QueueGetAt(QueueObject* queue, int position);
MOR_API VarUfo* QueueEntryFieldUfo(QueueObject* queue, unsigned n);
MOR_API char* QueueEntryRecord(QueueObject* queue);

// As a PUT without a key, but NUMCHANGES stays.
MOR_API void QueuePutEntry(QueueObject* queue);
