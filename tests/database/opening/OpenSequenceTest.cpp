// The open sequence as the program runs it: the full start-up and the maintenance open on
// applications made for each case, the managers they build, and what stops them.

#include "OpeningFixture.h"
#include "database/application/FormFakes.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/application/ApplicationPlugins.h"
#include "database/application/MethodListEntry.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase_Library.h"
#include "database/application/VQzDatabase_component.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "database/opening/VSettingsLevels.h"
#include "database/application/VQzPreferences.h"
#include "database/application/VSettingsReceivers.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VStructureManagers.h"
#include "language/context/VDBLanguageRoot.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VBlob.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VProcess.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacResources.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/VQzPictureProxy.h"
#include "resources/VResourceChain.h"
#include "platform/base/VPtrStream.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "support/PascalText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// Tests that delete tables start from this base, whose tables 1 to 3 hold one long field each.
// Table 1 is the one they leave alive, so an opening can be checked to touch the entries of
// deleted tables and not that of a live one.
constexpr const char* kThreeTables =
	"<base name=\"App\"><table name=\"Customers\" id=\"1\"><field name=\"ID\" id=\"1\" kind=\"long\"/></table>"
	"<table name=\"Old\" id=\"2\"><field name=\"A\" id=\"1\" kind=\"long\"/></table>"
	"<table name=\"Older\" id=\"3\"><field name=\"B\" id=\"1\" kind=\"long\"/></table></base>";

using qztest::Pascal;

// The copy is skipped for an empty vector, whose data() may be null. MakeResourceFile hands the
// result to AddResource and does not dispose of it itself.
Handle NewData(const std::vector<uBYTE>& inBytes)
{
	Handle handle = NewHandle(Size(inBytes.size()));
	if (!inBytes.empty())
		std::memcpy(*handle, inBytes.data(), inBytes.size());
	return handle;
}

// Lays the words out one after another in the machine's own byte order, two bytes each. Two words
// give the four bytes of a version range, while a single word gives the two-byte resource that the
// "too short" case of the version test needs.
std::vector<uBYTE> Words(std::initializer_list<sWORD> inWords)
{
	std::vector<uBYTE> bytes(inWords.size() * 2);
	size_t at = 0;
	for (sWORD word : inWords) {
		std::memcpy(bytes.data() + at, &word, 2);
		at += 2;
	}
	return bytes;
}

// Errors pushed on the task meanwhile, as "number component" lines.
std::string PendingErrors()
{
	// Reading leaves the stack as it is, so a test may call this several times for the same
	// errors. A case that must start with none has to flush the task context itself. The text
	// carries more than the numbers: tests also search it for parameters such as
	// database_name="App.QzB".
	std::string text;
	VErrorContext* context = VErrorTaskContext::GetCurrent()->GetContext();
	for (const auto& error : context->GetErrorStack())
		text += FormatErrorReport(*error).ToUTF8() + "\n";
	return text;
}

// Owns at most one open application, in fOpened, and offers helpers that change a structure's
// files while no application has them open. The helpers that use ASSERT macros return void,
// because those macros leave the function they stand in with a plain return.
class OpenSequence : public opentest::OpeningFixture {
protected:
	// The task's errors are the test's own: none that earlier tests of the executable left
	// (a pending error keeps the sequence from adding -10509).
	void SetUp() override
	{
		// The flush comes after the base set-up, so errors pushed during that set-up are dropped
		// as well.
		opentest::OpeningFixture::SetUp();
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	}
	void TearDown() override
	{
		// The application has to go first: it is closed before the base fixture is taken down, and
		// before the flush, so that errors pushed while it closes do not reach the next test.
		fOpened.reset();
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
		opentest::OpeningFixture::TearDown();
	}

	// The full start-up of the structure and its data file beside it.
	bool StartUp(const std::string& inStructure, const std::string& inData)
	{
		// Reset on its own first. In a single reset(Open...) the argument is evaluated before the
		// old object is destroyed, so the new application would open while the previous one still
		// held the files and the place of host database.
		fOpened.reset();
		// The fixture takes over the pointer that the call answers, and null becomes false here.
		// The first flag is the conversion flag, which the menu bar icon tests pass as true by
		// calling OpenApplicationDatabase directly, so an opening through StartUp converts
		// nothing.
		fOpened.reset(OpenApplicationDatabase(Parameters(inStructure, inData).Get(), false, false));
		return bool(fOpened);
	}

	// Edits the stored structure resource of a closed structure.
	void EditStructureResource(const std::string& inStructure, const std::function<void(std::vector<uBYTE>&)>& inEdit)
	{
		// Reads resource 0, lets the caller change a copy of its bytes and writes the result back.
		// Because the edit works on a vector, it may also resize the resource, as the tests that
		// add table entries do.
		CPseudoResManager manager;
		auto file = FileAt(Path(inStructure));
		CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, false);
		ASSERT_TRUE(store);
		VBlobWithPtr blob;
		bool swap = false;
		ASSERT_EQ(store->GetResourceIntoValue(MakeOsType("PRQz"), 0, 0, blob, &swap), kPseudoResOK);
		std::vector<uBYTE> bytes(blob.GetDataPtr(), blob.GetDataPtr() + blob.GetSize());
		inEdit(bytes);
		// Id 0 is the current structure resource and id 1 its previous version. Both get the
		// edited bytes, so no copy of the unedited state is left in the file for an opening to
		// find.
		for (sLONG id : { 0, 1 })
			ASSERT_EQ(store->AddResourceData(bytes.data(), sLONG(bytes.size()), MakeOsType("PRQz"), id, nullptr, nullptr, false), kPseudoResOK);
		store->CloseAndDelete(true);
	}

	// The type is taken as an array of exactly five characters, four letters and the terminator,
	// so a literal of another length does not compile. As with EditStructureResource, the
	// structure must not be open in an application meanwhile.
	void PutResource(const std::string& inStructure, const char (&inType)[5], sLONG inID, const std::vector<uBYTE>& inBytes)
	{
		CPseudoResManager manager;
		auto file = FileAt(Path(inStructure));
		CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, false);
		ASSERT_TRUE(store);
		ASSERT_EQ(store->AddResourceData(inBytes.data(), sLONG(inBytes.size()), MakeOsType(inType), inID, nullptr, nullptr, false), kPseudoResOK);
		store->CloseAndDelete(true);
	}

	void SetHeaderProperty(const std::string& inStructure, const char* inName, bool inValue)
	{
		CDBQzDatabase* opened = nullptr;
		ASSERT_EQ(CDBQzDatabase::OpenStructure(Path(inStructure), 2, true, &opened), VE_OK);
		VRefPtr<CDBQzDatabase> base(opened, false);
		// A base may have no extra properties yet, in which case a new bag is made. Otherwise the
		// value goes into the bag that was read, so the other properties survive when the whole
		// bag is written back.
		VRefPtr<VValueBag> properties(base->RetainExtraProperties(), false);
		if (!properties)
			properties = VRefPtr<VValueBag>(new VValueBag, false);
		properties->SetBool(inName, inValue);
		ASSERT_EQ(base->SetExtraProperties(properties.Get()), VE_OK);
		base->Close();
	}

	// A resource file beside the structure ("NAME.rsr") holding the resources.
	void MakeResourceFile(const std::string& inName, std::initializer_list<std::tuple<ResType, int16_t, std::string, std::vector<uBYTE>>> inEntries)
	{
		std::string path = Path(inName);
		CreateResFile(Pascal(path));
		ASSERT_EQ(ResError(), noErr);
		// OpenResFile answers -1 on failure. The resources are added to the file that was opened
		// last, and as in the Mac Resource Manager it is closing the file that writes them out, so
		// CloseResFile has to come before the structure beside it is opened.
		ResFileRefNum refNum = OpenResFile(Pascal(path));
		ASSERT_NE(refNum, -1);
		for (auto& [type, id, name, bytes] : inEntries)
			AddResource(NewData(bytes), type, id, Pascal(name));
		CloseResFile(refNum);
	}

	// The application under test, or null between openings and after a failed one. Resetting it
	// closes the database, which the helpers that edit or read the file need to have happened
	// first.
	std::unique_ptr<VQzDatabase_application_impl> fOpened;
};

} // namespace

// A free name comes back as it is, and a taken one gets "_1", "_2" and so on until the caller's
// test says it is free. The result must fit in 31 characters with its counter, so the base gives
// up as many characters as the counter takes.
TEST(OrphanNames, AreUniqueAmongTheNamesTakenAndNeverLongerThan31)
{
	const std::string base = "___Orphan___Trigger";
	// The prefix has 12 characters and 30 letters follow, so the cut to 31 keeps 19 of them. A
	// one-digit counter leaves 29 characters of the base (29 + 2 = 31), and a two-digit one leaves
	// 28 (28 + 3 = 31).
	const std::string longBase = "___Orphan___" + std::string(30, 'F'); // 42 characters
	const std::string cut = longBase.substr(0, 31);
	struct Case {
		const char* fWhat;
		std::string fBase;
		std::set<std::string> fTaken;
		std::string fExpected;
	};
	const Case cases[] = {
		{ "free", base, {}, base },
		{ "taken once", base, { base }, base + "_1" },
		{ "first counters taken", base, { base, base + "_1", base + "_2" }, base + "_3" },
		{ "a long base is cut", longBase, {}, cut },
		// The cut name is taken: the counter goes inside the 31 characters rather than
		// producing a name that is cut back onto the one taken.
		{ "a cut base taken", longBase, { cut }, cut.substr(0, 29) + "_1" },
		{ "a cut base and its first counter taken", longBase, { cut, cut.substr(0, 29) + "_1" }, cut.substr(0, 29) + "_2" },
		{ "counters of two digits", longBase, { cut, cut.substr(0, 29) + "_1", cut.substr(0, 29) + "_2", cut.substr(0, 29) + "_3", cut.substr(0, 29) + "_4", cut.substr(0, 29) + "_5", cut.substr(0, 29) + "_6", cut.substr(0, 29) + "_7", cut.substr(0, 29) + "_8", cut.substr(0, 29) + "_9" }, cut.substr(0, 28) + "_10" },
	};
	for (const Case& c : cases) {
		// The callback answers whether a candidate is taken. In the last case the cut name and its
		// counters 1 to 9 are all taken, so the tenth counter is the first that gets through.
		VString name = MakeOrphanName(VString(c.fBase.c_str()), [&](const VString& inName) { return c.fTaken.count(inName.ToUTF8()) != 0; });
		EXPECT_EQ(name.ToUTF8(), c.fExpected) << c.fWhat;
		EXPECT_LE(name.GetLength(), 31) << c.fWhat;
	}
}

