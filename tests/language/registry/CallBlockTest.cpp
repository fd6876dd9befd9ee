/*
 * Checks how a command reads, writes and reports through its call block. The first group covers
 * the core: data source result codes turned into language errors, which cells may be written,
 * running a command, and the checks for component and remote use. FieldReferenceTest then adds a
 * real two-table structure on disk with in-memory current records, so references to fields and
 * subtable fields can be followed end to end. Errors stay on the task's stack until TakeErrors
 * reads and empties it, so each expectation covers just what was raised since the previous one.
 */
#include "CallBlockHarness.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_value.h"
#include "language/parser/ILanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/VErrorQz.h"

#include "support/TempFolder.h"

#include <functional>

using namespace ulmo;

namespace {

// Names two commands; every other number has none.
class NamingCatalog : public ILanguageCatalog {
public:
	int32_t GetCommandCount() const override { return 3; }
	int32_t FindCommandNumber(const VString&) const override { return 0; }
	// Command 2 is the one the checks below must name; a number such as 7 yields an empty name.
	void GetCommandName(int32_t inNumber, VString& outName) const override
	{
		outName = inNumber == 2 ? VString("table_export")
			: inNumber == 3     ? VString("server_clock")
								: VString();
	}
	bool IsCommandAvailable(int32_t) const override { return true; }
	bool FindKeyword(const VString&, uint8_t&) const override { return false; }
	void GetKeywordText(uint8_t, VString& outText) const override { outText.Clear(); }
	bool UsesPortableLiterals() const override { return true; }
};

} // namespace

using CallBlockCoreTest = CallBlockTest;

// A row reads as result code, the kinds tried with it, and the error expected. For -2 the error
// depends on the kind: kind 0 gives 8 but kind 9 gives 7. Each failure must return false and raise
// exactly one error, while code 0 returns true and raises none.
TEST_F(CallBlockCoreTest, DataSourceResultsMapToLanguageErrors)
{
	const struct {
		int32_t fCode;
		std::vector<uBYTE> fKinds;
		int32_t fError;
	} cases[] = {
		{ -1, { 9, 2 }, 48 },
		{ -2, { 0, 2, 24, 33 }, 8 },
		{ -2, { 1, 8, 9 }, 7 },
		{ -2, { 3, 10 }, 64 },
		{ -2, { 4 }, 32 },
		{ -2, { 6 }, 55 },
		{ -2, { 14, 15, 16 }, 73 },
		{ -2, { 20, 41 }, 72 },
		{ -2, { 17, 18, 34, 39 }, 52 },
		{ -2, { 11, 12, 23, 25, 30, 38, 42 }, 54 },
		{ -5, { 9 }, 59 },
		{ -6, { 9 }, 45 },
		{ -7, { 9 }, 53 },
	};
	for (const auto& c : cases)
		for (uBYTE kind : c.fKinds) {
			EXPECT_FALSE(ReportDataSourceError(fFrame.get(), c.fCode, kind)) << c.fCode << " kind " << int(kind);
			EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ c.fError }) << c.fCode << " kind " << int(kind);
		}
	EXPECT_TRUE(ReportDataSourceError(fFrame.get(), 0, 9));
	EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(CallBlockCoreTest, MemoryAndOtherFailuresBecomeTheContextsError)
{
	// A code of -3 leaves its error in two places, the task's stack and the context's own error
	// code. TakeErrors empties only the stack, so the context can still be asked afterwards.
	EXPECT_FALSE(ReportDataSourceError(fFrame.get(), -3, 9));
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ -108 });
	EXPECT_EQ(fProcess->GetLanguageErrorCode(), -108);

	// The next step depends on a clean task: -4 becomes -50 only when no error is waiting there.
	EXPECT_EQ(GetLastTaskError(), VE_OK);
	EXPECT_FALSE(ReportDataSourceError(fFrame.get(), -4, 9));
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ -50 }) << "no error on the task: a failure of its own";

	// A failure that already left its error on the task adds nothing.
	VRefPtr<VErrorBase> fileError(new VErrorBase(MakeVError(MakeOsType("ulmo"), 1), nullptr), false);
	// Now the same -4 finds an error already on the task. The call still returns false, but the
	// count stays at 1 because the existing error explains the failure.
	VErrorTaskContext::GetCurrent()->PushError(fileError.Get());
	EXPECT_EQ(GetLastTaskError(), fileError->GetError());
	EXPECT_FALSE(ReportDataSourceError(fFrame.get(), -4, 9));
	EXPECT_EQ(VErrorTaskContext::GetCurrent()->GetContext()->GetErrorCount(), 1u);
	// Called for its flush alone; the pushed error belongs to another component and would not be
	// among the numbers returned.
	TakeErrors();
}

