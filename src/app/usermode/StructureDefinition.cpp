/*
 * Turns XML into value bags and back, and builds a new structure file from such a bag. Creation
 * runs in two passes: the engine makes the files and the definition's elements, then the structure
 * is reopened alone to receive its resource store, default resources and optional settings.
 * RetainStructureDefinition goes the other way and reads a definition, with its collation, from an
 * open structure. Functions returning a bag or manager pointer hand the caller a reference to
 * release, and failures come back as null or false, mostly with a message.
 */
#include "app/usermode/StructureDefinition.h"

#include "platform/base/VCollator.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VScopeGuard.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzCollation.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <cstring>
#include <memory>
#include <new>

using namespace ulmo;

namespace {

constexpr ResType kResourcePRQz = MakeOsType("PRQz");
constexpr ResType kResourceLIBA = MakeOsType("LIBA");
constexpr ResType kResourceOLGV = MakeOsType("OLGV");
constexpr ResType kResourceTPQz = MakeOsType("TPQz");
constexpr ResType kResourceLiHe = MakeOsType("LiHe");
constexpr ResType kResourceDBSt = MakeOsType("DBSt");

// Writes byte by byte, so the offset needs no alignment and the result does not depend on the
// machine's byte order: 4444 becomes 5C 11 00 00 in hexadecimal. The vector must already reach
// inOffset + 3, as nothing grows it.
void PutLong(std::vector<uBYTE>& ioBytes, size_t inOffset, uLONG inValue)
{
	for (size_t i = 0; i < 4; ++i)
		ioBytes[inOffset + i] = uBYTE(inValue >> (8 * i));
}

void PutWord(std::vector<uBYTE>& ioBytes, size_t inOffset, uWORD inValue)
{
	ioBytes[inOffset] = uBYTE(inValue);
	ioBytes[inOffset + 1] = uBYTE(inValue >> 8);
}

// The structure resource of a new structure, least significant bytes first.
std::vector<uBYTE> MakeNewStructureResource()
{
	// The size is fixed up front because the writes below only overwrite. Bytes they do not touch
	// stay 0, and the last one written is byte 88, the high half of the word at 87.
	std::vector<uBYTE> bytes(94, 0);
	PutLong(bytes, 0, 4444);
	PutLong(bytes, 4, 24);
	PutLong(bytes, 8, 24);
	PutLong(bytes, 60, 80);
	PutWord(bytes, 64, 257);
	std::memset(bytes.data() + 78, 1, 4);
	PutWord(bytes, 87, 1);
	return bytes;
}

// An empty method-attribute list: 84 bytes whose first 16-bit value is -1.
std::vector<uBYTE> MakeEmptyMethodAttributeList()
{
	std::vector<uBYTE> bytes(84, 0);
	PutWord(bytes, 0, 0xFFFF);
	return bytes;
}

// Adds one resource with id 0, a null name and the current time. Any answer of the container other
// than kPseudoResOK becomes false.
bool AddResource(CPseudoResContainer* inContainer, ResType inType, const std::vector<uBYTE>& inBytes)
{
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	return inContainer->AddResourceData(inBytes.data(), sLONG(inBytes.size()), inType, 0, &info, &stamp, true) == kPseudoResOK;
}

VString Text(const char* inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

bool HasExtension(const VFile& inFile, const char* inExtension)
{
	VString extension;
	inFile.GetExtension(extension);
	// The match is exact, so a different letter case is a different extension.
	return extension.ToUTF8() == inExtension;
}

} // namespace

VValueBag* LoadBagFromXMLText(const VString& inXML, const VString& inRootElementName, VString* outMessage)
{
	// The smart pointer takes over the new bag's first reference: a failed load releases it on
	// return, while Forget passes it on to the caller.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString message;
	if (bag->LoadFromXML(inXML, inRootElementName, &message) != VE_OK) {
		if (outMessage)
			*outMessage = message;
		return nullptr;
	}
	return bag.Forget();
}

VValueBag* LoadBagFromXMLFile(const VFile& inFile, const VString& inRootElementName, VString* outMessage)
{
	VString text;
	// A missing file and an unreadable one give the same message with the path; a file that reads
	// but does not parse reports the parser's reason instead.
	if (!inFile.Exists() || inFile.GetContentAsString(text, VTC_UTF_8, eCRM_NONE) != VE_OK) {
		if (outMessage) {
			VString path;
			inFile.GetPath(path);
			*outMessage = Text("cannot read ");
			outMessage->AppendString(path);
		}
		return nullptr;
	}
	return LoadBagFromXMLText(text, inRootElementName, outMessage);
}

VValueBag* ParseStructureDefinition(const VFile* inFile, VString* outMessage)
{
	if (!inFile || !inFile->Exists()) {
		if (outMessage)
			*outMessage = Text("no structure definition");
		return nullptr;
	}
	return LoadBagFromXMLFile(*inFile, Text("base"), outMessage);
}

uBYTE GetCollatorOptionsForDefinition(const VValueBag* inDefinition, DialectCode inDialect)
{
	uBYTE options = COLL_DEFAULT;
	if (inDefinition && inDefinition->GetBoolOrDefault("collator_ignores_middle_wildchar", false))
		options |= COLL_IGNORES_MIDDLE_WILDCHAR;
	if (inDefinition && inDefinition->GetBoolOrDefault("consider_only_dead_chars_for_keywords", false))
		options |= COLL_KEYWORDS_DEAD_CHARS_ONLY;
	// The dialect is resolved before the comparison, so a code standing for another one is judged
	// by what it resolves to. The flags add up: Japanese with the middle wildcard ignored gives 3
	// + 0x5c = 0x5f.
	if (VIntlMgr::ResolveDialectCode(inDialect) == DC_JAPANESE)
		options |= COLL_JAPANESE_MASK | COLL_JAPANESE_COMPARISON;
	return options;
}

VIntlMgr* GetIntlManagerForDefinition(const VValueBag* inDefinition)
{
	DialectCode dialect = VIntlMgr::GetDefaultMgr()->GetDialectCode();
	VString locale;
	if (inDefinition && inDefinition->GetString("collation_locale", locale) && !locale.IsEmpty()) {
		DialectCode named = 0;
		// A locale name that is not recognized leaves the default dialect in place and is not an
		// error.
		if (VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(locale, named))
			dialect = named;
	}
	VIntlMgr* manager = VIntlMgr::Create(dialect, GetCollatorOptionsForDefinition(inDefinition, dialect));
	if (!manager) {
		manager = VIntlMgr::GetDefaultMgr();
		// The default manager is shared, so it is retained here: callers release one reference
		// whichever way the manager was obtained.
		manager->Retain();
	}
	return manager;
}

namespace {

bool MakeDatabaseFromDefinition(const std::string& inStructurePath, const std::string& inDataPath, const VValueBag* inDefinition, const VFile* inSettingsFile, VString& outMessage)
{
	VRefPtr<VValueBag> definition;
	VUUID uuid = VUUID::Generate();
	if (inDefinition) {
		// The steps below alter the bag, so they work on a clone and the caller's definition stays
		// as it was.
		definition.Adopt(inDefinition->Clone());
		if (CDBQzDatabase::PreProcessDefinition(*definition, outMessage) != VE_OK)
			return false;
		for (VIndex t = 1; t <= definition->GetElementsCount("table"); ++t) {
			// Elements are numbered from 1. Fields without a "field_extra" are passed over and get
			// none.
			VValueBag* table = definition->GetNthElement("table", t);
			for (VIndex f = 1; f <= table->GetElementsCount("field"); ++f)
				if (VValueBag* extra = table->GetNthElement("field", f)->GetUniqueElement("field_extra"))
					extra->SetLong("enumeration_id", -1);
		}
		VUUID given;
		// A null identifier in the definition counts as none, and the generated one stays.
		if (definition->GetVUUID("uuid", given) && !given.IsNullUUID())
			uuid = given;
	}
	VRefPtr<VValueBag> settings;
	// The settings are read before any file is made, so a wrong extension or unreadable XML leaves
	// nothing on disk.
	if (inSettingsFile) {
		if (!HasExtension(*inSettingsFile, "QzSettings")) {
			outMessage = Text("a settings file has the extension .QzSettings");
			return false;
		}
		settings.Adopt(LoadBagFromXMLFile(*inSettingsFile, Text("preferences"), &outMessage));
		if (!settings)
			return false;
	}

	// Without a definition the pointer is null and the default dialect with the default options is
	// used.
	VRefPtr<VIntlMgr> intl(GetIntlManagerForDefinition(definition.Get()), false);
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* created = nullptr;
	VError err = manager->CreateDatabase(inStructurePath, inDataPath, &created, &uuid, intl.Get());
	// Adopted before the error is looked at, so a database handed out along with an error is
	// released too.
	VRefPtr<CDBQzDatabase> database(created, false);
	if (err != VE_OK) {
		outMessage = Text("cannot make the structure file (engine error ");
		outMessage.AppendString(Text(std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)).c_str()));
		outMessage.AppendString(Text(")"));
		return false;
	}
	// Whichever way the rest ends (a step refused, memory run out), the files are closed.
	StScopeGuard closeStructure([&] {
		if (database)
			database->Close();
	});
	bool ok = true;
	if (definition) {
		// The context lives only in this block, so its reference is gone before the database is
		// closed.
		VRefPtr<CDBQzContext> context(database->NewContext(), false);
		VString why;
		if (database->CreateElements(context.Get(), *definition, why) != VE_OK) {
			outMessage = Text("cannot make the elements of the definition: ");
			outMessage.AppendString(why);
			// No return here: the resource store is still made, so the files left behind have one,
			// and the final answer is false.
			ok = false;
		}
	}
	database->Close();