// The rules come back as text, "+" for an allowed address and "-" for a denied one, in the order
// of the entries. An entry that lacks its address or its flag, or whose address is empty, is
// passed over without being counted as refused. The refused count is for addresses that are too
// long.
TEST(AllowDenyTable, KeepsOrderSkipsIncompleteEntriesAndRefusesOverlongAddresses)
{
	struct Entry {
		const char* fAddress; // null: no attribute
		int fAllow; // -1: no attribute
	};
	struct Case {
		const char* fWhat;
		std::vector<Entry> fEntries;
		std::vector<std::string> fRules;
		sLONG fRefused;
	};
	const std::string address63(63, '1');
	// 11 characters and 53 zeros make 64, one more than the longest address kept. address63 stands
	// on the limit itself, so the two cases together fix the bound from both sides.
	const std::string address64 = "192.168.1.1" + std::string(53, '0');
	const Case cases[] = {
		{ "no table", {}, {}, 0 },
		{ "everyone allowed is no restriction", { { "*", 1 } }, {}, 0 },
		{ "everyone denied", { { "*", 0 } }, { "-*" }, 0 },
		{ "in order", { { "10.0.0.1", 1 }, { "*", 0 } }, { "+10.0.0.1", "-*" }, 0 },
		{ "incomplete entries skipped", { { nullptr, 1 }, { "10.0.0.2", -1 }, { "", 1 }, { "10.0.0.3", 0 } }, { "-10.0.0.3" }, 0 },
		{ "63 bytes kept", { { address63.c_str(), 1 } }, { "+" + address63 }, 0 },
		// Cut to 63 bytes, this entry would allow a shorter address than it names.
		{ "over 63 bytes refused", { { address64.c_str(), 1 }, { "*", 0 } }, { "-*" }, 1 },
	};
	for (const Case& c : cases) {
		VRefPtr<VValueBag> settings(new VValueBag, false);
		// Without entries the table element is not created at all, so the first case passes
		// settings with no table in them rather than an empty one.
		if (!c.fEntries.empty()) {
			VValueBag::StKeyPath path;
			VValueBag::GetKeysFromPath(VString("com.qz/server/ip_config/allow_deny_table"), path);
			VValueBag* table = settings->GetElementByPathAndCreateIfDontExists(path);
			for (const Entry& entry : c.fEntries) {
				VRefPtr<VValueBag> element(new VValueBag, false);
				// A null address and a negative flag leave the attribute out of the element. That
				// is a different input from the empty address, which is stored as an attribute,
				// and the cases cover both.
				if (entry.fAddress)
					element->SetString("address", VString(entry.fAddress));
				if (entry.fAllow >= 0)
					element->SetBool("allow", entry.fAllow == 1);
				table->AddElement(VString("allow_deny"), element.Get());
			}
		}
		// Starts at a value that is no count, so the expected 0 shows that the function wrote its
		// result.
		sLONG refused = -1;
		EXPECT_EQ(ApplyAllowDenyTable(settings.Get(), &refused), c.fRules) << c.fWhat;
		EXPECT_EQ(refused, c.fRefused) << c.fWhat;
	}
}

// Covers one whole life of an application: the managers that stand after a successful opening, the
// process-wide pointers cleared when it closes, and the state left by an opening that fails.
TEST_F(OpenSequence, OpensTheApplicationWithEveryManagerAndAnswersFailuresWith10509)
{
	MakeApplication("App.QzB", "App.QzD");
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	EXPECT_EQ(GetOpenStatus(), 0);
	EXPECT_EQ(fOpened->GetOpenState(), 0);
	EXPECT_EQ(VQzDatabase::GetHostDatabase(), fOpened.get());
	EXPECT_EQ(GetDatabaseApplicationImpl(), fOpened.get());
	EXPECT_TRUE(fOpened->GetLanguageRoot());
	EXPECT_FALSE(fOpened->IsCompiled());
	EXPECT_TRUE(fOpened->GetMethodList());
	EXPECT_TRUE(fOpened->GetTableProxy(1) && fOpened->GetTableProxy(2));
	EXPECT_TRUE(fOpened->GetEngineDatabase()->GetTriggerManager()) << "the trigger manager is installed";
	EXPECT_GE(ApplicationPluginsSlot().Get().CountPlugins(*fOpened), 0);
	EXPECT_EQ(fOpened->GetWindowTitle().ToUTF8(), "App");
	fOpened.reset();
	// Destroying the application has to withdraw it as host database and as the current
	// application. Otherwise later code in the same process would reach a destroyed object through
	// these pointers.
	EXPECT_EQ(VQzDatabase::GetHostDatabase(), nullptr);
	EXPECT_EQ(GetDatabaseApplicationImpl(), nullptr);

	// The structure resource's byte 64 asks for the title band of printed forms.
	for (uBYTE band : { 0, 1, 0 }) {
		// The values run 0, 1, 0 so that the last round shows the height going back to 0. The
		// height is read through a free function and not from the application, so a value kept
		// from the opening before would show up here.
		EditStructureResource("App.QzB", [band](std::vector<uBYTE>& ioBytes) { ioBytes[64] = band; });
		ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
		EXPECT_EQ(GetPrintTitleBandHeight(), band ? 50 : 0);
		fOpened.reset();
	}

	// A failing step no alert reported: -10509 naming the structure.
	fs::remove(Path("App.QzB"));
	// The temporary stream is closed at the end of the statement, so the text is in the file
	// before the opening reads it.
	std::ofstream(Path("App.QzB")) << "not a structure";
	EXPECT_FALSE(StartUp("App.QzB", "App.QzD"));
	EXPECT_EQ(VQzDatabase::GetHostDatabase(), nullptr);
	std::string errors = PendingErrors();
	EXPECT_NE(errors.find("-10509"), std::string::npos) << errors;
	// The error names the structure by its file name, not by its full path.
	EXPECT_NE(errors.find("database_name=\"App.QzB\""), std::string::npos) << errors;
}

// The links are planted in the structure resource first, and the tables are then deleted through
// the engine alone. This leaves entries that name triggers of tables that no longer exist, which
// is what the start-up has to clean up.
TEST_F(OpenSequence, DeletedTablesLeaveTheirTriggersUnderOrphanNames)
{
	MakeApplication("App.QzB", "App.QzD", kThreeTables);
	// Tables 2 and 3 each had a trigger method and a form list.
	EditStructureResource("App.QzB", [](std::vector<uBYTE>& ioBytes) {
		// The stored count and the number of entries must agree, so the resource is grown to three
		// entries before the count, the 16-bit word at offset 2, is set to 3.
		ioBytes.resize(kStructureResourceHeaderSize + 3 * kStructureResourceTableEntrySize);
		sWORD tables = 3;
		std::memcpy(ioBytes.data() + 2, &tables, 2);
		for (sLONG table : { 2, 3 }) {
			// Entries are indexed from 0 and tables numbered from 1, so table 2 has the second
			// entry, one entry size past the header. Within an entry the trigger's id is at offset
			// 16 and the form list's at offset 20.
			size_t entry = kStructureResourceHeaderSize + size_t(table - 1) * kStructureResourceTableEntrySize;
			// Gives triggers 502 and 503 and form lists 702 and 703, so an id found later tells
			// which table it came from.
			sLONG trigger = 500 + table, forms = 700 + table;
			std::memcpy(ioBytes.data() + entry + 16, &trigger, 4);
			std::memcpy(ioBytes.data() + entry + 20, &forms, 4);
		}
	});
	{
		CDBQzDatabase* opened = nullptr;
		// The base is opened without the application, so the deletion does not touch the structure
		// resource. It has to be closed again before StartUp opens the same files.
		ASSERT_EQ(CDBQzDatabase::Open(Path("App.QzB"), Path("App.QzD"), false, &opened), VE_OK);
		VRefPtr<CDBQzDatabase> base(opened, false);
		VRefPtr<CDBQzContext> context(base->NewContext(), false);
		for (sLONG table : { 2, 3 })
			ASSERT_EQ(base->DeleteTable(context.Get(), base->GetTable(table)), VE_OK);
		base->Close();
	}
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	VMethodList_resource* list = fOpened->GetMethodList();
	ASSERT_TRUE(list);
	// Table 2 comes first and gets the bare name, and table 3 finds that taken and gets "_1". The
	// test stored just the two ids, so the names in the method list were entered by the opening.
	EXPECT_EQ(list->GetCodeIdByName(VString("___Orphan___Trigger")), 502);
	EXPECT_EQ(list->GetCodeIdByName(VString("___Orphan___Trigger_1")), 503);
	const std::vector<uBYTE>& resource = fOpened->GetStructureResource();
	for (sLONG table : { 2, 3 }) {
		sLONG trigger = -1;
		std::memcpy(&trigger, resource.data() + kStructureResourceHeaderSize + size_t(table - 1) * kStructureResourceTableEntrySize + 16, 4);
		// The links are set to 0 once the methods have their names. A link left in place would
		// make the next opening take the same trigger for an orphan again.
		EXPECT_EQ(trigger, 0) << "table " << table << " names no trigger any more";
	}
	fOpened.reset();

	// Saved: a second open finds no orphan and keeps the names it entered.
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	// An unknown name answers 0. Had the second opening entered an orphan once more, the first two
	// names would have been taken and the new one would be "_2".
	EXPECT_EQ(fOpened->GetMethodList()->GetCodeIdByName(VString("___Orphan___Trigger_2")), 0);
	EXPECT_EQ(fOpened->GetMethodList()->GetCodeIdByName(VString("___Orphan___Trigger_1")), 503);
}

