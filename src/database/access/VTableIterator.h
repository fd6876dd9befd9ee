#pragma once

// Walks the existing tables of a database (the host database when none is given) in
// number order, skipping deleted ones.

#include "platform/base/VTypes.h"

class VQzDatabase;
class VDBQzTableProxy;

class VTableIterator {
public:
	explicit VTableIterator(VQzDatabase* inDatabase = nullptr);

	// 0 at the end.
	ulmo::sWORD GetTableNumber() const { return fTableNumber; }
	VDBQzTableProxy* GetTableProxy() const;
	bool IsAtEnd() const { return fTableNumber == 0; }
	// Moves to the next existing table; false at the end.
	bool Next();

private:
	VQzDatabase* fDatabase;
	ulmo::sWORD fTableNumber = 0;
};
