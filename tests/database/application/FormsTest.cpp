// The database's forms: a form deleted with its stored parts under the locks of everything it
// names, the forms listed for an upgrade, and the per-user geometry files of forms.

#include "DatabaseObjectFixture.h"
#include "FormFakes.h"

#include "database/application/FormGeometryFile.h"
#include "database/application/VMethodList_resource.h"
#include "platform/base/VBlob.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// The first four types are stored under a form's ID, and CCHE under a method's ID. FOQz is the one
// LoadFormLayout reads its data from.
constexpr ResType kFOQz = MakeOsType("FOQz");
constexpr ResType kLAYc = MakeOsType("LAYc");
constexpr ResType kFOHE = MakeOsType("FOHE");
constexpr ResType kPSQz = MakeOsType("PSQz");
constexpr ResType kCCHE = MakeOsType("CCHE");

// A method ID of 0 means the form has no form method.
VFormInfo Form(const char* inName, sLONG inID, sLONG inMethodID)
{
	VFormInfo form;
	form.fName = VString(inName);
	form.fID = inID;
	form.fMethodID = inMethodID;
	return form;
}

// Installs the fake form services and counts alerts instead of showing them. The tests change or
// inspect the fakes directly and drive the database through its own calls.
class FormsTest : public dbotest::StructureFixture {
protected:
	void SetUp() override
	{
		dbotest::StructureFixture::SetUp();
		fPreviousSink = SetAlertSink([this](const AlertRecord&) { ++fAlerts; });
	}
	void TearDown() override
	{
		// The sink captures this fixture, so it has to be taken out before the fixture goes away.
		SetAlertSink(fPreviousSink);
		dbotest::StructureFixture::TearDown();
	}

	// The content rarely matters to the deletion tests, which only ask whether a resource exists;
	// layout and upgrade tests pass real bytes. A failed assertion leaves this helper but not the
	// test that called it.
	void Put(ResType inType, sLONG inID, const std::vector<uBYTE>& inBytes = { 1, 2, 3, 4 })
	{
		ASSERT_EQ(fStore->AddResourceData(inBytes.data(), sLONG(inBytes.size()), inType, inID, nullptr, nullptr, false), kPseudoResOK);
	}

	// Project form 7 "Input" with form method 9 and object method 12 on its second page, and
	// every stored part of it; table 3's form 8 "Output" without a form method.
	void MakeForms()
	{
		// The returned state is shared with the list handed to the database below, so a form
		// removed through the database disappears from fProject too.
		fProject = fServices.AddList(40, { Form("Input", 7, 9), Form("Other", 6, 0) });
		fTable = fServices.AddList(41, { Form("Output", 8, 0) });
		// Method 9 is both the form method and an object method on page 2, so the deletion meets
		// the same ID twice and must cope with it. Page 1 is deliberately empty.
		fServices.fLayouts.fObjectMethods[7] = { {}, { 12, 9 } };
		fDatabase->SetProjectFormList(fServices.LoadFormList(*fDatabase, 40));
		fDatabase->SetTableFormList(3, fServices.LoadFormList(*fDatabase, 41));
		for (sLONG form : { 7, 8 }) {
			for (ResType type : { kFOQz, kLAYc, kFOHE, kPSQz })
				Put(type, form);
		}
		// Method 0 is a sentinel: form 8 has method ID 0, and deleting it must not be taken as an
		// order to remove code resource 0.
		for (sLONG method : { 0, 9, 12 })
			Put(kMethodCodeResType, method);
		Put(kCCHE, 9);
	}

	// The cast is unchecked and holds only while the database uses the local lock manager, whose
	// lock count the tests need.
	VQzUserLockManager_local& Locks() { return static_cast<VQzUserLockManager_local&>(*fDatabase->GetUserLockManager()); }

	formtest::FakeFormServices fServices;
	// Declared after fServices because it keeps its address: members are destroyed in reverse
	// order, so the installer goes first.
	StServiceInstaller<IFormServices> fInstalled{ FormServicesSlot(), &fServices };
	std::shared_ptr<formtest::FakeListState> fProject;
	std::shared_ptr<formtest::FakeListState> fTable;
	AlertSink fPreviousSink;
	int fAlerts = 0;
};