	// The resource store: a table of the structure's own records, made after the
	// definition's tables over the structure opened alone.
	CDBQzDatabase* reopened = nullptr;
	err = manager->OpenDatabase(inStructurePath, std::string(), &reopened);
	database.Adopt(reopened);
	CPseudoResManager resources;
	VRefPtr<VFile> structureFile(new VFile(Text(inStructurePath.c_str())), false);
	CPseudoResDBQz* container = err == VE_OK ? new CPseudoResDBQz(structureFile.Get(), false, &resources, database.Get(), false) : nullptr;
	// Declared after closeStructure, this guard runs first: the container is closed while the
	// database it stores its records in is still open.
	StScopeGuard closeContainer([&] {
		if (container)
			container->CloseAndDelete(true);
	});
	// A container without a store is deleted directly, and the null pointer keeps the guard from
	// closing it again.
	if (container && !container->CreateStore(0, 0, true, false)) {
		delete container;
		container = nullptr;
	}
	if (!container) {
		// A failure to make the elements came first, and its reason is kept.
		if (ok)
			outMessage = Text("cannot make the resources of the new structure");
		return false;
	}
	resources.InsertContainer(container);
	// Both steps are skipped once something has failed, so outMessage keeps the first reason.
	if (ok && !InitNewDatabaseResources(container)) {
		outMessage = Text("cannot add the resources of a new structure");
		ok = false;
	}
	if (ok && settings && !ApplySettingsFile(container, *settings)) {
		outMessage = Text("cannot store the settings");
		ok = false;
	}
	return ok;
}

} // namespace