TEST_F(CallBlockCoreTest, LiteralsAreReadOnlyAndTemporariesBecomeLiterals)
{
	LanguageValue& literal = Long(4);
	LanguageValue& temporary = Temporary(Long(4));
	CommandCallBlock& block = Call({ &literal, &temporary });
	// The last argument asks for reading only. A literal gives no source for writing, and since
	// parameters count from 1, numbers 0 and 3 designate nothing in a block of two.
	EXPECT_EQ(GetParamDataSource(block, 1, false), nullptr);
	EXPECT_EQ(GetParamDataSource(block, 3, true), nullptr);
	EXPECT_EQ(GetParamDataSource(block, 0, true), nullptr);

	VDataSource* reader = GetParamDataSource(block, 1, true);
	ASSERT_NE(reader, nullptr);
	EXPECT_FALSE(reader->IsWritable());
	// A source obtained for reading also refuses the write itself, and the check after the release
	// confirms that the cell still holds 4.
	EXPECT_EQ(reader->SetLong(1), kDsNotWritable);
	reader->Release();
	EXPECT_EQ(CellGet<int32_t>(&literal, kValueOffset), 4);

	// Asking for a writable source is what uses up the temporary: its mode has already changed
	// before SetString is called. That is why the second request further down gets null.
	VDataSource* writer = GetParamDataSource(block, 2, false);
	ASSERT_NE(writer, nullptr);
	EXPECT_EQ(temporary.fMode, kPassLiteral) << "the temporary is a literal once written through";
	EXPECT_EQ(writer->SetString(VString("now text")), kDsOK);
	writer->Release();
	EXPECT_EQ(BlockCellText(temporary), "now text") << "the temporary may change kind";
	EXPECT_EQ(GetParamDataSource(block, 2, false), nullptr) << "and cannot be written twice";

	// NewCell zeroes the payload, so this cell is marked as a reference without saying what it
	// refers to.
	LanguageValue& unknown = NewCell(lkUndefined);
	unknown.fMode = kPassReference;
	EXPECT_EQ(GetParamDataSource(Call({ &unknown }), 1, true), nullptr) << "a reference of no known kind";
}

TEST_F(CallBlockCoreTest, ExecuteCommandBlockAnswersTheContextsCode)
{
	CommandCallBlock& block = Call({}, 2);
	EXPECT_EQ(ExecuteCommandBlock(block), 57) << "command 2 of the test table raises 57";
	VErrorTaskContext::GetCurrent()->FlushErrors();
	// Follows a failing command on purpose: success must answer 0 and not repeat the earlier 57.
	block.commandNumber = 1;
	EXPECT_EQ(ExecuteCommandBlock(block), 0);
	block.commandNumber = 99;
	EXPECT_EQ(ExecuteCommandBlock(block), 33);
	VErrorTaskContext::GetCurrent()->FlushErrors();
	// A default block has no frame and so no context to run in or to take an error code from.
	CommandCallBlock orphan;
	EXPECT_EQ(ExecuteCommandBlock(orphan), 0) << "no frame, nothing run";
}