// Records the table and form of each notification; table 0 stands for the project forms.
struct Notifier : IDesignNotifier {
	void FormDeleted(VQzDatabase&, sWORD inTable, sLONG inFormID) override { fDeleted.emplace_back(inTable, inFormID); }
	std::vector<std::pair<sWORD, sLONG>> fDeleted;
};

} // namespace

TEST_F(FormsTest, AFormHeldByAnotherEditorIsNotDeleted)
{
	MakeForms();
	// Each object the deletion must lock, held by another editor: the deletion fails and
	// leaves the form, its parts and its methods as they were.
	const std::pair<const char*, sLONG> held[] = {
		{ "form", 7 },
		{ "form_comment", 7 },
		{ "form_list", 40 },
		{ "method", 9 },
		{ "method_comment", 9 },
		{ "method", 12 },
	};
	// The forms are made once for the whole loop, because a refused deletion must change nothing.
	// The editor's lock ends with each pass, so just one object is held at a time. Method 12
	// belongs to the set although a deletion would keep it.
	for (const auto& [kind, id] : held) {
		VRefPtr<VQzUserLock> editor(Locks().LockObject(kind, id, nullptr, "LOCKED_CS_Form", "x", nullptr, 0), false);
		ASSERT_TRUE(editor) << kind;
		int alerts = fAlerts;
		EXPECT_FALSE(fDatabase->DeleteForm(0, 7)) << kind << "/" << id;
		EXPECT_EQ(fAlerts, alerts + 1) << "the refusal is told once";
		EXPECT_EQ(fProject->fForms.size(), 2u) << kind;
		EXPECT_TRUE(fStore->HasResource(kFOQz, 7)) << kind;
		EXPECT_TRUE(fStore->HasResource(kMethodCodeResType, 9)) << kind;
		// Page objects may be released only once the locks have been obtained; a page noted here
		// would mean the deletion had begun too early.
		EXPECT_TRUE(fServices.fLayouts.fReleasedPages.empty()) << kind;
	}
	// A refusal must also give back the locks it had already taken before it met the held one.
	EXPECT_EQ(Locks().CountLockedObjects(), 0u);
}

TEST_F(FormsTest, ADeletedFormTakesItsPartsAndFormMethodOnly)
{
	MakeForms();
	Notifier notifier;
	fDatabase->SetDesignNotifier(&notifier);
	// Another editor's method elsewhere is no conflict.
	VRefPtr<VQzUserLock> elsewhere(Locks().LockObject("method", 5, nullptr, "LOCKED_CS_Method", "x", nullptr, 0), false);
	ASSERT_TRUE(elsewhere);

	EXPECT_TRUE(fDatabase->DeleteForm(0, 7));
	// The fake list refuses the removal and raises this flag unless the lock covers both form 7
	// and form list 40.
	EXPECT_FALSE(fProject->fRemovalNeededLock) << "removed under a lock covering the form and its list";
	ASSERT_EQ(fProject->fForms.size(), 1u);
	EXPECT_EQ(fProject->fForms[0].fID, 6);
	for (ResType type : { kFOQz, kLAYc, kFOHE, kPSQz })
		EXPECT_FALSE(fStore->HasResource(type, 7));
	EXPECT_FALSE(fStore->HasResource(kMethodCodeResType, 9));
	EXPECT_FALSE(fStore->HasResource(kCCHE, 9));
	EXPECT_TRUE(fStore->HasResource(kMethodCodeResType, 12)) << "an object method stays";
	// Page 1 is released as well, although it has no object methods.
	EXPECT_EQ(fServices.fLayouts.fReleasedPages, (std::vector<sLONG>{ 1, 2 }));
	EXPECT_EQ(notifier.fDeleted, (std::vector<std::pair<sWORD, sLONG>>{ { 0, 7 } }));
	EXPECT_FALSE(fDatabase->DeleteForm(0, 7)) << "gone";

	// A table form without a form method locks no method: a method being edited does not
	// stop it, and no code resource goes.
	VRefPtr<VQzUserLock> method(Locks().LockObject("method", 12, nullptr, "LOCKED_CS_Method", "x", nullptr, 0), false);
	// The table is part of the lookup, so the right form ID under the wrong table finds nothing.
	// Like the repeated deletion above, this fails without an alert: the count at the end is still
	// 0.
	EXPECT_FALSE(fDatabase->DeleteForm(0, 8)) << "form 8 is table 3's";
	EXPECT_TRUE(fDatabase->DeleteForm(3, 8));
	EXPECT_TRUE(fTable->fForms.empty());
	EXPECT_FALSE(fStore->HasResource(kFOQz, 8));
	EXPECT_TRUE(fStore->HasResource(kMethodCodeResType, 0));
	EXPECT_EQ(notifier.fDeleted.back(), (std::pair<sWORD, sLONG>{ 3, 8 }));
	EXPECT_EQ(fAlerts, 0);
	// The notifier lives on this test's stack while the database lasts until the fixture is torn
	// down, so it must be detached here.
	fDatabase->SetDesignNotifier(nullptr);
}

