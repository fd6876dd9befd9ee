// Structure changes from plug-ins: a table with its fields (167) and any structure
// description given as XML (655), applied through one routine, and a relation between two
// fields (351). The XML is outside text: a document type declaration (and so any entity, of
// its own or from a file) refuses it before it is parsed. A description the structure refuses (a name, a kind, a duplicate) gives -50.

#include "plugins/entry/InlineString.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/access/StructureDescriptions.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/XMLBagFile.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"

#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"

#include <cstring>

using namespace ulmo;

namespace {

constexpr int16_t kRefused = -50;
constexpr int16_t kLocked = -9981;
constexpr int32_t kFieldEntrySize = 66;
constexpr int32_t kMaxNewFields = 4096;

VString Name(const char* inUTF8)
{
	VString name;
	name.FromUTF8(inUTF8);
	return name;
}

// Applies the description (root "base") to the host database's structure: 0, -50 when the
// structure refuses it, -9981 when the structure cannot change.
// The host's engine database and the caller's engine context when the structure may change.
bool FindChangeableStructure(const PluginCall& inCall, CDBQzDatabase*& outBase, CDBQzBaseContext*& outEngine)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	outBase = database ? database->GetEngineDatabase() : nullptr;
	VDBLanguageContext* language = GetCallLanguageContext(inCall);
	VDBBaseContext* contexts = language ? language->GetBaseContext() : nullptr;
	outEngine = contexts ? contexts->GetEngineContext() : nullptr;
	return outBase && !outBase->IsReadOnly() && outEngine;
}

int16_t ApplyStructureBag(const PluginCall& inCall, VValueBag& ioRoot)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* base = nullptr;
	CDBQzBaseContext* engine = nullptr;
	if (!FindChangeableStructure(inCall, base, engine))
		return kLocked;
	VString message;
	if (CDBQzDatabase::PreProcessDefinition(ioRoot, message) != VE_OK)
		return kRefused;
	GiveTablesFreeNumbers(*base, ioRoot);
	if (base->CreateElements(engine->GetOwner(), ioRoot, message) != VE_OK)
		return kRefused;
	CheckForStructureUpdate(database);
	return 0;
}

// The engine's kind of a language field type; null for a type fields cannot have.
const char* EngineKindOfType(uint8_t inType)
{
	switch (inType) {
		case 0: return "alpha";
		case 1: return "real";
		case 2: return "text";
		case 3: return "picture";
		case 4: return "date";
		case 6: return "boolean";
		case 8: return "integer";
		case 9: return "long";
		case 11: return "time";
		case 25: return "long8";
		case 30: return "blob";
		case 38: return "object";
		default: return nullptr;
	}
}

// The field of one 66-byte entry; false for a kind no field has.
bool FillFieldBag(const uint8_t* inEntry, VValueBag& outField)
{
	VString name;
	(void)CopyMacTextToString(inEntry + 1, std::min<int32_t>(inEntry[0], 31), name);
	const char* kind = EngineKindOfType(inEntry[32]);
	if (!kind)
		return false;
	int16_t length = 0;
	uint16_t bits = 0;
	std::memcpy(&length, inEntry + 34, sizeof length);
	std::memcpy(&bits, inEntry + 48, sizeof bits);
	outField.SetString("name", name);
	outField.SetString("kind", Name(kind));
	if (std::strcmp(kind, "alpha") == 0)
		outField.SetLong("limiting_length", length);
	outField.SetBool("auto_sequence", (bits & (1 << 6)) != 0);
	outField.SetBool("unique", (bits & (1 << 14)) != 0);
	outField.SetBool("never_null", (bits & (1 << 13)) != 0);
	return true;
}

void CreateTableWithFields(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.tableNumber = 0;
	const VString tableName = GetUniText(block.uniText1);
	auto handle = static_cast<MemHandle>(block.classic.handle);
	const int32_t size = handle ? GetMemHandleSize(handle) : 0;
	int16_t count = 0;
	if (size >= 2)
		std::memcpy(&count, *handle, sizeof count);
	// The count is the plug-in's: the handle must hold every entry it announces.
	if (tableName.IsEmpty() || count < 0 || count > kMaxNewFields || size < 2 + count * kFieldEntrySize) {
		block.classic.error = kRefused;
		return;
	}
	VRefPtr<VValueBag> root(new VValueBag, false);
	VRefPtr<VValueBag> table(new VValueBag, false);
	table->SetString("name", tableName);
	for (int16_t k = 0; k < count; ++k) {
		VRefPtr<VValueBag> field(new VValueBag, false);
		if (!FillFieldBag(reinterpret_cast<const uint8_t*>(*handle) + 2 + k * kFieldEntrySize, *field)) {
			block.classic.error = kRefused;
			return;
		}
		table->AddElement("field", field.Get());
	}
	root->AddElement("table", table.Get());
	block.classic.error = ApplyStructureBag(ioCall, *root);
	if (block.classic.error != 0)
		return;
	// The new table's number.
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	for (sLONG n = base ? base->CountTables() : 0; n >= 1; --n)
		if (CDBQzTable* made = base->GetTable(n); made && made->GetName() == tableName) {
			block.classic.tableNumber = int16_t(n);
			break;
		}
}

void ApplyStructureXml(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VRefPtr<VValueBag> root(ParseUntrustedXMLBag(InlineStringToString(block.uniString).ToUTF8(), Name("base")), false);
	if (root)
		ReadIndexFieldRefs(*root);
	block.classic.error = root ? ApplyStructureBag(ioCall, *root) : kRefused;
}

// Field inField of table inTable of the host structure (retained); null when there is none.
CDBQzField* RetainHostField(int32_t inTable, int32_t inField)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	CDBQzTable* table = base && inTable > 0 ? base->GetTable(inTable) : nullptr;
	return table && inField > 0 ? table->RetainField(inField) : nullptr;
}

// 351: a many-to-one relation "Link" from field long2 of table long1 to field long4 of table
// long3 (the field numbers' low 16 bits); -50 when either field is missing or the engine
// refuses the relation. A description names only the tables it makes, so the relation between
// two existing fields is made by the engine's own operation, under the same checks.
void CreateRelation(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VRefPtr<CDBQzField> from(RetainHostField(block.long1, block.long2 & 0xFFFF), false);
	VRefPtr<CDBQzField> to(RetainHostField(block.long3, block.long4 & 0xFFFF), false);
	if (!from || !to) {
		block.error = kRefused;
		return;
	}
	CDBQzDatabase* base = nullptr;
	CDBQzBaseContext* engine = nullptr;
	if (!FindChangeableStructure(ioCall, base, engine)) {
		block.error = kLocked;
		return;
	}
	const VUUID uuid = VUUID::Generate();
	VError error = VE_OK;
	VRefPtr<CDBQzRelation> made(base->CreateRelation(engine->GetOwner(), from.Get(), to.Get(), Name("Link"), false, false, &error, &uuid), false);
	block.error = made ? 0 : kRefused;
	if (made)
		CheckForStructureUpdate(VQzDatabase::GetHostDatabase());
}

constexpr SelectorHandlerRow kStructureChangeSelectors[] = {
	{ 167, &CreateTableWithFields },
	{ 351, &CreateRelation },
	{ 655, &ApplyStructureXml },
};

const StSelectorFamily sStructureChangeFamily(kStructureChangeSelectors);

} // namespace
