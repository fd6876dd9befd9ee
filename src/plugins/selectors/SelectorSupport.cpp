/*
 * Finds the language and table contexts a plug-in call works in, moves text between the block's
 * 16-bit buffers and strings, and translates table and field numbers to and from positions in the
 * virtual structure. The table context is reached through the language context's base context.
 * Both translations walk the virtual structure's iterators, so a position is simply the count of
 * steps from 1. They overwrite their arguments in place, and a caller must keep its own copy of
 * the input if it still needs it.
 */
#include "plugins/selectors/SelectorSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

VDBLanguageContext* GetCallLanguageContext(const PluginCall& inCall)
{
	if (inCall.fFrame)
		return inCall.fFrame->GetLanguageContext();
	// The first frame found decides: if its context is null, that null is returned and the plug-in
	// context is not tried.
	if (calcblock* frame = GetCurrentFrame())
		return frame->GetLanguageContext();
	// A plug-in called where no code runs (a host selector, an area's event): its context.
	VQzPluginContext* plugin = VQzPluginContext::GetCurrent();
	return plugin ? plugin->GetLanguageContext() : nullptr;
}

VDBTableContext* GetCallTableContext(const PluginCall& inCall, int16_t inTable)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// The range is tested before the proxy is fetched, and a slot within range may still hold no
	// table.
	if (!database || inTable < 1 || inTable > database->CountTableSlots() || !database->GetTableProxy(inTable))
		return nullptr;
	VDBLanguageContext* context = GetCallLanguageContext(inCall);
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	return base ? base->GetTableContextByNumber(inTable, true) : nullptr;
}

VString GetUniText(const uint16_t* inText)
{
	int32_t length = 0;
	while (length < 255 && inText[length] != 0)
		++length;
	return VString(reinterpret_cast<const UniChar*>(inText), length);
}

void SetUniText(const VString& inText, uint16_t* outText)
{
	// The buffer needs room for 256 units: a text of 300 units is cut to 255 and the NUL goes to
	// index 255.
	const int32_t length = std::clamp(inText.GetLength(), 0, 255);
	std::memcpy(outText, inText.GetCPointer(), size_t(length) * sizeof(uint16_t));
	outText[length] = 0;
}

// --- Numbers in the structure users see

const VVirtualStructure* GetStructureInForce()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const VVirtualStructure* structure = database ? database->GetVirtualStructure(false) : nullptr;
	return structure && structure->IsActive() ? structure : nullptr;
}

VDBQzTableProxy* TableAtPosition(const VVirtualStructure* inStructure, int16_t inPosition)
{
	if (inPosition < 1)
		return nullptr;
	VVirtualTableIterator tables(inStructure);
	for (int16_t n = 1; n < inPosition && tables.GetTableProxy(); ++n)
		(void)tables.Next();
	return tables.GetTableProxy();
}

int16_t VirtualToRealNumbers(const VVirtualStructure* inStructure, int16_t& ioTable, int16_t& ioField)
{
	if (!inStructure || !inStructure->IsActive())
		return 0;
	VDBQzTableProxy* table = TableAtPosition(inStructure, ioTable);
	if (!table) {
		ioTable = ioField = 0;
		return kStructureNoSuchTable;
	}
	ioTable = GetTableNumber(table);
	VVirtualFieldIterator fields(table, inStructure);
	for (int16_t n = 1; n < ioField && fields.GetFieldNumber() != 0; ++n)
		(void)fields.Next();
	// For field position 3 the loop steps twice. For 0 or less it never steps and the iterator
	// stays on the first field, so the low bound needs its own test.
	if (ioField < 1 || fields.GetFieldNumber() == 0) {
		ioTable = ioField = 0;
		return kStructureNoSuchField;
	}
	ioField = fields.GetFieldNumber();
	return 0;
}

int16_t RealToVirtualNumbers(const VVirtualStructure* inStructure, int16_t& ioTable, int16_t* ioField)
{
	if (!inStructure || !inStructure->IsActive())
		return 0;
	// The arguments are both input and output, so the real numbers are saved before the clearing
	// that makes every failure return zeros.
	const int16_t realTable = ioTable;
	const int16_t realField = ioField ? *ioField : 0;
	ioTable = 0;
	if (ioField)
		*ioField = 0;
	int16_t position = 1;
	for (VVirtualTableIterator tables(inStructure); tables.GetTableProxy(); (void)tables.Next(), ++position) {
		if (GetTableNumber(tables.GetTableProxy()) != realTable)
			continue;
		ioTable = position;
		if (!ioField)
			return 0;
		int16_t fieldPosition = 1;
		for (VVirtualFieldIterator fields(tables.GetTableProxy(), inStructure); fields.GetFieldNumber() != 0; (void)fields.Next(), ++fieldPosition)
			if (fields.GetFieldNumber() == realField) {
				*ioField = fieldPosition;
				return 0;
			}
		// The table was found but not the field, so its position is withdrawn; the field slot is
		// still 0.
		ioTable = 0;
		return kStructureNoSuchField;
	}
	return kStructureNoSuchTable;
}