TEST_F(CallBlockCoreTest, ComponentAndRemoteChecksNameTheCommand)
{
	// The program reports an error raised without a context at once (see StartupTest); here
	// the errors stay on the stack to be read.
	StServiceInstaller<IRuntimeLanguage> unhandled(RuntimeLanguageSlot(), nullptr);
	NamingCatalog catalog;
	// The catalogue is a local object while the program's pointer to it outlives this test, so the
	// previous one is kept and put back at the end.
	ILanguageCatalog* previous = GetProgramLanguageCatalog();
	SetProgramLanguageCatalog(&catalog);
	VDBLanguageContext* component = fProcess->GetAttachedContext(1);
	ASSERT_NE(component, nullptr);
	ASSERT_EQ(component->GetDatabase(), &fHarness.fComponents[0]);
	// A second frame over an attached component's context; swapping it into the block is all that
	// makes the same command run from a component.
	calcblock componentFrame(component, nullptr);
	// This is a copy, not a reference to the fixture's block, so changing its frame and number
	// leaves the fixture's block alone.
	CommandCallBlock block = Call({}, 2);

	const struct {
		calcblock* fFrame;
		bool fAllowedFlag;
		bool fRemote;
		bool fInComponent;
		bool fNotRemote;
		std::vector<int32_t> fErrors;
	} cases[] = {
		{ fFrame.get(), false, false, true, true, {} },
		{ &componentFrame, false, false, false, true, { -10511 } },
		{ &componentFrame, true, false, true, true, {} },
		{ fFrame.get(), false, true, true, false, { -10513 } },
		{ &componentFrame, true, true, true, false, { -10513 } },
	};
	// Both settings are written for each row because they persist on the databases from one row to
	// the next. The component check fails only for the component frame with the flag off, and the
	// remote check fails whenever the host is remote, whichever frame is used.
	for (const auto& c : cases) {
		block.frame = c.fFrame;
		fHarness.fComponents[0].SetOpenToStructureCommands(c.fAllowedFlag);
		fHarness.fHost.SetApplicationRemote(c.fRemote);
		// The application database is the host from either frame; only the structure database
		// depends on the component's flag.
		EXPECT_EQ(GetCommandApplicationDatabase(block), &fHarness.fHost);
		// A component closed to structure commands keeps its own picture library.
		EXPECT_EQ(GetCommandStructureDatabase(block), c.fFrame == &componentFrame && !c.fAllowedFlag ? &fHarness.fComponents[0] : c.fFrame->GetDatabase()->GetApplication());
		EXPECT_EQ(IsCommandDatabaseRemote(block), c.fRemote);
		EXPECT_EQ(CheckCommandAllowedInComponent(block), c.fInComponent);
		EXPECT_EQ(CheckCommandNotRemote(block), c.fNotRemote);
		VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
		// The names have to be read here, since TakeErrors empties the stack and returns numbers
		// only.
		for (const auto& error : errors->GetErrorStack()) {
			ASSERT_NE(error->GetBag(), nullptr);
			VString name;
			error->GetBag()->GetString("command_name", name);
			EXPECT_EQ(name.ToUTF8(), "table_export");
		}
		EXPECT_EQ(TakeErrors(), c.fErrors);
	}
	fHarness.fHost.SetApplicationRemote(false);
	// The catalogue has no name for 7, so the error must still be raised and carry an empty name.
	block.commandNumber = 7;
	block.frame = &componentFrame;
	fHarness.fComponents[0].SetOpenToStructureCommands(false);
	EXPECT_FALSE(CheckCommandAllowedInComponent(block));
	VString name("unset");
	VErrorTaskContext::GetCurrent()->GetContext()->GetLast()->GetBag()->GetString("command_name", name);
	EXPECT_TRUE(name.IsEmpty()) << "a number without a name gives an empty name";
	TakeErrors();
	SetProgramLanguageCatalog(previous);
}

