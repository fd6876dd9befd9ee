/*
 * Runs a whole conversion: reads the old container, builds a catalog, resources and settings from
 * it, makes a new base under a temporary name and then swaps the files. ConvertResourceFile leads;
 * ConvertOldStructureFile and ConvertOldLibrary only choose its kind. MakeBase turns the catalog
 * into an engine definition, creates the tables and hands the open base to StoreResources. The
 * order matters: the base must be closed before its file is renamed, and the old file moves only
 * when the new one is complete.
 */
#include "database/access/StructureDescriptions.h"
#include "database/conversion/ConvertOldStructure.h"
#include "database/conversion/ConvertStructureSettings.h"
#include "database/conversion/CopyOldResources.h"
#include "database/opening/VSettingsLevels.h"
#include "database/conversion/OldResourceContainer.h"
#include "database/conversion/VDatabaseConverter2004.h"

#include "platform/base/VValueBag.h"
#include "platform/base/VScopeGuard.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/markup/VPreferences.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "security/VSecurityConversion.h"

#include <filesystem>
#include <fstream>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

const char* EngineKindOfType(sLONG inType)
{
	switch (inType) {
	case 1: return "boolean";
	case 3: return "integer";
	case 5: return "long8";
	case 6: return "real";
	case 7: return "float";
	case 8: return "date";
	case 9: return "time";
	case 10: return "alpha";
	case 12: return "picture";
	case 14: return "text";
	case 18: return "blob";
	case 21: return "object";
	default: return "long"; // 4, and the subtable field and its subtable's id field that relate
	}
}

// A name the engine takes: a character it refuses becomes "_", a name that would not begin
// with a letter gets "_" before it. Names it takes stay as they are.
VString EngineName(const VString& inName)
{
	if (CDBQzDatabase::CheckTableNameSyntax(inName) == VE_OK)
		return inName;
	// Reached only by a refused name. If "1st/Qtr" is refused, the slash becomes "_" and the
	// leading digit gets one before it: "_1st_Qtr".
	std::u16string chars;
	for (VIndex i = 1; i <= inName.GetLength(); ++i) {
		UniChar c = inName.GetUniChar(i);
		bool ascii = c < 128;
		// For ASCII, c | 0x20 folds capitals onto small letters, so one range test serves both.
		// Other characters stay except surrogates, so a character stored as a pair turns into two
		// underscores.
		bool kept = ascii ? (c == '_' || c == ' ' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) : !(c >= 0xD800 && c <= 0xDFFF);
		chars.push_back(kept ? c : u'_');
	}
	while (!chars.empty() && chars.back() == u' ')
		chars.back() = u'_';
	if (chars.empty() || (chars[0] < 128 && !(chars[0] == '_' || ((chars[0] | 0x20) >= 'a' && (chars[0] | 0x20) <= 'z'))))
		chars.insert(chars.begin(), u'_');
	VString name;
	(void)name.FromBlock(chars.data(), VSize(chars.size() * 2), VTC_UTF_16);
	return name;
}

// The names of tables, fields and the references to them, as the engine takes them.
void UseEngineNames(VValueBag& ioBag)
{
	// Definitions and the references to them go through the same change, so they still match.
	// Relations and indexes are listed only so that the recursion reaches the references inside
	// them; their own names are left alone here.
	static const char* const kNamed[] = { "table", "field", "field_ref", "table_ref", "related_field", "relation", "index" };
	for (const char* element : kNamed) {
		for (VIndex i = 1; i <= ioBag.GetElementsCount(element); ++i) {
			VValueBag* child = ioBag.GetNthElement(element, i);
			VString name;
			if (std::string(element) != "relation" && std::string(element) != "index" && child->GetString("name", name))
				child->SetString("name", EngineName(name));
			UseEngineNames(*child);
		}
	}
}