// Compares the stamps of the current and the previous structure resource before and after
// openings. An unchanged stamp is taken to mean that the resource was not written.
TEST_F(OpenSequence, AnOpeningWritesTheStructureResourceOnlyWhenItChanged)
{
	MakeApplication("App.QzB", "App.QzD", kThreeTables);
	// The stamps of the resource and of its previous version, read from the file.
	auto stamps = [this] {
		CPseudoResManager manager;
		auto file = FileAt(Path("App.QzB"));
		CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, false);
		// Stays at -1 for both when the store cannot be opened. The lambda opens the file itself,
		// so it is called after fOpened has been reset.
		std::pair<sLONG, sLONG> result{ -1, -1 };
		if (store) {
			EXPECT_EQ(store->GetResourceStamp(MakeOsType("PRQz"), 0, &result.first), kPseudoResOK);
			EXPECT_EQ(store->GetResourceStamp(MakeOsType("PRQz"), 1, &result.second), kPseudoResOK);
			store->CloseAndDelete(true);
		}
		return result;
	};
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	fOpened.reset();
	// Taken after a first opening and not after MakeApplication, because a first opening has
	// something to save: it makes the form lists and enters their ids in the resource.
	const std::pair<sLONG, sLONG> opened = stamps();
	for (int again = 0; again < 2; ++again) {
		ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
		fOpened.reset();
		EXPECT_EQ(stamps(), opened) << "an unchanged opening wrote the structure resource";
	}

	// A table deleted since: its trigger leaves its entry, and the resource is saved.
	constexpr size_t kThirdTrigger = kStructureResourceHeaderSize + 2 * kStructureResourceTableEntrySize + 16;
	// kThirdTrigger skips the header and two whole entries and then 16 bytes, which is the trigger
	// field of table 3. MakeApplication describes the table already, so nothing has to be resized
	// here.
	EditStructureResource("App.QzB", [](std::vector<uBYTE>& ioBytes) {
		const sLONG trigger = 503;
		std::memcpy(ioBytes.data() + kThirdTrigger, &trigger, 4);
	});
	// The edit above writes both versions itself. The stamps are read again after it, so that a
	// difference found later comes from the opening and not from the edit.
	const std::pair<sLONG, sLONG> edited = stamps();
	{
		CDBQzDatabase* base = nullptr;
		ASSERT_EQ(CDBQzDatabase::Open(Path("App.QzB"), Path("App.QzD"), false, &base), VE_OK);
		VRefPtr<CDBQzDatabase> kept(base, false);
		VRefPtr<CDBQzContext> context(base->NewContext(), false);
		ASSERT_EQ(base->DeleteTable(context.Get(), base->GetTable(3)), VE_OK);
		base->Close();
	}
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	fOpened.reset();
	const std::pair<sLONG, sLONG> changed = stamps();
	// Saving is expected to move both stamps: the current resource gets the new bytes and the
	// previous version is written as well.
	EXPECT_NE(changed.first, edited.first) << "the changed resource was not saved";
	EXPECT_NE(changed.second, edited.second) << "the previous version was not kept";
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	sLONG trigger = -1;
	std::memcpy(&trigger, fOpened->GetStructureResource().data() + kThirdTrigger, 4);
	EXPECT_EQ(trigger, 0) << "the saved resource still names the deleted table's trigger";
	fOpened.reset();
	// After the one save the structure is settled again, so a further opening writes nothing.
	EXPECT_EQ(stamps(), changed);
}

// The range is inclusive at both ends. A program at version v is refused by v+1 to v+10, being too
// old, and by 1 to v-1, being too new, while v to v lets it in. A refusal is told by an alert.
TEST_F(OpenSequence, VersionRangeOfTheStructureDecidesWhetherItOpens)
{
	// The ranges are built around the running program's own version, so the cases hold for
	// whatever version the program has.
	sWORD version = GetProgramVersionWord();
	struct Case {
		const char* fWhat;
		std::vector<uBYTE> fRange;
		bool fOpens;
	};
	const Case cases[] = {
		{ "inside", Words({ sWORD(version - 1), sWORD(version + 1) }), true },
		{ "the bounds themselves", Words({ version, version }), true },
		{ "made for later versions", Words({ sWORD(version + 1), sWORD(version + 10) }), false },
		{ "made for earlier versions", Words({ 1, sWORD(version - 1) }), false },
		// Two bytes hold no range: nothing is read past them.
		{ "too short to be a range", Words({ sWORD(version + 1) }), true },
	};
	MakeApplication("App.QzB", "App.QzD");
	for (const Case& c : cases) {
		// The file of the previous case is removed first, so the resource file holds just the one
		// range that this case describes.
		fs::remove(Path("App.rsr"));
		MakeResourceFile("App.rsr", { { MakeOsType("VEQz"), 128, "range", c.fRange } });
		// Alerts and errors gather over the cases. Without clearing them, the alert of a refused
		// case would still be seen in the next one that opens.
		fAlerts.clear();
		EXPECT_EQ(StartUp("App.QzB", "App.QzD"), c.fOpens) << c.fWhat << "\n"
														   << PendingErrors();
		EXPECT_EQ(SawAlert("400/10"), !c.fOpens) << c.fWhat;
		fOpened.reset();
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	}
}

// The property says that the source is not available, which leaves two outcomes: without compiled
// code the opening is cancelled with an alert, and with it the structure opens and runs
// interpreted.
TEST_F(OpenSequence, CompiledOnlyStructuresRunInterpretedWhenTheirCodeIsThere)
{
	MakeApplication("App.QzB", "App.QzD");
	SetHeaderProperty("App.QzB", "source_code_available", false);

	// Without compiled code there is nothing to run: status -128, no -10509.
	EXPECT_FALSE(StartUp("App.QzB", "App.QzD"));
	EXPECT_TRUE(SawAlert("164/7"));
	EXPECT_EQ(GetOpenStatus(), kOpenStatusCancelled);
	// An alert has already told the user why, so the general error is not added on top. That error
	// is kept for steps that fail without an alert, as with the file that is no structure.
	EXPECT_EQ(PendingErrors().find("-10509"), std::string::npos) << PendingErrors();

	// With it, the code is only found there, never read: the open goes on interpreted.
	PutResource("App.QzB", "IX86", 0, { 0xCC, 0xCC, 0xCC, 0xCC });
	// The alert of the refused opening is dropped before the second attempt on the same structure.
	fAlerts.clear();
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	EXPECT_FALSE(fOpened->IsCompiled());
	EXPECT_TRUE(fOpened->GetLanguageRoot());
	const auto& notes = fOpened->GetOpeningNotes();
	// The notes are where the application says that it did not use the compiled code. The opening
	// itself succeeds, so there is no error to look for.
	EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& inNote) { return inNote.find("interpreted") != std::string::npos; }));
}

// The default bar refers to its menus by id, and the ids in fMenus stand in the order in which the
// menus appear.
TEST_F(OpenSequence, DefaultMenuBarWhenTheStructureHasNone)
{
	MakeApplication("App.QzB", "App.QzD");
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	const IMenuList& menus = fOpened->GetMenuList();
	ASSERT_EQ(menus.GetMenuBars().size(), 1u);
	EXPECT_EQ(menus.GetMenuBars()[0].fMenus, (std::vector<sLONG>{ 32001, 32002, 32003 }));
	ASSERT_EQ(menus.GetMenus().size(), 3u);
	const VMenuRecord& edit = menus.GetMenus()[1];
	// The title is kept as a localization key and not as resolved text.
	EXPECT_EQ(edit.fTitle, ":xliff:CommonMenuEdit");
	ASSERT_EQ(edit.fItems.size(), 9u);
	EXPECT_EQ(edit.fItems[0].fAction, "undo");
	EXPECT_EQ(edit.fItems[0].fShortcut, "Z");
	// "(-" is the Mac menu notation for a separator line. It takes an item's place in the list, so
	// it counts among the nine items.
	EXPECT_EQ(edit.fItems[1].fTitle, "(-");
	EXPECT_EQ(menus.GetMenus()[0].fItems[0].fAction, "quit");
	// Loaded again on an open database: still one bar, and the step answers true.
	EXPECT_TRUE(InitMenus(*fOpened));
	// Running the step a second time must replace or keep the bar, not add another.
	EXPECT_EQ(fOpened->GetMenuList().GetMenuBars().size(), 1u);
}

// The dialog database takes the chain that it is given instead of making one. Its structure
// resource is the bare header, since it has no tables and therefore no table entries.
TEST_F(OpenSequence, NewDialogDatabaseOpensOverItsChain)
{
	VRefPtr<VResourceChain> chain(new VResourceChain, false);
	std::unique_ptr<VQzDatabase_dialqz> dialogs = NewDialogDatabase(chain.Get(), nullptr);
	ASSERT_TRUE(dialogs) << PendingErrors();
	EXPECT_EQ(dialogs->GetResourceChain(), chain.Get());
	EXPECT_TRUE(dialogs->IsInternalDialogs());
	EXPECT_EQ(dialogs->GetStructureResource().size(), kStructureResourceHeaderSize);
}

