#pragma once

// Whole columns moved between a table's current selection and arrays. The commands add
// (array, field) pairs to a pending list, possibly over several calls, then execute it and
// clear it. The table context does the transfer through the engine: arrays to a selection
// in one transaction, a selection to arrays through one SELECT.

#include "database/access/TransferArray.h"
#include "database/application/DatabaseLanguage.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <memory>
#include <vector>

class VDataSource;
class VDBLanguageContext;
class VDBQzTableProxy;

// One column of a transfer: the array (written back when it goes), the table and the field
// (0: the record numbers).
struct VArrayTransferElement {
	std::unique_ptr<ITransferArray> fArray;
	VDBQzTableProxy* fTable = nullptr;
	ulmo::sWORD fField = 0;
	ulmo::VString fColumnName;
};
using VArrayTransferList = std::vector<VArrayTransferElement>;

// 0 when the array takes values of the field's type (a BLOB field also an array of
// pictures); 73 for a real, integer or long field, else 52 (a missing array too).
ulmo::sWORD CheckArrayForField(VDataSource* inSource, VDBQzTableProxy* inTable, ulmo::sWORD inField);

class VArrayTransferSettings {
public:
	VArrayTransferSettings() = default;
	VArrayTransferSettings(const VArrayTransferSettings&) = delete;
	VArrayTransferSettings& operator=(const VArrayTransferSettings&) = delete;

	// Releases every pending array and empties the list.
	void Clear() { fPairs.clear(); }
	size_t CountPairs() const { return fPairs.size(); }

protected:
	struct Pair {
		VHeldDataSource fSource;
		VDBQzTableProxy* fTable = nullptr; // not retained
		ulmo::sWORD fField = 0;
	};
	std::vector<Pair> fPairs;
};

class VArrayToSelectionSettings : public VArrayTransferSettings {
public:
	// The language's error number, 0 when added; a refused pair is not added.
	ulmo::sWORD AddPair(VDataSource* inSource, VDBQzTableProxy* inTable, ulmo::sWORD inField);
	// The pairs of the first pair's table update the selected records in order and make new
	// ones past the selection; errors (74: arrays of different sizes) are raised on the
	// context and leave the selection as it was. True when the transfer was started.
	bool Execute(VDBLanguageContext* inContext, ulmo::sLONG inFlagA, ulmo::sLONG inFlagB);
};

class VSelectionToArraySettings : public VArrayTransferSettings {
public:
	// 52 without an array.
	ulmo::sWORD AddPair(VDataSource* inSource, VDBQzTableProxy* inTable, ulmo::sWORD inField);
	// The records at the 0-based selection positions inFirst to inLast (-1: the last) into
	// the arrays, each first emptied and given the field's element kind.
	bool Execute(VDBLanguageContext* inContext, ulmo::sLONG inFirst, ulmo::sLONG inLast);
};
