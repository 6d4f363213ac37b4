// The program's data: three FILEs of the MEMORY driver, declared as the compiler would declare them, and the procedures
// of the program that other files start. Every thread declares the files for itself; declarations of the same name
// share their rows, as THREAD files share a disk file.
#pragma once

#include "support/files/declared_file.h"
#include "support/queues.h"

#include <string>

struct CustomerFile : DeclaredFile {
    CustomerFile();
};

struct OrderFile : DeclaredFile {
    OrderFile();
};

// The items of an order, one row for each line of the order form.
struct ItemFile : DeclaredFile {
    ItemFile();
};

// Makes the three files and fills them with the sample rows.
void CreateSampleData();

// The field "Id" of the QUEUE entry that the LIST or DROP has chosen, or 0 when it has none.
int ChosenId(int control, DeclaredQueue& entries);

// A money amount kept as a DECIMAL, read back as a number of cents.
long CentsOf(DeclaredRecord& record, std::string_view label);