// The dialog database loads the components of the program's "Internal Components" folder as
// it opens: the structures it holds become its components, running in its root; a file that
// is no structure is left out with its error, and the open goes on.
TEST_F(OpenSequence, TheDialogDatabaseLoadsTheInternalComponents)
{
	const char* kComponent = "<base name=\"C\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" kind=\"long\"/></table></base>";
	fs::create_directories(Path("share/Internal Components"));
	MakeApplication("share/Internal Components/Tools.QzB", "", kComponent);
	std::ofstream(Path("share/Internal Components/Broken.QzB")) << "no structure";
	std::unique_ptr<VProcess> process;
	// A process object is made just when the executable has none yet. It is declared before the
	// dialog database, so it is destroyed after it.
	if (!VProcess::Get())
		process = std::make_unique<VProcess>();
	const char* previous = getenv("QZ_SHARE_DIR");
	// The value is copied, because the pointer from getenv may no longer hold after setenv changes
	// the variable.
	std::string kept = previous ? previous : "";
	setenv("QZ_SHARE_DIR", Path("share").c_str(), 1);

	VRefPtr<VResourceChain> chain(new VResourceChain, false);
	std::unique_ptr<VQzDatabase_dialqz> dialogs = NewDialogDatabase(chain.Get(), nullptr);
	// The errors are read and the environment is put back before the first ASSERT. A failed ASSERT
	// leaves the test at once, and the changed folder would otherwise stay in force for the tests
	// that follow.
	std::string errors = PendingErrors();
	VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	if (previous)
		setenv("QZ_SHARE_DIR", kept.c_str(), 1);
	else
		unsetenv("QZ_SHARE_DIR");

	ASSERT_TRUE(dialogs);
	// Two files lie in the folder and one component is counted: the broken file is neither listed
	// nor loaded, though its name appears in the errors.
	ASSERT_EQ(dialogs->CountComponents(), 1);
	ASSERT_EQ(dialogs->CountLoadedComponents(), 1);
	VQzDatabase_component* tools = dialogs->GetLoadedComponent(0);
	EXPECT_EQ(tools->GetName().ToUTF8(), "Tools");
	EXPECT_TRUE(tools->IsInternalComponent());
	EXPECT_EQ(tools->GetHost(), dialogs.get());
	ASSERT_TRUE(tools->GetLanguageRoot());
	// The component has a language root of its own whose host is the root of the dialog database.
	// This link is what makes it run inside the host.
	EXPECT_EQ(tools->GetLanguageRoot()->GetHostRoot(), dialogs->GetLanguageRoot());
	EXPECT_NE(errors.find("Broken"), std::string::npos) << errors;
	dialogs.reset();
}

TEST_F(OpenSequence, TheDeploymentOpenRecordsTheReadOnlyDeploymentSetting)
{
	MakeApplication("App.QzB", "App.QzD");
	fOpened.reset(OpenApplicationDatabaseWithDeploymentSetting(Parameters("App.QzB", "App.QzD").Get()));
	ASSERT_TRUE(fOpened) << PendingErrors();
	VRefPtr<VValueBag> stored(new VValueBag, false);
	// Reads the settings stored in the structure's resources rather than the merged view of the
	// open application, so the check is on what was written and not on a value held in memory.
	ASSERT_TRUE(ReadStoredSettings(fOpened->GetResourceContainer(), *stored));
	const VValueBag* options = stored->GetUniqueElementByPath(VString("com.qz/deployment/options"));
	ASSERT_TRUE(options);
	EXPECT_TRUE(options->GetBoolOrDefault("generate_applications_for_read_only_deployment", false));
	fOpened.reset();

	std::ofstream(Path("NotAStructure.QzB")) << "plain text";
	EXPECT_EQ(OpenApplicationDatabaseWithDeploymentSetting(Parameters("NotAStructure.QzB", "").Get()), nullptr);
	VErrorTaskContext::GetCurrent()->GetContext()->Flush();
}

// It is the presence of the marker file that counts, since the file is empty. With it, the
// application uses the very chain and localization manager of the dialog database, and without it,
// a chain of its own.
TEST_F(OpenSequence, UseQzResourcesSharesTheDialogDatabasesChain)
{
	MakeApplication("App.QzB", "App.QzD");
	fs::create_directories(Path("Resources"));
	std::ofstream(Path("Resources/use_qz_resources")) << "";
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	VQzDatabase_dialqz* dialogs = VQzDatabase_dialqz::Get();
	ASSERT_TRUE(dialogs);
	EXPECT_TRUE(fOpened->SharesDialogResources());
	EXPECT_EQ(fOpened->GetResourceChain(), dialogs->GetResourceChain());
	EXPECT_EQ(fOpened->GetLocalizationManager(), dialogs->GetLocalizationManager());
	// The database is closed before the marker goes. The choice is made at the opening, so the
	// second half of the test needs a new one.
	fOpened.reset();

	fs::remove(Path("Resources/use_qz_resources"));
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	EXPECT_FALSE(fOpened->SharesDialogResources());
	EXPECT_NE(fOpened->GetResourceChain(), dialogs->GetResourceChain());
}

// The reduced opening takes no data file and reports through a log in place of an alert. It either
// succeeds with an empty log, or answers null with one entry that names the failing step.
TEST_F(OpenSequence, MaintenanceOpenLogsTheStepThatFailed)
{
	MakeApplication("App.QzB", "App.QzD");
	{
		// The block closes the application before the cases below remove and replace its files.
		VMaintenanceLog log;
		std::unique_ptr<VQzDatabase_application_impl> opened(OpenApplicationDatabaseForMaintenance(Parameters("App.QzB").Get(), log));
		ASSERT_TRUE(opened);
		EXPECT_TRUE(log.GetEntries().empty());
		EXPECT_TRUE(opened->IsOpenedForMaintenance());
		EXPECT_EQ(opened->GetOpenState(), 0);
		EXPECT_FALSE(opened->GetDataFile()) << "the reduced open never opens the data file";
		EXPECT_TRUE(opened->GetLanguageRoot());
	}
	struct Case {
		const char* fWhat;
		std::function<void()> fDamage;
		const char* fStep;
	};
	const Case cases[] = {
		{ "not a structure", [this] { std::ofstream(Path("App.QzB"), std::ios::trunc) << "text"; }, "OpenDBQz" },
		// The repair question of a damaged structure resource cannot be asked: the step fails.
		{ "structure resource damaged", [this] {
			 MakeApplication("App.QzB", "App.QzD");
			 // Both versions of the structure resource are replaced by three bytes, far less than
			 // its header, so neither copy can serve the opening.
			 for (sLONG id : { 0, 1 })
				 PutResource("App.QzB", "PRQz", id, { 1, 2, 3 });
		 },
			"Init_Param" },
	};
	for (const Case& c : cases) {
		// The files are removed before the damage is done, so each case starts from a clean
		// folder. The second case makes its application anew, while the first writes a text file
		// where the structure was.
		fs::remove(Path("App.QzB"));
		fs::remove(Path("App.QzD"));
		c.fDamage();
		fAlerts.clear();
		VMaintenanceLog log;
		std::unique_ptr<VQzDatabase_application_impl> opened(OpenApplicationDatabaseForMaintenance(Parameters("App.QzB").Get(), log));
		EXPECT_FALSE(opened) << c.fWhat;
		ASSERT_EQ(log.GetEntries().size(), 1u) << c.fWhat;
		EXPECT_EQ(log.GetEntries()[0].fName, c.fStep) << c.fWhat;
		EXPECT_EQ(log.GetEntries()[0].fList, 8011);
		EXPECT_EQ(log.GetEntries()[0].fItem, 11);
		// A failed maintenance opening must also leave no host database behind, just like a failed
		// full start-up.
		EXPECT_EQ(VQzDatabase::GetHostDatabase(), nullptr) << c.fWhat;
	}
}

// Method ids are resource ids, which are signed 16-bit numbers. Cut to 16 bits, 40000 would become
// -25536 and -40000 would become 25536, and either might name some other resource. 32768 is the
// first value over the range, and 12 lies within it but has no method.
TEST(DialogDatabase, MethodIdsOutsideTheResourceRangeAreNotFound)
{
	VQzDatabase_dialqz* dialogs = VQzDatabase_dialqz::Get();
	ASSERT_TRUE(dialogs);
	VString name;
	dialogs->GetName(name);
	EXPECT_EQ(name.ToUTF8(), "dialqz");
	EXPECT_TRUE(dialogs->GetLanguageRoot());
	for (sLONG id : { 0, 40000, -40000, 32768, 12 }) {
		// Starts at 0, so the -5 must have been set by the call. An id out of range and an id
		// without a method answer the same error.
		sWORD error = 0;
		VRefPtr<VQzTokens> tokens(dialogs->RetainMethodCode(id, &error), false);
		EXPECT_FALSE(tokens) << id;
		EXPECT_EQ(error, -5) << id;
	}
	// The program ships no dialog forms yet.
	std::vector<uBYTE> list = dialogs->GetFormList();
	// An empty list is still a full header, with the count in its first four bytes, not an empty
	// vector.
	ASSERT_EQ(list.size(), kFormListHeaderSize);
	sLONG count = -1;
	std::memcpy(&count, list.data(), 4);
	EXPECT_EQ(count, 0);
	ASSERT_TRUE(dialogs->GetProjectFormList()) << "the forms of the chain are its project forms";
	EXPECT_TRUE(dialogs->GetProjectFormList()->GetForms().empty());
}