// The "Table.Field" text of the first end of the given kind, or an empty string when none has a
// field and table reference. Called after UseEngineNames, so both parts are already the engine's
// names.
std::string EndOf(const VValueBag& inRelation, const char* inKind)
{
	for (VIndex e = 1; e <= inRelation.GetElementsCount("related_field"); ++e) {
		const VValueBag* end = inRelation.GetNthElement("related_field", e);
		const VValueBag* field = end->GetUniqueElement("field_ref");
		const VValueBag* table = field ? field->GetUniqueElement("table_ref") : nullptr;
		if (table && end->GetStringOrDefault("kind", VString()).ToUTF8() == inKind)
			return table->GetStringOrDefault("name", VString()).ToUTF8() + "." + field->GetStringOrDefault("name", VString()).ToUTF8();
	}
	return std::string();
}

bool MoveFile(const std::string& inFrom, const std::string& inTo)
{
	std::error_code ec;
	// An existing file at the target is replaced; an error comes back as false instead of an
	// exception.
	fs::rename(inFrom, inTo, ec);
	return !ec;
}

// What the new structure's resource store receives: the converted resources and settings.
struct VConvertedResources {
	MacResourceFork fResources;
	VRefPtr<VPreferences> fSettings; // a structure's only
};

// The new structure's resource store in the base, holding the converted resources.
bool StoreResources(const std::string& inPath, CDBQzDatabase* inBase, const VConvertedResources& inConverted, const VConversionResourceFilter& inFilter, VString& outMessage)
{
	// Declared before the store that uses it, and still alive when CloseAndDelete ends the store
	// on either path out.
	CPseudoResManager manager;
	VRefPtr<VFile> file(new VFile(VString(inPath.c_str())), false);
	CPseudoResDBQz* store = new CPseudoResDBQz(file.Get(), false, &manager, inBase, false);
	if (!store->CreateStore(0, 0, true, false)) {
		store->CloseAndDelete(false);
		outMessage = VString("the new structure's resources cannot be made");
		return false;
	}
	bool stored = StoreConvertedResources(inConverted.fResources, inFilter, *store, outMessage);
	// The SQL server's settings, carried over as resources, become settings.
	if (stored && inConverted.fSettings)
		(void)ConvertOldSQLSettings(store, *inConverted.fSettings, store);
	// Saved after the SQL conversion, which works on the same settings. A library has no fSettings
	// and skips both steps.
	if (stored && inConverted.fSettings && !VDBSettingsDelegate(store).SaveSettings(*inConverted.fSettings->GetBag())) {
		outMessage = VString("the converted settings cannot be written");
		stored = false;
	}
	store->CloseAndDelete(true);
	return stored;
}

// The new structure base made from the catalog at the temporary path, with its resources.
bool MakeBase(const std::string& inPath, const VValueBag& inCatalog, const VConvertedResources& inConverted, const VConversionResourceFilter& inFilter, VString& outMessage)
{
	VRefPtr<VValueBag> definition(MakeEngineDefinitionOfCatalog(inCatalog), false);
	VUUID uuid;
	(void)inCatalog.GetVUUID("uuid", uuid);
	VError err = CDBQzDatabase::PreProcessDefinition(*definition, outMessage);
	if (err != VE_OK)
		return false;
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* created = nullptr;
	err = manager->CreateDatabase(inPath, std::string(), &created, &uuid);
	VRefPtr<CDBQzDatabase> base(created, false);
	if (err != VE_OK || !base) {
		outMessage = VString("the new structure cannot be made");
		return false;
	}
	// Locals go in reverse order: the context is released first, then this guard closes the base,
	// then the reference held here goes. So the base is closed on return and ConvertResourceFile
	// can rename its file.
	StScopeGuard close([&] { base->Close(); });
	VRefPtr<CDBQzContext> context(base->NewContext(), false);
	if (base->CreateElements(context.Get(), *definition, outMessage) != VE_OK)
		return false;
	return StoreResources(inPath, base.Get(), inConverted, inFilter, outMessage);
}

} // namespace