// Field references over a structure of two tables: People (1 Name, 2 Age, 3 Kids, a
// subtable whose records are in table 2 with 1 First) and the current records of both.
class FieldReferenceTest : public CallBlockTest {
protected:
	FieldReferenceTest()
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* engine = nullptr;
		EXPECT_EQ(manager->CreateDatabase(fFolder.Path("s.qzs"), fFolder.Path("d.qzd"), &engine), VE_OK);
		// Adopt takes the raw pointer from CreateDatabase into the member, which holds the engine
		// until the destructor sets it to null.
		fEngine.Adopt(engine);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> people(engine->CreateTable(nullptr, VString("People"), 0, &err), false);
		// Creates one field and checks the shared error at once, so a failure is reported under
		// the field's name. Only string fields get a length limit, 40; the others pass 0.
		auto field = [&](CDBQzTable* inTable, const char* inName, sLONG inKind, const VString* inStorage = nullptr) {
			DBQzFieldDefinition definition;
			definition.fKind = inKind;
			definition.fLimitingLength = inKind == DBK_STRING ? 40 : 0;
			VRefPtr<CDBQzField> made(inTable->CreateField(nullptr, VString(inName), definition, 0, &err, inStorage), false);
			EXPECT_EQ(err, VE_OK) << inName;
		};
		field(people.Get(), "Name", DBK_STRING);
		field(people.Get(), "Age", DBK_LONG);
		// The storage name is given for the subtable field alone. Creating Kids brings table 2
		// into being, which is why First can be added to GetTable(2) only afterwards.
		VString storage("People_Kids");
		field(people.Get(), "Kids", DBK_SUBTABLE, &storage);
		field(engine->GetTable(2), "First", DBK_STRING);
		fDatabase = std::make_unique<VQzDatabase>(engine);
		// The proxies are built once the tables and fields exist, and before GetTableProxy is used
		// to key the records below.
		EXPECT_TRUE(fDatabase->BuildTableProxies());
		VQzDatabase::SetHostDatabase(fDatabase.get());

		fPeople = VRefPtr<TestRecord>(new TestRecord, false);
		SetLanguageValueFromString(VString("Ada"), fPeople->Field(1));
		InitLanguageValue(lkLongInteger, 0, fPeople->Field(2));
		CellSet<int32_t>(&fPeople->Field(2), kValueOffset, 36);
		fKids = VRefPtr<TestRecord>(new TestRecord, false);
		SetLanguageValueFromString(VString("Byron"), fKids->Field(1));
		// Kids is keyed by the proxy reached through field 3 of People, so a reference with a step
		// finds its own record. The map holds plain pointers; fPeople and fKids own the records.
		sRecords = { { GetTableProxy(1), fPeople.Get() }, { GetSubtableProxy(GetTableProxy(1), 3), fKids.Get() } };
		FieldRecordAccessProviderSlot().Install(&fRecordAccess);
	}
	~FieldReferenceTest() override
	{
		// Undone in reverse order. The provider is a member and sRecords outlives the fixture, so
		// neither may stay reachable; the host pointer is dropped before the database it names,
		// and the database before the engine it was built on.
		FieldRecordAccessProviderSlot().Install(nullptr);
		sRecords.clear();
		VQzDatabase::SetHostDatabase(nullptr);
		fDatabase.reset();
		fEngine = nullptr;
	}

	// The steps lead on from the first field: table 1, field 3 with steps { 1 } means field 1 of
	// the Kids subtable's current record.
	LanguageValue& FieldRef(int16_t inTable, int16_t inField, std::vector<int16_t> inSteps = {})
	{
		LanguageValue& cell = NewCell(lkUndefined);
		MakeFieldReferenceCell(cell, inTable, inField, int16_t(inSteps.size()), inSteps.data());
		return cell;
	}

	// Static because the nested provider has no pointer to the fixture that contains it.
	static inline std::map<VDBQzTableProxy*, TestRecord*> sRecords;
	struct RecordsOfTheTest : IFieldRecordAccessProvider {
		VFieldRecordAccess* RetainFieldRecordAccess(VDBBaseContext*, VDBQzTableProxy* inTable) override
		{
			auto found = sRecords.find(inTable);
			// The caller receives a reference of its own to release. A table without an entry
			// gives null, meaning it has no current record to offer.
			return found == sRecords.end() ? nullptr : RetainRefCountable(found->second);
		}
	} fRecordAccess;
	// Declared before the engine and therefore destroyed after it, so the folder outlasts the
	// files' user.
	qztest::TempFolder fFolder{ "qz-callblock" };
	VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fDatabase;
	VRefPtr<TestRecord> fPeople;
	VRefPtr<TestRecord> fKids;
};