bool CreateDatabaseFromDefinition(const std::string& inStructurePath, const std::string& inDataPath, const VValueBag* inDefinition, const VFile* inSettingsFile, VString& outMessage)
{
	// Only running out of memory is turned into an answer here; other exceptions pass through to
	// the caller.
	try {
		outMessage.Clear();
		return MakeDatabaseFromDefinition(inStructurePath, inDataPath, inDefinition, inSettingsFile, outMessage);
	} catch (const std::bad_alloc&) {
		// The message itself may not be made while memory is short.
		try {
			outMessage = Text("not enough memory to make the structure");
		} catch (const std::bad_alloc&) {
		}
		return false;
	}
}

VValueBag* RetainStructureDefinition(const CDBQzDatabase& inDatabase, VString& outMessage)
{
	VValueBag* definition = inDatabase.RetainDefinition(outMessage);
	DialectCode dialect = 0;
	uBYTE options = 0;
	// A null definition or a collation name that does not parse skips the block, and the
	// definition goes back without collation entries.
	if (definition && DBQzCollation::ParseName(inDatabase.GetCollationName().c_str(), &dialect, &options)) {
		VString locale;
		if (VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(dialect, locale))
			definition->SetString("collation_locale", locale);
		// The options are written only when set, since GetCollatorOptionsForDefinition reads a
		// missing one as false. The Japanese flags are not written: that function derives them
		// again from the dialect.
		if (options & COLL_IGNORES_MIDDLE_WILDCHAR)
			definition->SetBool("collator_ignores_middle_wildchar", true);
		if (options & COLL_KEYWORDS_DEAD_CHARS_ONLY)
			definition->SetBool("consider_only_dead_chars_for_keywords", true);
	}
	return definition;
}