namespace {

// A host that loads components from folders of its own choosing.
class FolderHost : public IComponentHost {
public:
	VQzDatabase& GetLoadingDatabase() override { return fDatabase; }
	sLONG CountLoadedComponents() const override { return sLONG(fLoaded.size()); }
	// The index runs from 0 to CountLoadedComponents() - 1 and is not checked here. The database's
	// own GetComponent counts from 1.
	VQzDatabase_component* GetLoadedComponent(sLONG inIndex) const override { return fLoaded[size_t(inIndex)].get(); }
	// The component is entered in the database first and moved into fLoaded afterwards. The order
	// matters, because inComponent is null once it has been moved from. The database gets a plain
	// pointer and the vector is the owner.
	void AdoptComponent(std::unique_ptr<VQzDatabase_component> inComponent) override
	{
		fDatabase.AddComponent(inComponent.get());
		fLoaded.push_back(std::move(inComponent));
	}
	VFilePath GetOwnStructureFile() const override { return VFilePath(); }
	VFilePath GetComponentsFolder(sLONG inKind) const override
	{
		// A folder kind that the test did not set gives an empty path, so each test decides which
		// folders exist for the loader.
		auto found = fFolders.find(inKind);
		return found == fFolders.end() ? VFilePath() : VFilePath(VString(found->second.c_str()));
	}

	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (const auto& component : fLoaded)
			names.push_back(component->GetName().ToUTF8());
		return names;
	}

	std::map<sLONG, std::string> fFolders;
	VQzDatabase fDatabase{ nullptr };
	// Declared after fDatabase and therefore destroyed before it: the components go while the
	// database that they are entered in still exists.
	std::vector<std::unique_ptr<VQzDatabase_component>> fLoaded;
};

} // namespace

// Two rules are covered. A name is loaded once, and a second one is an error within a folder kind
// but is passed over silently across kinds. A component's format must also lie within a fixed
// range.
TEST_F(OpenSequence, ComponentsLoadOnceByNameAndOnlyInTheFormatsTheyMayHave)
{
	const char* kComponent = "<base name=\"C\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" kind=\"long\"/></table></base>";
	fs::create_directories(Path("user"));
	// X.qzbase is a folder with a structure inside it, next to the plain file X.QzB. Both stand
	// for a component named X, which gives the clash within one folder kind.
	fs::create_directories(Path("app/X.qzbase"));
	MakeApplication("app/X.QzB", "", kComponent);
	MakeApplication("app/X.qzbase/X.QzB", "", kComponent);
	MakeApplication("user/X.QzB", "", kComponent);
	struct Case {
		const char* fWhat;
		std::vector<sLONG> fKinds; // folder kinds loaded, in order
		std::vector<std::string> fLoaded;
		const char* fError; // in the errors pushed, "" none
	};
	const Case cases[] = {
		// The file and the package folder of one folder kind share a name: error 11.
		{ "same name, same folder kind", { 30 }, { "X" }, "db_name=\"X\"" },
		// Loaded from "Internal User Components" first, the application's X is skipped.
		{ "same name in two folder kinds", { 50, 30 }, { "X" }, "" },
	};
	for (const Case& c : cases) {
		FolderHost host;
		host.fFolders = { { 30, Path("app") }, { 50, Path("user") } };
		for (sLONG kind : c.fKinds)
			LoadComponentsFromFolder(host, kind);
		// In the second case the user folder is loaded first and its X is kept. Folder kind 30
		// then offers X twice, as file and as package, and both are skipped without an error.
		EXPECT_EQ(host.Names(), c.fLoaded) << c.fWhat;
		std::string errors = PendingErrors();
		if (*c.fError) {
			EXPECT_NE(errors.find("qzcm"), std::string::npos) << c.fWhat << ": " << errors;
			EXPECT_NE(errors.find(c.fError), std::string::npos) << c.fWhat << ": " << errors;
		} else {
			EXPECT_EQ(errors, "") << c.fWhat;
		}
		ASSERT_EQ(host.fLoaded.size(), 1u);
		EXPECT_TRUE(host.fLoaded[0]->GetLanguageRoot()) << c.fWhat;
		EXPECT_TRUE(host.fLoaded[0]->GetMethodList()) << c.fWhat;
		// Components are numbered from 1 in the database, so its component 1 is the one at index 0
		// in fLoaded.
		EXPECT_EQ(host.fDatabase.GetComponent(1), host.fLoaded[0].get()) << c.fWhat;
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	}

	// Formats a component may have: 17 to 24.
	fs::create_directories(Path("formats"));
	MakeApplication("formats/Y.QzB", "", kComponent);
	for (sLONG format : { 16, 17, 24, 25 }) {
		// The format is the four-byte number at offset 4 of the structure resource. The values
		// tried are the two bounds, 17 and 24, and their neighbours outside, 16 and 25.
		EditStructureResource("formats/Y.QzB", [format](std::vector<uBYTE>& ioBytes) { std::memcpy(ioBytes.data() + 4, &format, 4); });
		FolderHost host;
		host.fFolders = { { 30, Path("formats") } };
		LoadComponentsFromFolder(host, 30);
		bool allowed = format >= 17 && format <= 24;
		EXPECT_EQ(host.fLoaded.size(), allowed ? 1u : 0u) << format;
		std::string errors = PendingErrors();
		// One error must carry the news of a refusal: its number and the file name of the
		// component are both looked for, and the two together are expected exactly when the format
		// is not allowed.
		EXPECT_EQ(errors.find("-10510") != std::string::npos && errors.find("component_name=\"Y.QzB\"") != std::string::npos, !allowed) << format << ": " << errors;
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	}
}

namespace {

TEST_F(OpenSequence, TheSettingsAreAppliedAtTheEndAndAtEveryChange)
{
	MakeApplication("App.QzB", "App.QzD");
	GetSettingsReceiversStandIn().Reset();
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	EXPECT_EQ(GetSettingsReceiversStandIn().GetReceived().fApplyCount, 1);
	EXPECT_EQ(VQzPreferences::Get().GetDatabase(), fOpened.get());

	// A level written later reaches the program once the change is told.
	VSettingsLevels& levels = fOpened->GetSettingsLevels();
	VRefPtr<VValueBag> user(new VValueBag, false);
	VRefPtr<VValueBag> clientServer(new VValueBag, false);
	// The bags are nested to give the path com.qz/server/network/client_server, which the lookup
	// at the end of the test uses.
	clientServer->SetLong("connections_timeout", 4);
	VRefPtr<VValueBag> network(new VValueBag, false);
	VRefPtr<VValueBag> server(new VValueBag, false);
	network->AddElement("client_server", clientServer.Get());
	server->AddElement("network", network.Get());
	VRefPtr<VValueBag> qz(new VValueBag, false);
	qz->AddElement("server", server.Get());
	user->AddElement("com.qz", qz.Get());
	// Setting a level changes the stored value but passes nothing on. TellSettingsHaveChanged is
	// the call that merges the levels again and hands the result to the receivers, which is why
	// the timeout is checked before and after it.
	levels.SetLevel(VSettingsLevels::kStructureUser, user.Get(), nullptr);
	EXPECT_NE(GetSettingsReceiversStandIn().GetReceived().fClientTimeout, 240);
	levels.TellSettingsHaveChanged();
	// The setting of 4 reaches the receiver as 240, sixty times the stored number, while the
	// database's own settings go on answering 4.
	EXPECT_EQ(GetSettingsReceiversStandIn().GetReceived().fClientTimeout, 240);
	EXPECT_EQ(GetSettingsReceiversStandIn().GetReceived().fApplyCount, 2);
	EXPECT_EQ(LookupLongSettingByPath({ "com.qz/server/network/client_server", "connections_timeout", 1 }, fOpened->GetSettings(), nullptr), 4) << "the database's own view is merged again";
	fOpened.reset();
	// Closing the application also takes it out of the preferences, which would otherwise keep
	// pointing at a destroyed database.
	EXPECT_EQ(VQzPreferences::Get().GetDatabase(), nullptr);
}

} // namespace

namespace {

// Copies the bytes instead of casting the pointer, since an offset in the resource need not be
// aligned for a long. The caller has to make sure that four bytes follow the offset.
sLONG StoredLong(const std::vector<uBYTE>& inBytes, size_t inOffset)
{
	sLONG value = 0;
	std::memcpy(&value, inBytes.data() + inOffset, 4);
	return value;
}

// Tables count from 1, so table 1 starts right after the header and table 3 two entries later. A
// number below 1 has no entry.
size_t EntryOf(sLONG inTable)
{
	return kStructureResourceHeaderSize + size_t(inTable - 1) * kStructureResourceTableEntrySize;
}

// A stored form list holding one form.
std::vector<uBYTE> StoredFormList(const char* inName, sLONG inFormID)
{
	// The bytes start as zeros, so setting the first one to 1 gives a little-endian count of 1. A
	// record begins with the name as a length byte and its characters, and the form's id follows
	// at offset 32, which leaves room for 31 characters of name.
	std::vector<uBYTE> bytes(kFormListHeaderSize + kFormRecordSize, 0);
	bytes[0] = 1;
	bytes[kFormListHeaderSize] = uBYTE(std::strlen(inName));
	std::memcpy(bytes.data() + kFormListHeaderSize + 1, inName, std::strlen(inName));
	std::memcpy(bytes.data() + kFormListHeaderSize + 32, &inFormID, 4);
	return bytes;
}

bool NoteSays(const VQzDatabase_application_impl& inDatabase, const char* inText)
{
	const auto& notes = inDatabase.GetOpeningNotes();
	return std::any_of(notes.begin(), notes.end(), [inText](const std::string& inNote) { return inNote.find(inText) != std::string::npos; });
}

} // namespace