TEST_F(FieldReferenceTest, FieldsOfTheCurrentRecordReadAndWrite)
{
	VString text;
	EXPECT_TRUE(GetParamString(Call({ &FieldRef(1, 1) }), 1, text));
	EXPECT_EQ(text.ToUTF8(), "Ada");
	EXPECT_EQ(GetParamLong(Call({ &FieldRef(1, 2) }), 1), 36);
	EXPECT_EQ(GetParamKind(Call({ &FieldRef(1, 2) }), 1), lkLongInteger);
	EXPECT_TRUE(GetParamString(Call({ &FieldRef(1, 3, { 1 }) }), 1, text));
	EXPECT_EQ(text.ToUTF8(), "Byron") << "one step into the subtable";

	// Until a default table is set, table 0 leads nowhere, as the first row of
	// ReferencesThatReachNoFieldDesignateNothing shows.
	fFrame->SetDefaultTable(GetTableProxy(1), 1);
	EXPECT_EQ(GetParamLong(Call({ &FieldRef(0, 2) }), 1), 36) << "table 0 is the frame's default table";

	// Age is a long integer, so 40.4 is stored as 40 and the field keeps its kind.
	SetParamReal(Call({ &FieldRef(1, 2) }), 1, 40.4);
	EXPECT_EQ(GetLanguageValueAsLong(fPeople->Field(2)), 40) << "converted into the field's kind";
	SetParamString(Call({ &FieldRef(1, 3, { 1 }) }), 1, VString("Lovelace"));
	EXPECT_EQ(BlockCellText(fKids->Field(1)), "Lovelace");
	EXPECT_TRUE(TakeErrors().empty());

	// "old" has no reading as a number, so the conversion is refused with the text error 8 and Age
	// is left alone.
	SetParamString(Call({ &FieldRef(1, 2) }), 1, VString("old"));
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 8 });
	fPeople->fReadOnly = true;
	// A long would be accepted by Age at any other time, so the refusal comes from fReadOnly
	// alone. The last check covers both refused writes: the value is still 40.
	SetParamLong(Call({ &FieldRef(1, 2) }), 1, 1);
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 45 }) << "a record that cannot be written";
	EXPECT_EQ(GetLanguageValueAsLong(fPeople->Field(2)), 40);
}