// The chain stops at the first resource that cannot be added; those added before it stay in the
// container.
bool InitNewDatabaseResources(CPseudoResContainer* inContainer)
{
	// The users and groups of a new structure are decided with the security manager; until
	// then a new structure holds none (and so no built-in password).
	return inContainer && AddResource(inContainer, kResourcePRQz, MakeNewStructureResource()) && AddResource(inContainer, kResourceLIBA, std::vector<uBYTE>(4, 0)) && AddResource(inContainer, kResourceOLGV, std::vector<uBYTE>(3, 0)) && AddResource(inContainer, kResourceTPQz, MakeEmptyMethodAttributeList()) && AddResource(inContainer, kResourceLiHe, std::vector<uBYTE>(1, 0));
}

bool ApplySettingsFile(CPseudoResContainer* inContainer, const VValueBag& inSettings)
{
	if (!inContainer)
		return false;
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK)
		return false;
	VError err = inSettings.WriteToStream(&stream);
	// CloseWriting stands first in the test so that the stream is closed even when writing the bag
	// failed.
	if (stream.CloseWriting() != VE_OK || err != VE_OK)
		return false;
	const uBYTE* data = static_cast<const uBYTE*>(stream.GetDataPtr());
	// The bytes are copied out while the stream that holds them still exists.
	return AddResource(inContainer, kResourceDBSt, std::vector<uBYTE>(data, data + stream.GetDataSize()));
}

VString MakeBagXMLText(const VValueBag& inBag, const VString& inRootElementName, const VString& inDTDName)
{
	// The declaration promises UTF-8, so the text must be written out in that encoding, as both
	// writers below do.
	VString text = Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
	if (!inDTDName.IsEmpty()) {
		text.AppendString(Text("<!DOCTYPE "));
		text.AppendString(inRootElementName);
		text.AppendString(Text(" SYSTEM \""));
		text.AppendString(inDTDName);
		text.AppendString(Text("\" >\n"));
	}
	inBag.DumpXML(text, inRootElementName, true);
	return text;
}

bool WriteBagXMLToFile(const VValueBag& inBag, const VString& inRootElementName, const VString& inDTDName, const VFile* inFile)
{
	if (!inFile)
		return false;
	return inFile->SetContentAsString(MakeBagXMLText(inBag, inRootElementName, inDTDName), VTC_UTF_8, eCRM_NONE) == VE_OK;
}

bool WriteBagXMLToFileDesc(const VValueBag& inBag, const VString& inRootElementName, const VString& inDTDName, const VFile* inXSLFile, const VFile* inDestination)
{
	// Refused before the destination is opened, as opening it with these flags would already
	// create or overwrite the file.
	if (!inDestination || inXSLFile)
		return false;
	VFileDesc* opened = nullptr;
	if (inDestination->Open(FA_READ_WRITE, &opened, FO_CreateIfNotFound | FO_Overwrite) != VE_OK || !opened)
		return false;
	// Owns the descriptor from here on, so it is deleted on success and failure alike.
	std::unique_ptr<VFileDesc> desc(opened);
	std::string bytes = MakeBagXMLText(inBag, inRootElementName, inDTDName).ToUTF8();
	// The flush counts as part of the write: true means that both succeeded.
	return desc->PutDataAtPos(bytes.data(), bytes.size(), 0) == VE_OK && desc->Flush() == VE_OK;
}
