#pragma once

// A structure's resource store filled directly by SQLite for the resource benchmarks: a new
// store closed cleanly, then inTypes types ('RB00' and up) of inPerType resources each (ids
// from 1, stamps from 1) of inBytes bytes, random when inRandom, else zeros. Included by the
// bench sources beside it.

#include "platform/base/VFile.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <sqlite3.h>

#include <string>

namespace qzbench {

inline ResType BenchResourceType(ulmo::sLONG inIndex) { return ulmo::MakeOsType("RB00") + ResType(inIndex); }

inline ulmo::VRefPtr<ulmo::VFile> BenchFileAt(const std::string& inPath) { return ulmo::VRefPtr<ulmo::VFile>(new ulmo::VFile(ulmo::VString(inPath.c_str())), false); }

// The path, or empty when the store could not be made.
inline std::string FillResourceStore(const std::string& inFile, ulmo::sLONG inTypes, ulmo::sLONG inPerType, int inBytes, bool inRandom)
{
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.CreateDBContainer(BenchFileAt(inFile).Get(), 0, 0, false);
	if (!store)
		return std::string();
	store->CloseAndDelete(true);
	sqlite3* db = nullptr;
	sqlite3_open(inFile.c_str(), &db);
	sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
	sqlite3_stmt* insert = nullptr;
	sqlite3_prepare_v2(db, inRandom ? "INSERT INTO t1(f1, f2, f3, f4, f5) VALUES(?1, ?2, randomblob(?4), 1, ?3)" : "INSERT INTO t1(f1, f2, f3, f4, f5) VALUES(?1, ?2, zeroblob(?4), 1, ?3)",
		-1, &insert, nullptr);
	ulmo::sLONG stamp = 0;
	for (ulmo::sLONG t = 0; t < inTypes; ++t)
		for (ulmo::sLONG id = 1; id <= inPerType; ++id) {
			sqlite3_bind_int64(insert, 1, ulmo::sLONG(BenchResourceType(t)));
			sqlite3_bind_int64(insert, 2, id);
			sqlite3_bind_int64(insert, 3, ++stamp);
			sqlite3_bind_int64(insert, 4, inBytes);
			sqlite3_step(insert);
			sqlite3_reset(insert);
		}
	sqlite3_finalize(insert);
	sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
	sqlite3_close(db);
	return inFile;
}

} // namespace qzbench