// Every out-parameter setter writes a field of the current record as the field's data source
// writes it: converted into the field's kind or refused with the same error, a record that
// cannot be written refusing every write.
TEST_F(FieldReferenceTest, OutSettersWriteFieldsAsTheFieldSourceWrites)
{
	struct Writer {
		const char* fName;
		std::function<void(CommandCallBlock&)> fSetter;
		std::function<int32_t(VDataSource&)> fSource;
		uBYTE fKind; // the kind an error names
	};
	VTime stamp;
	stamp.FromUTCTime(2005, 4, 3, 13, 0, 0);
	const Writer writers[] = {
		{ "long", [](CommandCallBlock& b) { SetParamLong(b, 1, 7); }, [](VDataSource& s) { return s.SetLong(7); }, lkLongInteger },
		{ "real", [](CommandCallBlock& b) { SetParamReal(b, 1, 2.6); }, [](VDataSource& s) { return s.SetReal(2.6); }, lkReal },
		{ "boolean", [](CommandCallBlock& b) { SetParamBoolean(b, 1, true); }, [](VDataSource& s) { return s.SetBoolean(true); }, lkBoolean },
		{ "text", [](CommandCallBlock& b) { SetParamString(b, 1, VString("12")); }, [](VDataSource& s) { return s.SetString(VString("12")); }, lkTextHandle },
		{ "date", [](CommandCallBlock& b) { SetParamDate(b, 1, DateFields{ 15, 3, 2020 }); }, [](VDataSource& s) { return s.SetDateFields(DateFields{ 15, 3, 2020 }); }, lkDate },
		{ "date of a time", [&](CommandCallBlock& b) { SetParamDateFromTime(b, 1, stamp); }, [&](VDataSource& s) { return s.SetDate(stamp); }, lkDate },
		{ "time", [](CommandCallBlock& b) { SetParamTime(b, 1, 3661); }, [](VDataSource& s) { return s.SetTime(3661); }, lkTime },
	};
	// The kind number is part of the string, so a long 36 and a text "36" do not pass as equal.
	auto describe = [](const LanguageValue& inCell) {
		VString text;
		LanguageValueToString(inCell, text);
		return std::to_string(inCell.fKind) + " " + text.ToUTF8();
	};
	int refused = 0;
	for (const Writer& w : writers) {
		for (const int16_t field : { int16_t(1), int16_t(2) }) {
			for (const bool readOnly : { false, true }) {
				SCOPED_TRACE(std::string(w.fName) + " into field " + std::to_string(field) + (readOnly ? ", read-only" : ""));
				std::string outcomes[2];
				for (int road = 0; road < 2; ++road) {
					// Both fields are reset for each road, otherwise the second would start from
					// what the first had written.
					ClearLanguageValue(fPeople->Field(1));
					ClearLanguageValue(fPeople->Field(2));
					SetLanguageValueFromString(VString("Ada"), fPeople->Field(1));
					InitLanguageValue(lkLongInteger, 0, fPeople->Field(2));
					CellSet<int32_t>(&fPeople->Field(2), kValueOffset, 36);
					fPeople->fReadOnly = readOnly;
					CommandCallBlock& block = Call({ &FieldRef(1, field) });
					if (road == 0) {
						w.fSetter(block);
					} else {
						VDataSource* source = GetParamDataSource(block, 1, false);
						// A read-only record still gives a source for writing; the refusal comes
						// only when the value is stored.
						ASSERT_NE(source, nullptr);
						// The setter reports its own error, while the bare source only returns a
						// code. Passing the writer's kind matters because the error for -2 is
						// chosen by kind.
						ReportDataSourceError(block.frame, w.fSource(*source), w.fKind);
						source->Release();
					}
					// Both fields are described, not just the target, so a write that landed in
					// the wrong one would show.
					outcomes[road] = describe(fPeople->Field(1)) + " | " + describe(fPeople->Field(2));
					for (const int32_t code : TakeErrors())
						outcomes[road] += " error " + std::to_string(code);
				}
				EXPECT_EQ(outcomes[0], outcomes[1]);
				refused += outcomes[0].find(" error ") != std::string::npos ? 1 : 0;
			}
		}
	}
	fPeople->fReadOnly = false;
	// Guards against a comparison that agrees only because nothing was refused. Seven writers and
	// two fields make 14 read-only combinations out of 28, well above the bound.
	EXPECT_GT(refused, 7) << "every write into a read-only record, some kinds into Age";
}

// A reference that leads to no field reads as 0 without complaint, but a write to it raises 45.
TEST_F(FieldReferenceTest, ReferencesThatReachNoFieldDesignateNothing)
{
	const struct {
		const char* fName;
		int16_t fTable;
		int16_t fField;
		std::vector<int16_t> fSteps;
	} cases[] = {
		{ "table 0 without a default table", 0, 1, {} },
		{ "table beyond the count", 9, 1, {} },
		{ "negative table", -1, 1, {} },
		{ "a step through a field that is no subtable", 1, 2, { 1 } },
		{ "a step from a table with no record access", 2, 1, {} },
	};
	for (const auto& c : cases) {
		CommandCallBlock& block = Call({ &FieldRef(c.fTable, c.fField, c.fSteps) });
		EXPECT_EQ(GetParamDataSource(block, 1, true), nullptr) << c.fName;
		EXPECT_EQ(GetParamLong(block, 1), 0) << c.fName;
		SetParamLong(block, 1, 3);
		// Finding just one error also shows that the source request and the read before it raised
		// none, since the stack was not emptied between them.
		EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 45 }) << c.fName << ": only the write complains";
	}
}
