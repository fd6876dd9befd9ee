// The structure as XML text (root "base"): written from the engine's definition of the open
// structure, and read back to make the tables, fields, indexes and relations it describes.
// The text is parsed with no DTD loading and no external entity (the bag reader's rules); the
// DOCTYPE written names a DTD that nothing here fetches.

#include "database/access/StructureDescriptions.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/StructureCommands.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace ulmo;

namespace {


// The host of the DTD URL unless the database's settings name one ("dtd_host" of
// "com.qz/database/misc"); a name of the reserved ".invalid" domain, which resolves nowhere.
constexpr const char* kDefaultDTDHost = "www.qz-marrowin.invalid";

VString DTDHostOf(const VQzDatabase* inDatabase)
{
	const VValueBag* settings = inDatabase ? inDatabase->GetSettings() : nullptr;
	const VValueBag* misc = settings ? settings->GetUniqueElementByPath(VString("com.qz/database/misc")) : nullptr;
	VString host = misc ? misc->GetStringOrDefault("dtd_host", VString()) : VString();
	// Only a host name goes into the DOCTYPE: letters, digits, dots and hyphens.
	bool plain = !host.IsEmpty();
	for (VIndex i = 1; plain && i <= host.GetLength(); ++i) {
		UniChar c = host.GetUniChar(i);
		plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
	}
	return plain ? host : VString(kDefaultDTDHost);
}

// 1311: the structure description into the text variable.
void StructureXMLGet(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	VRefPtr<VValueBag> description(new VValueBag, false);
	VValueBag* structure = nullptr;
	if (database && database->ExportStructureDescription(*description, 1))
		structure = description->GetNthElement("base", 1);
	SetParamString(ioBlock, 1, structure ? MakeStructureDescriptionText(*structure, DTDHostOf(database)) : VString());
}

// 1310: the elements the XML text describes are made in the structure.
void StructureElementsCreate(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	if (!base || base->IsReadOnly()) {
		ThrowGenericError(GetCommandContext(ioBlock), kErrorStructureLocked);
		return;
	}
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	if (!CheckCommandNotRemote(ioBlock))
		return;
	VRefPtr<VValueBag> structure(new VValueBag, false);
	VString message;
	if (structure->LoadFromXML(text, VString("base"), &message) != VE_OK)
		return;
	ReadIndexFieldRefs(*structure);
	VDBBaseContext* contexts = ioBlock.frame ? ioBlock.frame->GetDatabaseContext() : nullptr;
	CDBQzBaseContext* engine = contexts ? contexts->GetEngineContext() : nullptr;
	if (!engine)
		return;
	VError err = CDBQzDatabase::PreProcessDefinition(*structure, message);
	if (err == VE_OK) {
		GiveTablesFreeNumbers(*base, *structure);
		err = base->CreateElements(engine->GetOwner(), *structure, message);
	}
	if (err != VE_OK)
		vThrowError(err, message);
	CheckForStructureUpdate(database);
}

} // namespace

void GenerateStructureFromDataCommand(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> structure;
	VRefPtr<VFile> data;
	if (!GetParamFile(ioBlock, 1, false, structure) || !GetParamFile(ioBlock, 2, true, data))
		return;
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	if (!manager)
		return;
	VString structurePath;
	VString dataPath;
	structure->GetPath(structurePath);
	data->GetPath(dataPath);
	if (VError err = manager->GenerateStructureFromData(dataPath.ToUTF8(), structurePath.ToUTF8()); err != VE_OK)
		vThrowError(err, dataPath);
}

const CommandRow kStructureRows[] = {
	{ 1311, &StructureXMLGet, kCommandPreemptive },
	{ 1310, &StructureElementsCreate, 0 },
};

QZ_REGISTER_COMMAND_ROWS(StructureCommands, kStructureRows);

VLanguageStructureOpenerCommands& VLanguageStructureOpenerCommands::Get()
{
	static VLanguageStructureOpenerCommands commands;
	return commands;
}