// Works on a clone, so the catalog passed in stays as it was; the caller owns the returned bag.
VValueBag* MakeEngineDefinitionOfCatalog(const VValueBag& inCatalog)
{
	VValueBag* definition = inCatalog.Clone();
	// Must come before the relations below, whose "from" and "to" are built out of these names.
	UseEngineNames(*definition);
	for (VIndex t = 1; t <= definition->GetElementsCount("table"); ++t) {
		VValueBag* table = definition->GetNthElement("table", t);
		table->RemoveElements("table_extra");
		for (VIndex f = 1; f <= table->GetElementsCount("field"); ++f) {
			VValueBag* field = table->GetNthElement("field", f);
			// Read before "type" is removed; a field without a type counts as 4 and becomes
			// "long".
			field->SetString("kind", VString(EngineKindOfType(field->GetLongOrDefault("type", 4))));
			field->RemoveAttribute("type");
			field->RemoveElements("field_extra");
		}
	}
	for (VIndex i = 1; i <= definition->GetElementsCount("index"); ++i) {
		VValueBag* index = definition->GetNthElement("index", i);
		index->SetBool("unique", index->GetBoolOrDefault("unique_keys", false));
		index->RemoveAttribute("unique_keys");
		index->RemoveAttribute("kind");
		index->RemoveAttribute("type");
	}
	ReadIndexFieldRefs(*definition);
	for (VIndex r = 1; r <= definition->GetElementsCount("relation"); ++r) {
		VValueBag* relation = definition->GetNthElement("relation", r);
		relation->SetString("name", EngineName(relation->GetStringOrDefault("name_Nto1", VString())));
		relation->SetString("from", VString(EndOf(*relation, "source")));
		relation->SetString("to", VString(EndOf(*relation, "destination")));
		relation->SetBool("many_automatic", relation->GetBoolOrDefault("auto_load_Nto1", false));
		relation->SetBool("one_automatic", relation->GetBoolOrDefault("auto_load_1toN", false));
		// Only now, since EndOf has read both ends from these elements.
		relation->RemoveElements("related_field");
		relation->RemoveElements("relation_extra");
	}
	return definition;
}

bool ConvertOldStructureFile(const std::string& inOldPath, const std::string& inReplacedFolder, const VString& inDTDHost, VConvertedStructure& outResult, VString& outMessage)
{
	return ConvertResourceFile(inOldPath, kConvertStructure, inReplacedFolder, inDTDHost, outResult, outMessage);
}

bool ConvertOldLibrary(const std::string& inLibrary, std::string& outConverted, VString& outMessage)
{
	VConvertedStructure result;
	// Cleared first, so a failure leaves no path from an earlier call.
	outConverted.clear();
	if (!ConvertResourceFile(inLibrary, kConvertLibrary, std::string(), VString(), result, outMessage))
		return false;
	outConverted = result.fStructure;
	return true;
}

