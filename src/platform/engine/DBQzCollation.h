#pragma once

// The database's collation, under which text indexes keep their keys: two texts are equal
// when the language calls them equal (case and accents ignored, the dialect's order). Its
// SQL name carries the dialect and the collator options ("qz_0409_01"), so that any
// connection, the loadable extension's too, makes the same collator from the name alone.
// Nothing here calls SQLite: the library and the extension register with their own API.

#include "platform/base/VCollator.h"

#include <string>

struct sqlite3;

namespace DBQzCollation {

std::string MakeName(ulmo::DialectCode inDialect, ulmo::uBYTE inOptions);
// False for a name that is not one of the engine's collations.
bool ParseName(const char* inName, ulmo::DialectCode* outDialect, ulmo::uBYTE* outOptions);

// The comparisons the collations made on the calling thread so far: what sorting and
// searching text keys cost, whatever the clock says.
ulmo::uLONG8 CountComparisons();

// SQLite's sqlite3_create_collation_v2, as the caller reaches it.
using CreateFunction = int (*)(sqlite3*, const char*, int, void*, int (*)(void*, int, const void*, int, const void*), void (*)(void*));

// Answers SQLite's call for a collation the connection lacks: makes the collator the name
// describes and registers it on the connection (it lives as long as the connection).
// Names of others are left alone.
void Install(sqlite3* inDB, const char* inName, CreateFunction inCreate);

} // namespace DBQzCollation