TEST_F(FormsTest, StoredLayoutsLoadFromTheFormOrItsVariant)
{
	// The same four-letter tag in its two byte orders; the fake builder accepts either and turns
	// down data with other beginnings, such as form 9's "LIST" or the two bytes of form 10.
	const std::vector<uBYTE> little = { 'M', 'R', 'O', 'F', 0, 0, 0, 0 };
	const std::vector<uBYTE> big = { 'F', 'O', 'R', 'M', 0, 0, 0, 0 };
	Put(kFOQz, 7, little);
	Put(kFOQz, 8, big);
	Put(kFOQz, 9, { 'L', 'I', 'S', 'T', 0, 0 });
	Put(kFOQz, 10, { 'F', 'O' });
	// Older binary descriptions (a field record first) in either order are handed over too.
	Put(kFOQz, 12, { 1, 0, 10, 0 });
	Put(kFOQz, 13, { 0, 1, 0, 10 });
	for (sLONG form : { 12, 13 }) {
		MemHandle layout = nullptr;
		// On success the result is 0 and the caller owns the handle and must dispose of it; on
		// failure it is -5 and the handle stays null.
		EXPECT_EQ(fDatabase->LoadFormLayout(0, form, 0, layout), 0) << form;
		EXPECT_NE(layout, nullptr);
		DisposeMemHandle(layout);
		ASSERT_FALSE(fServices.fBuilt.empty());
		EXPECT_EQ(fServices.fBuilt.back().fNumber, form);
	}
	// Emptied so that entries 0 and 1 below belong to forms 7 and 8.
	fServices.fBuilt.clear();
	for (sLONG form : { 7, 8 }) {
		MemHandle layout = nullptr;
		EXPECT_EQ(fDatabase->LoadFormLayout(0, form, 0, layout), 0) << form;
		EXPECT_NE(layout, nullptr);
		DisposeMemHandle(layout);
		ASSERT_FALSE(fServices.fBuilt.empty());
		EXPECT_EQ(fServices.fBuilt.back().fContainer, fStore);
		EXPECT_EQ(fServices.fBuilt.back().fNumber, form);
	}
	EXPECT_EQ(fServices.fBuilt[0].fData.substr(0, 4), "MROF");
	// Data that is no stored form, a missing one, and no form at all are not built.
	for (sLONG form : { 9, 10, 11, 0 }) {
		MemHandle layout = nullptr;
		EXPECT_EQ(fDatabase->LoadFormLayout(0, form, 0, layout), -5) << form;
		EXPECT_EQ(layout, nullptr);
	}
	// The fake notes only data it has built, so the four failures leave the count at the two forms
	// built above.
	EXPECT_EQ(fServices.fBuilt.size(), 2u);

	// A variant is read from the companion of the design container, never from the container.
	MemHandle layout = nullptr;
	// Form 8 does exist in the main container, so a fallback to it would succeed here. Getting -5
	// shows that there is none.
	EXPECT_EQ(fDatabase->LoadFormLayout(0, 7, 8, layout), -5) << "no companion yet";
	CPseudoResContainer* alternate = fStore->OpenAlternateContainer(0, 0);
	ASSERT_NE(alternate, nullptr);
	EXPECT_EQ(fDatabase->LoadFormLayout(0, 7, 8, layout), -5) << "variant 8 is not in the companion";
	ASSERT_EQ(alternate->AddResourceData(big.data(), sLONG(big.size()), kFOQz, 70, nullptr, nullptr, false), kPseudoResOK);
	EXPECT_EQ(fDatabase->LoadFormLayout(0, 7, 70, layout), 0);
	EXPECT_NE(layout, nullptr);
	DisposeMemHandle(layout);
	// The variant's number, 70, and the companion container reach the builder, not form 7 and the
	// main store.
	EXPECT_EQ(fServices.fBuilt.back().fContainer, alternate);
	EXPECT_EQ(fServices.fBuilt.back().fNumber, 70);
}