// A new structure gets one list for the project and one for each of its two tables. Their ids are
// kept in the structure resource, in the header for the project and at offset 20 of the entry for
// a table, and this is how the next opening finds them.
TEST_F(OpenSequence, FormListsAreMadeOnceAndNamedByTheStructureResource)
{
	MakeApplication("App.QzB", "App.QzD");
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	// A copy and not a reference, because it is compared after this application has been closed
	// and another one opened.
	std::vector<uBYTE> resource = fOpened->GetStructureResource();
	CPseudoResContainer* container = fOpened->GetResourceContainer();
	sLONG project = StoredLong(resource, 16);
	sLONG first = StoredLong(resource, EntryOf(1) + 20), second = StoredLong(resource, EntryOf(2) + 20);
	// A set drops duplicates, so a size of 3 shows that no two lists share an id.
	EXPECT_EQ(std::set<sLONG>({ project, first, second }).size(), 3u);
	for (sLONG id : { project, first, second }) {
		EXPECT_NE(id, 0);
		EXPECT_EQ(container->GetResourceSize(kFormListResType, id), sLONG(kNewFormListSize)) << id;
	}
	ASSERT_TRUE(fOpened->GetProjectFormList() && fOpened->GetTableFormList(2));
	EXPECT_EQ(fOpened->GetProjectFormList()->GetID(), project);
	EXPECT_EQ(fOpened->GetTableFormList(2)->GetID(), second);
	EXPECT_EQ(resource[87], 2) << "the form lists are in the current format";
	fOpened.reset();

	// Saved: a second open reads the same lists and makes none.
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	EXPECT_EQ(fOpened->GetStructureResource(), resource);
	EXPECT_EQ(fOpened->GetResourceContainer()->CountResources(kFormListResType), 3);
}

