#pragma once

// The tables and fields of an open database as the code parser names them, for tools and
// tests that tokenize method text against a database before the application supplies them.

class VListCodeDatabase;
class VQzDatabase;

// Adds each main table with its fields; a subtable field with its subfields under the
// storage table's number (the storage table itself is not listed).
void AddStructureCodeNames(VQzDatabase* inDatabase, VListCodeDatabase& ioNames);