TEST_F(FormsTest, ListedFormsAreUpgradedInOrderUntilOneFails)
{
	// Packs the IDs as consecutive 4-byte integers in the machine's byte order, so three IDs make
	// 12 bytes.
	auto ids = [](std::initializer_list<sLONG> inIDs) {
		std::vector<uBYTE> bytes(inIDs.size() * 4);
		size_t at = 0;
		for (sLONG id : inIDs) {
			std::memcpy(bytes.data() + at, &id, 4);
			at += 4;
		}
		return bytes;
	};
	struct Case {
		const char* fWhat;
		// Tells a missing resource from one that exists with no bytes; fList is empty in both
		// cases.
		bool fListed;
		std::vector<uBYTE> fList;
		std::set<sLONG> fFailing;
		bool fResult;
		std::vector<sLONG> fSaved;
	};
	std::vector<uBYTE> tenBytes = ids({ 6, 8, 0 });
	// Cuts 12 bytes to 10, which leaves two whole IDs and two stray bytes; those bytes must not be
	// read as a third form.
	tenBytes.resize(10);
	const Case cases[] = {
		{ "no list", false, {}, {}, true, {} },
		{ "an empty list", true, {}, {}, true, {} },
		{ "project and table forms", true, ids({ 8, 6, 7 }), {}, true, { 8, 6, 7 } },
		{ "a form the database does not have", true, ids({ 6, 99, 8 }), {}, true, { 6, 8 } },
		{ "the second fails: the third is not tried", true, ids({ 6, 7, 8 }), { 7 }, false, { 6 } },
		{ "ten bytes: two forms", true, tenBytes, {}, true, { 6, 8 } },
	};
	MakeForms();
	for (const Case& c : cases) {
		fServices.fLayouts.fSaved.clear();
		fServices.fLayouts.fLoaded.clear();
		// A form in this set reports a failed save and isn't logged. With 6, 7, 8 listed and 7
		// failing, the log therefore holds just 6.
		fServices.fLayouts.fFailingSaves = c.fFailing;
		if (c.fListed)
			Put(kFormsToUpgradeResType, 1, c.fList);
		EXPECT_EQ(fDatabase->UpgradeListedForms(), c.fResult) << c.fWhat;
		EXPECT_EQ(fServices.fLayouts.fSaved, c.fSaved) << c.fWhat;
		// The check is skipped for cases with no bytes, so nothing is claimed about an empty
		// resource. The removal after it gives the next case a clean start either way.
		if (!c.fList.empty()) {
			EXPECT_FALSE(fStore->HasResource(kFormsToUpgradeResType, 1)) << c.fWhat << ": the list goes whatever happened";
		}
		(void)fStore->RemoveResource(kFormsToUpgradeResType, 1);
	}
	// The table's form is opened as the table's.
	Put(kFormsToUpgradeResType, 1, ids({ 8 }));
	// Form 8 is listed by its ID alone, so the table number 3 in the log must have come from
	// searching the database's form lists.
	fServices.fLayouts.fLoaded.clear();
	EXPECT_TRUE(fDatabase->UpgradeListedForms());
	EXPECT_EQ(fServices.fLayouts.fLoaded, (std::vector<std::pair<sWORD, sLONG>>{ { 3, 8 } }));
}

TEST_F(FormsTest, WithoutTheFormsAreaNoListedFormIsFoundAndTheListGoes)
{
	// Replaces the fixture's fake with no service for the length of this test.
	StServiceInstaller<IFormServices> standIn(FormServicesSlot(), nullptr);
	std::vector<uBYTE> list(8, 0);
	// On a little-endian machine the eight bytes read as IDs 7 and 0. Neither can be found, yet
	// the call succeeds and the list is consumed.
	list[0] = 7;
	Put(kFormsToUpgradeResType, 1, list);
	EXPECT_TRUE(fDatabase->UpgradeListedForms());
	EXPECT_FALSE(fStore->HasResource(kFormsToUpgradeResType, 1));
}

// The program's process, which names the user's preferences folder.
class GeometryProcess : public VProcess {
public:
	GeometryProcess() { SetProductFolderName(VString("qz")); }
};