// Forms of deleted tables move into the project's list, table by table, and get orphan names by
// the same rules as triggers. Afterwards the old lists are removed and the links to them cleared.
TEST_F(OpenSequence, FormsOfDeletedTablesJoinTheProjectFormsUnderOrphanNames)
{
	MakeApplication("App.QzB", "App.QzD", kThreeTables);
	EditStructureResource("App.QzB", [](std::vector<uBYTE>& ioBytes) {
		ioBytes.resize(kStructureResourceHeaderSize + 3 * kStructureResourceTableEntrySize);
		sWORD tables = 3;
		std::memcpy(ioBytes.data() + 2, &tables, 2);
		for (sLONG table : { 2, 3 }) {
			sLONG forms = 700 + table;
			std::memcpy(ioBytes.data() + EntryOf(table) + 20, &forms, 4);
		}
	});
	// The lists exist in the file as blank resources of the size of a new list. Their forms come
	// from the fake service below, which answers for the same two ids.
	for (sLONG id : { 702, 703 })
		PutResource("App.QzB", "TFQz", id, std::vector<uBYTE>(kNewFormListSize, 0));
	{
		CDBQzDatabase* opened = nullptr;
		ASSERT_EQ(CDBQzDatabase::Open(Path("App.QzB"), Path("App.QzD"), false, &opened), VE_OK);
		VRefPtr<CDBQzDatabase> base(opened, false);
		VRefPtr<CDBQzContext> context(base->NewContext(), false);
		for (sLONG table : { 2, 3 })
			ASSERT_EQ(base->DeleteTable(context.Get(), base->GetTable(table)), VE_OK);
		base->Close();
	}
	auto form = [](const char* inName, sLONG inID) {
		VFormInfo made;
		made.fName = VString(inName);
		made.fID = inID;
		return made;
	};
	formtest::FakeFormServices services;
	services.AddList(702, { form("F", 31), form("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 33) });
	services.AddList(703, { form("F", 32), form("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 34) });
	// Installed before the opening, which is when the forms are moved. Being declared after the
	// service, the installer is destroyed before it.
	StServiceInstaller<IFormServices> installed(FormServicesSlot(), &services);

	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	ASSERT_TRUE(fOpened->GetProjectFormList());
	std::vector<std::pair<std::string, sLONG>> names;
	for (const VFormInfo& moved : fOpened->GetProjectFormList()->GetForms())
		names.emplace_back(moved.fName.ToUTF8(), moved.fID);
	// Long names are cut before the counter is added: the cut names stay distinct.
	const std::vector<std::pair<std::string, sLONG>> expected = {
		{ "___Orphan___F", 31 },
		{ "___Orphan___ABCDEFGHIJKLMNOPQRS", 33 },
		{ "___Orphan___F_1", 32 },
		{ "___Orphan___ABCDEFGHIJKLMNOPQ_1", 34 },
	};
	// The 12-character prefix and 26 letters make 38 characters, so the first long name is cut to
	// 31 and ends in S. The second finds that name taken and gives up two more letters for "_1",
	// so it ends in Q. Table 2's forms come first because its list is handled first.
	EXPECT_EQ(names, expected);
	const std::vector<uBYTE>& resource = fOpened->GetStructureResource();
	for (sLONG table : { 2, 3 }) {
		EXPECT_EQ(StoredLong(resource, EntryOf(table) + 20), 0) << "table " << table << " names no form list any more";
		// The list itself is gone, not just the link, so its forms cannot be found in two places.
		EXPECT_FALSE(fOpened->GetResourceContainer()->HasResource(kFormListResType, 700 + table));
	}
	ASSERT_TRUE(fOpened->GetTableFormList(1));
	EXPECT_EQ(StoredLong(resource, EntryOf(1) + 20), fOpened->GetTableFormList(1)->GetID());
	fOpened.reset();

	// Saved: a second open moves nothing again.
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	EXPECT_EQ(fOpened->GetProjectFormList()->GetForms().size(), expected.size());
}

// No forms service is installed here, so the opening cannot move the form. It must then leave both
// list and link alone, since removing either would lose the form, and say so in a note.
TEST_F(OpenSequence, FormsTheFormsAreaCannotMoveStayWithTheirDeletedTable)
{
	MakeApplication("App.QzB", "App.QzD", kThreeTables);
	EditStructureResource("App.QzB", [](std::vector<uBYTE>& ioBytes) {
		ioBytes.resize(kStructureResourceHeaderSize + 3 * kStructureResourceTableEntrySize);
		sWORD tables = 3;
		std::memcpy(ioBytes.data() + 2, &tables, 2);
		sLONG forms = 702;
		std::memcpy(ioBytes.data() + EntryOf(2) + 20, &forms, 4);
	});
	PutResource("App.QzB", "TFQz", 702, StoredFormList("F", 31));
	{
		CDBQzDatabase* opened = nullptr;
		ASSERT_EQ(CDBQzDatabase::Open(Path("App.QzB"), Path("App.QzD"), false, &opened), VE_OK);
		VRefPtr<CDBQzDatabase> base(opened, false);
		VRefPtr<CDBQzContext> context(base->NewContext(), false);
		ASSERT_EQ(base->DeleteTable(context.Get(), base->GetTable(2)), VE_OK);
		base->Close();
	}
	// Without the forms area a form cannot join the project's: its list and link stay.
	for (int open = 0; open < 2; ++open) {
		// Opened twice to show that the first opening did not save a half-done change: the second
		// finds the same link and the same list.
		ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
		EXPECT_EQ(StoredLong(fOpened->GetStructureResource(), EntryOf(2) + 20), 702);
		// The size is still that of one header and one record, so the list was not replaced by a
		// new empty one.
		EXPECT_EQ(fOpened->GetResourceContainer()->GetResourceSize(kFormListResType, 702), sLONG(kFormListHeaderSize + kFormRecordSize));
		EXPECT_TRUE(NoteSays(*fOpened, "form list 702"));
		EXPECT_TRUE(fOpened->GetProjectFormList()->GetForms().empty());
		fOpened.reset();
	}
}

TEST_F(OpenSequence, TheDefaultMenuBarIsStoredUnderItsLocalizedName)
{
	// The name of the bar is a localized text, so the program's localization has to be ready
	// before the opening. It may have been set up already by another test in the executable.
	if (!GetApplicationLocalizationManager()) {
		ASSERT_TRUE(InitApplicationLocalization());
	}
	MakeApplication("App.QzB", "App.QzD");
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	CPseudoResContainer* container = fOpened->GetResourceContainer();
	VString name;
	// The bar is stored as a resource of its own, and the name checked here is the resource's
	// name. The content, read below, is a bag that refers to the menus by id.
	ASSERT_EQ(container->GetResourceName(kMenuBarResType, 1, name), kPseudoResOK);
	EXPECT_EQ(name.ToUTF8(), "Menu Bar #1");
	EXPECT_EQ(fOpened->GetMenuList().GetMenuBars()[0].fName, "Menu Bar #1");
	VBlobWithPtr blob;
	bool swap = false;
	ASSERT_EQ(container->GetResourceIntoValue(kMenuBarResType, 1, 0, blob, &swap), kPseudoResOK);
	VConstPtrStream stream(blob.GetDataPtr(), blob.GetSize());
	VRefPtr<VValueBag> bag(new VValueBag, false);
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	ASSERT_EQ(bag->ReadFromStream(&stream), VE_OK);
	(void)stream.CloseReading();
	sLONG id = 0, resource = 0;
	EXPECT_TRUE(bag->GetLong("Qz_id", id) && id == 1);
	EXPECT_TRUE(bag->GetLong("Qz_resource_id", resource) && resource == 1);
	std::vector<sLONG> menus;
	if (const VBagArray* items = bag->GetElements("item")) {
		// Bag arrays count from 1. A missing reference is kept as 0, so it makes the comparison
		// fail instead of going unnoticed.
		for (VIndex i = 1; i <= items->GetCount(); ++i) {
			sLONG menu = 0;
			(void)items->GetNth(i)->GetLong("Qz_menu_ref", menu);
			menus.push_back(menu);
		}
	}
	EXPECT_EQ(menus, (std::vector<sLONG>{ 32001, 32002, 32003 }));
	fOpened.reset();

	// The stored bar is read back: no bar is made over it.
	ASSERT_TRUE(StartUp("App.QzB", "App.QzD")) << PendingErrors();
	EXPECT_EQ(fOpened->GetMenuList().CountMenuBars(), 1u);
	// The default menus are made together with the default bar, so an empty menu list shows that
	// none was made this time.
	EXPECT_TRUE(fOpened->GetMenuList().GetMenus().empty());
	fOpened.reset();

	// A structure whose menu list has bars gets none.
	formtest::MenusWithStoredBars stored;
	StServiceInstaller<IMenuServices> installed(MenuServicesSlot(), &stored);
	MakeApplication("Other.QzB", "Other.QzD");
	ASSERT_TRUE(StartUp("Other.QzB", "Other.QzD")) << PendingErrors();
	EXPECT_EQ(fOpened->GetMenuList().CountMenuBars(), 1u);
	EXPECT_EQ(fOpened->GetMenuList().GetMenuBars()[0].fName, "Main");
	// The bar named "Main" comes from the menu list. With a bar already there, nothing may be
	// stored under the id that the default bar uses.
	EXPECT_FALSE(fOpened->GetResourceContainer()->HasResource(kMenuBarResType, 1));
}

// Menus whose database has no picture library.
class MenusWithoutLibrary : public IMenuServices {
public:
	// Answers a working menu list but no library, which makes it possible to test the missing
	// library alone.
	std::unique_ptr<IMenuList> NewMenuList(VQzDatabase& inDatabase) override { return std::make_unique<VMenuListStandIn>(inDatabase); }
	IPictureLibrary* GetPictureLibrary(VQzDatabase&) override { return nullptr; }
};

// The icon of bar n is the resource 500 + n, so 501 belongs to bar 1. A conversion puts its bytes
// into the picture library, sets the number of the picture in the bar and removes the old
// resource. No menu service is installed, so the program's own library is used.
TEST_F(OpenSequence, ConvertedMenuBarIconsGoToTheStructuresOwnLibrary)
{
	MakeApplication("App.QzB", "App.QzD");
	PutResource("App.QzB", "BAQz", 1, { 0, 0, 0, 0 });
	PutResource("App.QzB", "MEPI", 501, { 9, 9, 9 });
	fOpened.reset(OpenApplicationDatabase(Parameters("App.QzB", "App.QzD").Get(), true, false));
	ASSERT_TRUE(fOpened) << PendingErrors();
	EXPECT_FALSE(fOpened->GetResourceContainer()->HasResource(kMenuBarIconResType, 501));
	ASSERT_EQ(fOpened->GetMenuList().GetMenuBars().size(), 1u);
	const sLONG icon = fOpened->GetMenuList().GetMenuBars()[0].fIcon;
	EXPECT_EQ(icon, 1) << "the first picture of the library";
	EXPECT_TRUE(fOpened->GetResourceContainer()->HasResource(MakeOsType("QPCT"), icon));
	std::unique_ptr<VQzPictureProxy> proxy(GetLibraryPictureProxy(fOpened.get(), icon));
	ASSERT_TRUE(proxy);
	// The three bytes that were put in as the icon come back through the proxy, so the picture was
	// copied and not just numbered.
	EXPECT_EQ(proxy->GetPicture().GetDataSize(), 3u);
}

// Runs the same structure through three openings: without conversion, with conversion but no
// library, and with both. The first two must leave the icons in place, since the third depends on
// them still being there.
TEST_F(OpenSequence, AConversionMovesMenuBarIconsIntoThePictureLibrary)
{
	MakeApplication("App.QzB", "App.QzD");
	for (sLONG bar : { 1, 2 })
		PutResource("App.QzB", "BAQz", bar, { 0, 0, 0, 0 });
	PutResource("App.QzB", "MEPI", 501, { 9, 9, 9 });
	// An icon of no bytes for bar 2, and below it an icon for a bar 7 that does not exist. Neither
	// gives a picture, yet both resources are to be removed by the conversion.
	PutResource("App.QzB", "MEPI", 502, {});
	PutResource("App.QzB", "MEPI", 507, { 7 });
	auto convert = [this](bool inConversion) {
		// The old application is closed first, as in StartUp. The argument decides whether this
		// opening counts as a conversion.
		fOpened.reset();
		fOpened.reset(OpenApplicationDatabase(Parameters("App.QzB", "App.QzD").Get(), inConversion, false));
		return bool(fOpened);
	};
	formtest::MenusWithPictures pictures;
	{
		StServiceInstaller<IMenuServices> installed(MenuServicesSlot(), &pictures);
		// Only a conversion touches the icons.
		ASSERT_TRUE(convert(false)) << PendingErrors();
		EXPECT_TRUE(fOpened->GetResourceContainer()->HasResource(kMenuBarIconResType, 501));
		EXPECT_TRUE(pictures.fLibrary.fPictures.empty());
	}
	// Without a picture library nothing could keep them: they stay.
	{
		MenusWithoutLibrary noLibrary;
		StServiceInstaller<IMenuServices> installed(MenuServicesSlot(), &noLibrary);
		ASSERT_TRUE(convert(true)) << PendingErrors();
		EXPECT_TRUE(fOpened->GetResourceContainer()->HasResource(kMenuBarIconResType, 501));
		EXPECT_TRUE(NoteSays(*fOpened, "icons kept"));
	}

	StServiceInstaller<IMenuServices> installed(MenuServicesSlot(), &pictures);
	ASSERT_TRUE(convert(true)) << PendingErrors();
	// 502 holds nothing and bar 7 does not exist: one icon, stored under the library's lock.
	ASSERT_EQ(pictures.fLibrary.fPictures.size(), 1u);
	EXPECT_EQ(pictures.fLibrary.fPictures[0], (std::vector<uBYTE>{ 9, 9, 9 }));
	// The library must be released again after the icon has been stored.
	EXPECT_FALSE(pictures.fLibrary.fHeld);
	const auto& bars = fOpened->GetMenuList().GetMenuBars();
	ASSERT_EQ(bars.size(), 2u);
	// 101 is the number that the fake library gave the picture. Bar 1 is marked as changed because
	// it received the number, and bar 2, whose icon was empty, keeps 0 and stays unmarked.
	EXPECT_EQ(bars[0].fIcon, 101);
	EXPECT_TRUE(bars[0].fChanged);
	EXPECT_EQ(bars[1].fIcon, 0);
	EXPECT_FALSE(bars[1].fChanged);
	for (sLONG id : { 501, 502, 507 })
		EXPECT_FALSE(fOpened->GetResourceContainer()->HasResource(kMenuBarIconResType, id)) << id;
	// The library's entry gives its picture back; an unknown number or no database, none.
	std::unique_ptr<VQzPictureProxy> icon(GetLibraryPictureProxy(fOpened.get(), 101));
	ASSERT_TRUE(icon);
	EXPECT_EQ(icon->GetPicture().GetDataSize(), 3u);
	// The result is wrapped in a unique_ptr so that an unexpected picture is also freed when the
	// check fails.
	EXPECT_FALSE(std::unique_ptr<VQzPictureProxy>(GetLibraryPictureProxy(fOpened.get(), 102)));
	EXPECT_FALSE(std::unique_ptr<VQzPictureProxy>(GetLibraryPictureProxy(nullptr, 101)));
}

TEST_F(OpenSequence, NewComponentOpensOneStructureOrAnswersNone)
{
	fs::create_directories(Path("one"));
	MakeApplication("one/Z.QzB", "", "<base name=\"Z\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" kind=\"long\"/></table></base>");
	VQzDatabase host(nullptr);
	// The folder kind and the number are given by the caller and found again on the component. It
	// is declared after its host and so goes before it.
	std::unique_ptr<VQzDatabase_component> component = NewComponent(&host, 30, VFilePath(VString(Path("one/Z.QzB").c_str())), 3);
	ASSERT_TRUE(component);
	EXPECT_EQ(component->GetNumber(), 3);
	EXPECT_EQ(component->GetFolderKind(), 30);
	EXPECT_TRUE(component->GetMethodList());
	EXPECT_FALSE(NewComponent(&host, 30, VFilePath(VString(Path("one/Missing.QzB").c_str())), 4));
	VErrorTaskContext::GetCurrent()->GetContext()->Flush();
}

// An id of 0 means that the structure names no list, which is allowed and gives a null list. An id
// whose resource is missing is an error, and the whole component is left out.
TEST_F(OpenSequence, AComponentLoadsTheProjectFormListItsStructureNames)
{
	const char* kComponent = "<base name=\"C\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" kind=\"long\"/></table></base>";
	struct Case {
		const char* fWhat;
		sLONG fListID; // stored at "PRQz" offset 16
		bool fStored; // the "TFQz" of that id exists
		bool fLoads;
		std::vector<std::pair<std::string, sLONG>> fForms;
	};
	const Case cases[] = {
		{ "no list named", 0, false, true, {} },
		{ "a stored list", 600, true, true, { { "Dialog", 41 } } },
		{ "a list named but missing", 601, false, false, {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		// The folder is emptied for each case, so a form list stored for one case cannot be found
		// by the next.
		fs::remove_all(Path("comp"));
		fs::create_directories(Path("comp"));
		MakeApplication("comp/C.QzB", "", kComponent);
		EditStructureResource("comp/C.QzB", [&c](std::vector<uBYTE>& ioBytes) { std::memcpy(ioBytes.data() + kProjectFormListOffset, &c.fListID, 4); });
		if (c.fStored)
			PutResource("comp/C.QzB", "TFQz", c.fListID, StoredFormList("Dialog", 41));
		FolderHost host;
		host.fFolders = { { 30, Path("comp") } };
		LoadComponentsFromFolder(host, 30);
		ASSERT_EQ(host.fLoaded.size(), c.fLoads ? 1u : 0u) << PendingErrors();
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
		if (!c.fLoads)
			continue;
		IFormList* list = host.fLoaded[0]->GetProjectFormList();
		ASSERT_EQ(list != nullptr, c.fListID != 0);
		if (!list)
			continue;
		EXPECT_EQ(list->GetID(), c.fListID);
		std::vector<std::pair<std::string, sLONG>> forms;
		for (const VFormInfo& form : list->GetForms())
			forms.emplace_back(form.fName.ToUTF8(), form.fID);
		EXPECT_EQ(forms, c.fForms);
		// The count is the one list that the test stored. Here a component differs from an
		// application, which makes the lists that its structure does not have.
		EXPECT_EQ(host.fLoaded[0]->GetResourceContainer()->CountResources(kFormListResType), 1) << "a component makes no list";
	}
}

// Libraries: a structure opened for reading its design, never run.
TEST_F(OpenSequence, ALibraryReadsTheTablesFormListsAndMethodsOfAStructure)
{
	MakeApplication("Lib.QzB", "");
	const VFilePath file(VString(Path("Lib.QzB").c_str()));
	{
		// The block closes the writable library, so the read-only one below sees what it saved to
		// the file.
		std::unique_ptr<VQzDatabase_Library> library = OpenLibrary(file);
		ASSERT_TRUE(library) << PendingErrors();
		EXPECT_TRUE(library->IsStructureWritable());
		VString name;
		library->GetName(name);
		EXPECT_EQ(name.ToUTF8(), "Lib");
		EXPECT_EQ(library->GetQualifiedName().ToUTF8(), "Lib.QzB");
		EXPECT_EQ(library->CountTables(), 2);
		// Walks the table numbers: 0 asks for the first, and an answer of 0 means that there are
		// no more.
		EXPECT_EQ(library->NextTableNumberAfter(0), 1);
		EXPECT_EQ(library->NextTableNumberAfter(1), 2);
		EXPECT_EQ(library->NextTableNumberAfter(2), 0);
		ASSERT_TRUE(library->TableProxyAt(2));
		EXPECT_EQ(library->TableProxyAt(2)->GetNumber(), 2);
		EXPECT_FALSE(library->TableProxyAt(3));
		// Nothing of it runs: no language root.
		EXPECT_EQ(library->GetLanguageRoot(), nullptr);
		EXPECT_TRUE(library->GetLocalizationManager());
		EXPECT_TRUE(library->GetPictureManager());
		// Its form lists are made once, their ids kept in the structure resource.
		const std::vector<uBYTE>& resource = library->GetStructureResource();
		ASSERT_TRUE(library->GetProjectFormList() && library->GetFormListOfTable(library->TableProxyAt(1)) && library->GetFormListOfTable(library->TableProxyAt(2)));
		EXPECT_EQ(library->GetProjectFormList()->GetID(), StoredLong(resource, kProjectFormListOffset));
		EXPECT_EQ(library->GetFormListOfTable(library->TableProxyAt(2))->GetID(), StoredLong(resource, EntryOf(2) + 20));
		EXPECT_NE(library->GetFormListOfTable(library->TableProxyAt(2))->GetID(), 0);
		MethodListEntry entry;
		ASSERT_TRUE(entry.SetName(VString("Greet")));
		ASSERT_NE(library->GetMethodList()->AddMethod(77, entry), 0);
	}
	// Read-only the second time: the same lists, the method written the first time.
	std::unique_ptr<VQzDatabase_Library> again = NewLibrary(file, true);
	ASSERT_TRUE(again) << PendingErrors();
	EXPECT_FALSE(again->IsStructureWritable());
	// One list for the project and one for each of the two tables, all made by the first opening.
	// The read-only one has added none.
	EXPECT_EQ(again->GetResourceContainer()->CountResources(kFormListResType), 3);
	VRefPtr<VMethodInfo_resource> greet(again->FindOwnMethodByName(VString("Greet")), false);
	ASSERT_TRUE(greet);
}

TEST_F(OpenSequence, OnlyAStructureOfAKnownFormatWhoseTablesItDescribesOpensAsALibrary)
{
	fs::create_directories(Path("libs"));
	MakeApplication("libs/Good.QzB", "");
	std::ofstream(Path("libs/Text.QzB")) << "not a structure";
	std::ofstream(Path("libs/Good.txt")) << "not a structure";
	// The library that the lambda answers is a temporary in the checks below, so it is closed
	// again at the end of each statement.
	auto library = [this](const char* inName) { return OpenLibrary(VFilePath(VString(Path(inName).c_str()))); };
	EXPECT_TRUE(library("libs/Good.QzB")) << PendingErrors();
	for (const char* refused : { "libs/Text.QzB", "libs/Good.txt", "libs/Missing.QzB", "libs" })
		EXPECT_FALSE(library(refused)) << refused;
	VErrorTaskContext::GetCurrent()->GetContext()->Flush();

	struct Case {
		const char* fWhat;
		std::function<void(std::vector<uBYTE>&)> fEdit;
		bool fOpens;
		sWORD fTables; // the count the open leaves stored
	};
	// Edits for the case table. The values are captured by copy, because the inner lambdas run
	// later, after these calls have returned.
	auto setFormat = [](sLONG inFormat) { return [inFormat](std::vector<uBYTE>& ioBytes) { std::memcpy(ioBytes.data() + 4, &inFormat, 4); }; };
	auto setTables = [](sWORD inTables) {
		return [inTables](std::vector<uBYTE>& ioBytes) {
			// Resizing works both ways: a count of 1 cuts the second entry off, and a count of 3
			// adds an entry of zeros. The count and the size agree in either case, so just the
			// difference from the engine's tables is tested.
			ioBytes.resize(kStructureResourceHeaderSize + size_t(inTables) * kStructureResourceTableEntrySize, 0);
			std::memcpy(ioBytes.data() + 2, &inTables, 2);
		};
	};
	const Case cases[] = {
		{ "format 16", setFormat(16), false, 2 },
		{ "format 25", setFormat(25), false, 2 },
		{ "format 17", setFormat(17), true, 2 },
		{ "more tables than the engine's", setTables(3), false, 3 },
		{ "fewer tables than the engine's", setTables(1), true, 2 },
		{ "unsigned", [](std::vector<uBYTE>& ioBytes) { ioBytes[0] = 0; ioBytes[1] = 0; }, false, 2 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		fs::remove(Path("libs/Case.QzB"));
		MakeApplication("libs/Case.QzB", "");
		EditStructureResource("libs/Case.QzB", c.fEdit);
		std::unique_ptr<VQzDatabase_Library> opened = library("libs/Case.QzB");
		ASSERT_EQ(bool(opened), c.fOpens) << PendingErrors();
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
		if (!opened)
			continue;
		// The library is closed before its file is read directly, so the check sees what was
		// saved. Refused structures do not get this far.
		opened.reset();
		// What the open saved: the resource grown to the engine's tables.
		CPseudoResManager manager;
		auto file = FileAt(Path("libs/Case.QzB"));
		CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, true);
		ASSERT_TRUE(store);
		VBlobWithPtr blob;
		bool swap = false;
		ASSERT_EQ(store->GetResourceIntoValue(MakeOsType("PRQz"), 0, 0, blob, &swap), kPseudoResOK);
		sWORD tables = 0;
		std::memcpy(&tables, blob.GetDataPtr() + 2, 2);
		// The structure that described one table was opened against an engine with two. Its
		// resource must now say 2 and be one header and two entries long.
		EXPECT_EQ(tables, c.fTables);
		EXPECT_EQ(blob.GetSize(), kStructureResourceHeaderSize + size_t(c.fTables) * kStructureResourceTableEntrySize);
		store->CloseAndDelete(false);
	}
}

TEST_F(OpenSequence, ALibraryTakesTheResourceFileBesideItOrDoesNotOpen)
{
	MakeApplication("Res.QzB", "");
	// The content is a Pascal string, a length byte of 2 followed by the two letters, and it has
	// to come back unchanged through the library's resource chain.
	MakeResourceFile("Res.rsr", { { MakeOsType("STR "), 128, "greeting", { 2, 'h', 'i' } } });
	const VFilePath file(VString(Path("Res.QzB").c_str()));
	{
		std::unique_ptr<VQzDatabase_Library> library = OpenLibrary(file);
		ASSERT_TRUE(library) << PendingErrors();
		std::vector<uBYTE> bytes;
		ASSERT_TRUE(library->GetResourceChain()->GetResourceData(MakeOsType("STR "), 128, bytes));
		EXPECT_EQ(bytes, (std::vector<uBYTE>{ 2, 'h', 'i' }));
	}
	std::ofstream(Path("Res.rsr"), std::ios::trunc) << "no resource file";
	// The structure itself is as it was when it opened above. A resource file that is there but
	// cannot be read stops the opening, and is not treated as if it were absent.
	EXPECT_FALSE(OpenLibrary(file));
	VErrorTaskContext::GetCurrent()->GetContext()->Flush();
}