// Up to MakeUniqueFolder a refusal creates no folder; from there the guard cleans up; after the
// two main moves the run counts as done. outResult is reset at the start, and after a failure it
// may hold alerts but no paths.
bool ConvertResourceFile(const std::string& inOldPath, EConversionKind inKind, const std::string& inReplacedFolder, const VString& inDTDHost, VConvertedStructure& outResult, VString& outMessage)
{
	outResult = VConvertedStructure();
	const bool structure = inKind == kConvertStructure;
	VOldResourceContainer container;
	if (container.Open(inOldPath) != noErr) {
		outMessage = VString(structure ? "not a structure of the older kind" : "not a library of the older kind");
		return false;
	}
	uBYTE format = 0, secondary = 0;
	if (CheckOldStructureVersion(container, format, secondary) != kOldStructureOK) {
		outMessage = VString("the structure cannot be converted");
		return false;
	}
	const fs::path folder = fs::path(inOldPath).parent_path();
	const std::string catalogPath = (folder / "catalog.xml").string();
	VDatabaseConverter2004 converter;
	if (!converter.Load(container)) {
		outMessage = VString("the structure's tables cannot be read");
		return false;
	}
	// Has to run before BuildCatalog uses the UUIDs, and while the earlier catalog is still at
	// this path: it is moved away at the end.
	if (structure)
		converter.ReuseCatalogUUIDs(catalogPath);
	VRefPtr<VValueBag> catalog(converter.BuildCatalog(), false);
	if (!catalog) {
		outMessage = VString("no catalog");
		return false;
	}
	outResult.fAlerts = converter.GetAlerts();
	VConversionResourceFilter filter(container, format, secondary, &converter);
	VConvertedResources carried{ MacResourceFork(), structure ? VRefPtr<VPreferences>(new VPreferences, false) : VRefPtr<VPreferences>() };
	if (!FilterOldResources(container, filter, carried.fResources, outMessage))
		return false;
	filter.WriteVirtualHosts(carried.fResources);
	filter.AddAutomaticEditMenu(carried.fResources);
	// Changes only the new fork. ConvertStructureSettings below still reads the old values out of
	// the container.
	if (format < 15)
		AdjustOldMemorySettings(container, carried.fResources);
	// Needs the filtered fork: the default web host is read from its 'vhos' resources.
	if (structure)
		ConvertStructureSettings(container, format, secondary, carried.fResources, *carried.fSettings);

	std::string replaced = MakeUniqueFolder(inReplacedFolder.empty() ? (folder / ReplacedFilesFolderName().ToUTF8()).string() : inReplacedFolder);
	if (replaced.empty()) {
		outMessage = VString("the replaced-files folder cannot be made");
		return false;
	}
	const std::string tempBase = (fs::path(replaced) / "temporary_converted_db").string();
	const std::string tempCatalog = (fs::path(replaced) / "temporary_catalog.xml").string();
	std::error_code ec;
	fs::remove(tempBase, ec);
	fs::remove(tempCatalog, ec);
	bool ok = false;
	// Whatever the end, no temporary file stays; a run that failed leaves no empty folder.
	StScopeGuard cleanUp([&] {
		std::error_code ignored;
		fs::remove(tempBase, ignored);
		fs::remove(tempCatalog, ignored);
		// The temporary files go first, or the folder would still hold them. A folder that keeps
		// the old file, because it could not be moved back, is left in place.
		if (!ok && fs::is_empty(replaced, ignored))
			fs::remove(replaced, ignored);
	});

	// The text is made from a copy, so nothing done to it reaches the catalog that MakeBase reads.
	VRefPtr<VValueBag> sorted(catalog->Clone(), false);
	std::string text = MakeStructureDescriptionText(*sorted, inDTDHost).ToUTF8();
	if (structure) {
		std::ofstream out(tempCatalog, std::ios::binary);
		out << text;
		// Buffered output may fail only when it is written out, so the flush is what shows a full
		// disk.
		if (!out.flush()) {
			outMessage = VString("the catalog cannot be written");
			return false;
		}
	}
	if (!MakeBase(tempBase, *catalog, carried, filter, outMessage))
		return false;

	// The old files and the new ones change places; a failed move puts back what it moved.
	const std::string converted = ReplaceExtension(inOldPath, structure ? "QzB" : "QIL");
	const std::string oldInReplaced = (fs::path(replaced) / fs::path(inOldPath).filename()).string();
	// The old file leaves first: a library that already ends in "QIL" has the same path as its
	// converted one, and renaming onto it would replace it.
	if (!MoveFile(inOldPath, oldInReplaced)) {
		outMessage = VString("the old structure cannot be moved");
		return false;
	}
	if (!MoveFile(tempBase, converted)) {
		(void)MoveFile(oldInReplaced, inOldPath);
		outMessage = VString("the converted structure cannot take the old one's place");
		return false;
	}
	// The container's path differs when the resources came from the companion file, which then
	// moves too. From here a failed move no longer fails the run.
	if (container.GetPath() != inOldPath)
		(void)MoveFile(container.GetPath(), (fs::path(replaced) / fs::path(container.GetPath()).filename()).string());
	if (structure) {
		if (fs::exists(catalogPath, ec))
			(void)MoveFile(catalogPath, (fs::path(replaced) / "catalog.xml").string());
		(void)MoveFile(tempCatalog, catalogPath);
		outResult.fCatalog = catalogPath;
	}
	// Tells the guard to keep the replaced-files folder.
	ok = true;
	outResult.fStructure = converted;
	outResult.fReplacedFolder = replaced;
	return true;
}