class FormGeometryTest : public dbotest::StructureFixture {
protected:
	void SetUp() override
	{
		// The value is copied before setenv, which may invalidate the pointer from getenv. The
		// flag keeps an unset variable apart from an empty one, so TearDown can restore either.
		const char* saved = std::getenv("XDG_CONFIG_HOME");
		fSavedConfig = saved ? saved : "";
		fHadConfig = saved != nullptr;
		setenv("XDG_CONFIG_HOME", fFolder.Path("config").c_str(), 1);
		// Created after the variable is redirected, so preferences resolve inside the fixture's
		// folder and not in the real user's. TearDown goes the other way: database, process, then
		// variable.
		fProcess = std::make_unique<GeometryProcess>();
		dbotest::StructureFixture::SetUp();
		fDatabase->SetStructureFilePath(VString(Path().c_str()));
	}
	void TearDown() override
	{
		dbotest::StructureFixture::TearDown();
		fProcess.reset();
		if (fHadConfig)
			setenv("XDG_CONFIG_HOME", fSavedConfig.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
	}

	// Turns a null file into an empty path, so tests can check for "no file" with empty().
	fs::path FileOf(const char* inForm)
	{
		VRefPtr<VFile> file(GetFormGeometryFile(fDatabase.get(), 0, VString(inForm)), false);
		return file ? fs::path(file->GetPath().GetNativePath()) : fs::path();
	}

	std::unique_ptr<GeometryProcess> fProcess;
	std::string fSavedConfig;
	bool fHadConfig = false;
};

TEST_F(FormGeometryTest, EachProjectFormHasOneFileInsideTheUsersFolder)
{
	fs::path input = FileOf("Input");
	ASSERT_FALSE(input.empty());
	EXPECT_EQ(input.filename(), "Input.json");
	EXPECT_EQ(input.parent_path().filename(), "[projectForm]");
	// A search limited to position 0 gives 0 only when the path begins with the folder.
	EXPECT_EQ(input.string().rfind(fFolder.Path("config"), 0), 0u) << input << " lies in the user's preferences";
	// Names that would be other path steps stay one file of the same folder.
	for (const char* name : { "../../evil", "a/b", ".hidden", "a:b*c?" }) {
		fs::path file = FileOf(name);
		EXPECT_EQ(file.parent_path(), input.parent_path()) << name;
		EXPECT_NE(file.filename().string()[0], '.') << name;
	}
	// Replacing both forbidden characters by the same substitute would give these two names one
	// file, and one form would overwrite the other's geometry.
	EXPECT_NE(FileOf("a/b"), FileOf("a:b")) << "different forms, different files";
	EXPECT_TRUE(FileOf("").empty());
	EXPECT_EQ(GetFormGeometryFile(fDatabase.get(), 3, VString("Input")), nullptr) << "no table 3";
}

TEST_F(FormGeometryTest, GeometryIsReadBackOnlyForTheStampItWasSavedFor)
{
	VRefPtr<VFile> file(GetFormGeometryFile(fDatabase.get(), 0, VString("Input")), false);
	ASSERT_TRUE(file);
	// The stamp is stored as a JSON number, and the boolean named by inName marks which save a
	// loaded object came from.
	auto geometry = [](double inStamp, const char* inName) {
		VRefPtr<VJSONObject> object(new VJSONObject, false);
		object->SetPropertyFromDouble(VString("geometryStamp"), inStamp);
		object->SetPropertyAsBool(VString(inName), true);
		return object;
	};
	// The folders are made by the first save.
	ASSERT_TRUE(SaveFormGeometry(geometry(7, "first").Get(), file.Get()));
	VRefPtr<VJSONObject> read(LoadFormGeometry(file.Get(), 7), false);
	ASSERT_TRUE(read);
	EXPECT_TRUE(read->GetProperty(VString("first")).IsTrue());
	EXPECT_EQ(LoadFormGeometry(file.Get(), 8), nullptr) << "the form changed since";

	// A second save replaces the whole file.
	ASSERT_TRUE(SaveFormGeometry(geometry(4294967295.0, "second").Get(), file.Get()));
	// 4294967295 is 0xFFFFFFFF, the largest 32-bit stamp, and a double holds it exactly. The
	// missing "first" below shows that the saves aren't merged.
	read = VRefPtr<VJSONObject>(LoadFormGeometry(file.Get(), 0xFFFFFFFFu), false);
	ASSERT_TRUE(read);
	EXPECT_FALSE(read->GetProperty(VString("first")).IsTrue());
	ASSERT_TRUE(SaveFormGeometry(geometry(-1, "third").Get(), file.Get()));
	EXPECT_TRUE(VRefPtr<VJSONObject>(LoadFormGeometry(file.Get(), 0xFFFFFFFFu), false)) << "-1 truncates to the largest stamp";

	// Anything else reads as no geometry, silently.
	fs::path path(file->GetPath().GetNativePath());
	// In turn: text that doesn't parse, an array instead of an object, a stamp stored as a string,
	// no stamp, and a number far beyond 32 bits.
	for (const char* text : { "not json", "[1,2]", "{\"geometryStamp\":\"7\"}", "{\"page\":1}", "{\"geometryStamp\":1e30}" }) {
		// The temporary stream closes at the end of this statement, so the text is on disk before
		// the load.
		std::ofstream(path, std::ios::trunc) << text;
		EXPECT_EQ(LoadFormGeometry(file.Get(), 7), nullptr) << text;
	}
	fs::remove(path);
	EXPECT_EQ(LoadFormGeometry(file.Get(), 7), nullptr);
	EXPECT_EQ(LoadFormGeometry(nullptr, 7), nullptr);
	EXPECT_FALSE(SaveFormGeometry(nullptr, file.Get()));
}

TEST(StoredFormLists, AreReadByTheirCountWithinTheBlock)
{
	// Builds a block of a header that begins with the count, then fixed-size records with a length
	// byte, up to 31 name characters, the form ID at 32 and the method ID at 36. inCount is
	// written as given, so it may contradict the records; inSpare adds zeroed ones.
	auto block = [](sLONG inCount, std::initializer_list<std::pair<std::string, sLONG>> inForms, size_t inSpare) {
		std::vector<uBYTE> bytes(kFormListHeaderSize + (inForms.size() + inSpare) * kFormRecordSize, 0);
		std::memcpy(bytes.data(), &inCount, 4);
		size_t at = kFormListHeaderSize;
		for (const auto& [name, id] : inForms) {
			// Stores the true length, 40 for the long name, while only 31 characters are copied;
			// the reader has to limit the length itself.
			bytes[at] = uBYTE(name.size());
			std::memcpy(bytes.data() + at + 1, name.data(), std::min<size_t>(name.size(), 31));
			std::memcpy(bytes.data() + at + 32, &id, 4);
			sLONG method = id + 1000;
			std::memcpy(bytes.data() + at + 36, &method, 4);
			at += kFormRecordSize;
		}
		return bytes;
	};
	struct Case {
		const char* fWhat;
		std::vector<uBYTE> fBlock;
		bool fRead;
		std::vector<std::string> fNames;
	};
	const std::string longName(40, 'x');
	// The count decides how many records are read, so a spare record yields no form. A count of 3
	// over room for two refuses the whole block instead of returning the part that fits.
	const Case cases[] = {
		{ "a new list", std::vector<uBYTE>(kNewFormListSize, 0), true, {} },
		{ "two forms and a spare record", block(2, { { "Input", 3 }, { "Output", 4 } }, 1), true, { "Input", "Output" } },
		{ "a length byte over 31 reads 31 characters", block(1, { { longName, 5 } }, 0), true, { std::string(31, 'x') } },
		{ "a count past the block", block(3, { { "Input", 3 } }, 1), false, {} },
		{ "a negative count", block(-1, {}, 1), false, {} },
		{ "shorter than a header", std::vector<uBYTE>(11, 0), false, {} },
	};
	for (const Case& c : cases) {
		std::vector<VFormInfo> forms;
		EXPECT_EQ(ReadStoredFormList(c.fBlock.data(), c.fBlock.size(), forms), c.fRead) << c.fWhat;
		std::vector<std::string> names;
		for (const VFormInfo& form : forms) {
			names.push_back(form.fName.ToUTF8());
			// The builder sets the method ID to the form ID plus 1000, so form 3 must come back
			// with 1003; a wrong field offset would break this.
			EXPECT_EQ(form.fMethodID, form.fID + 1000) << c.fWhat;
		}
		EXPECT_EQ(names, c.fNames) << c.fWhat;
	}
}
