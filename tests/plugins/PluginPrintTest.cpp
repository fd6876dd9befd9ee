// Plug-ins sharing the print job (ownership, the print record in and out, the printer, the
// drawing context) and building quick reports through their blocks.

#include "../app/MethodDatabase.h"
#include "../printing/quickreport/QRFixture.h"

#include "plugins/entry/PluginEntry.h"

#include "language/context/VDBLanguageContext.h"
#include "language/registry/QuickReportDialogs.h"
#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "printing/quickreport/VQRController.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kPJOB = int32_t(0x504A4F42);

ClassicParamBlock CallClassic(int32_t inSelector, ClassicParamBlock inBlock = {})
{
	(void)PluginCallbackClassic(inSelector, &inBlock);
	return inBlock;
}

std::string UniText(const uint16_t* inText)
{
	size_t length = 0;
	while (length < 255 && inText[length] != 0)
		++length;
	return VString(reinterpret_cast<const UniChar*>(inText), int32_t(length)).ToUTF8();
}

void PutUniText(const char* inText, uint16_t* outText)
{
	const VString text(inText);
	std::memcpy(outText, text.GetCPointer(), size_t(text.GetLength()) * 2);
	outText[text.GetLength()] = 0;
}

} // namespace

// The caller (the main task here) takes the printer, finds itself its owner, copies the print
// record out and back in, and gives the printer back; without it the record stays closed.
TEST(PluginPrintJob, TheCallerOwnsThePrinterUntilItGivesItBack)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	ASSERT_EQ(manager.GetPrinterOwner(), 0);

	ClassicParamBlock closed = CallClassic(581);
	EXPECT_EQ(closed.error, 0);
	EXPECT_EQ(static_cast<void*>(closed.handle), nullptr);
	EXPECT_EQ(CallClassic(582).error, 0);

	ClassicParamBlock opened = CallClassic(556);
	EXPECT_EQ(opened.long1, 0);
	EXPECT_EQ(opened.long2, 1);
	EXPECT_EQ(opened.long4, 0);
	EXPECT_TRUE(manager.IsOpenForCurrentProcess());
	ClassicParamBlock again = CallClassic(556);
	EXPECT_EQ(again.long1, kMainTaskOwner);
	EXPECT_EQ(again.long2, 0);
	EXPECT_EQ(CallClassic(120).long1, kMainTaskOwner);
	ClassicParamBlock state = CallClassic(558);
	EXPECT_EQ(state.long1, kMainTaskOwner);
	EXPECT_EQ(state.long2, 0);
	ClassicParamBlock context = CallClassic(607);
	EXPECT_EQ(context.long1, 0);
	EXPECT_EQ(context.long2, 0);
	EXPECT_EQ(static_cast<void*>(context.handle), nullptr);

	// The copy embeds the current record; one changed in it comes back as the current record.
	ClassicParamBlock copy = CallClassic(581);
	ASSERT_EQ(copy.error, 1);
	auto info = static_cast<MemHandle>(copy.handle);
	ASSERT_NE(info, nullptr);
	ASSERT_EQ(GetMemHandleSize(info), int32_t(kPluginPrintInfoSize));
	uBYTE record[kPrintRecordSize];
	ASSERT_TRUE(PrintRecordFromPluginPrintInfo(info, record));
	EXPECT_EQ(std::memcmp(record, *GetCurrentPrintRecord(), kPrintRecordSize), 0);
	const int32_t offset = ReadPrintRecordLong(reinterpret_cast<const uBYTE*>(*info), 0);
	WritePrintRecordWord(reinterpret_cast<uBYTE*>(*info) + offset, kPrintRecordCopies, 3);
	ClassicParamBlock set{};
	set.handle = info;
	EXPECT_EQ(CallClassic(582, set).error, 1);
	EXPECT_EQ(ReadPrintRecordWord(reinterpret_cast<const uBYTE*>(*GetCurrentPrintRecord()), kPrintRecordCopies), 3);
	// Information whose offset points past its end holds no record.
	WritePrintRecordLong(reinterpret_cast<uBYTE*>(*info), 0, int32_t(kPluginPrintInfoSize));
	EXPECT_EQ(CallClassic(582, set).error, -1);
	DisposeMemHandle(info);

	// The record handed back with the dialog left out.
	ClassicParamBlock dialog{};
	dialog.long1 = -2;
	dialog.long2 = -2;
	dialog = CallClassic(130, dialog);
	EXPECT_EQ(static_cast<void*>(dialog.handle), GetCurrentPrintRecord());
	EXPECT_EQ(dialog.long1, -2);

	(void)CallClassic(105);
	EXPECT_EQ(manager.GetPrinterOwner(), 0);
	// Nobody owns it: 120 answers 0 and takes it; 557 gives it back.
	EXPECT_EQ(CallClassic(120).long1, 0);
	EXPECT_TRUE(manager.IsOpenForCurrentProcess());
	(void)CallClassic(557);
	EXPECT_EQ(manager.GetPrinterOwner(), 0);
	EXPECT_EQ(CallClassic(104).long4, 0);
	EXPECT_TRUE(manager.IsOpenForCurrentProcess());
	(void)CallClassic(105);
}

// While the application holds a print job, the plug-in is told so (607, and 608 alike) and
// owns nothing.
TEST(PluginPrintJob, TheApplicationsJobIsNotTaken)
{
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	ASSERT_TRUE(manager.OpenPrintingJob());
	ClassicParamBlock taken = CallClassic(104);
	EXPECT_EQ(taken.long4, kPJOB);
	ClassicParamBlock state = CallClassic(558);
	EXPECT_EQ(state.long1, 0);
	EXPECT_EQ(state.long2, 1);
	EXPECT_EQ(CallClassic(607).long1, 1);
	EXPECT_EQ(CallClassic(608).long1, 1);
	(void)CallClassic(557);
	EXPECT_FALSE(manager.IsJobHeld());
	EXPECT_EQ(manager.GetPrinterOwner(), 0);
}

// The printer by name through the Unicode entry; a name no printer has fails and changes nothing.
TEST(PluginPrintJob, ThePrinterIsChosenByName)
{
	UnicodeParamBlock choose{};
	PutUniText("Document Writer", choose.uniText1);
	(void)PluginCallbackUnicode(564, &choose);
	EXPECT_EQ(choose.classic.error, 0);
	UnicodeParamBlock unknown{};
	PutUniText("No Such Printer 42", unknown.uniText1);
	(void)PluginCallbackUnicode(564, &unknown);
	EXPECT_EQ(unknown.classic.error, -1);
	UnicodeParamBlock name{};
	(void)PluginCallbackUnicode(563, &name);
	EXPECT_EQ(name.classic.error, 0);
	EXPECT_EQ(UniText(name.uniText1), "Document Writer");
}

// A quick report made, given columns and properties, and disposed of through its block; a block
// not made by the host, or one disposed of, does nothing.
TEST(PluginQuickReports, ReportsAreBuiltThroughTheirBlocks)
{
	MethodDatabase host;
	host.BecomeHost();
	VDBLanguageContext* context = host.GetTestContext();
	auto plugin = std::make_unique<VQzPluginContext>(1, context);
	QRTestDatabase people;
	VQRControllerFactory* factory = context->GetQRControllerFactory();
	IQRDatabase* own = factory->GetDatabase();
	factory->SetDatabase(&people);
	const size_t before = factory->Count();

	ClassicParamBlock made{};
	made.tableNumber = 1;
	made = CallClassic(526, made);
	ASSERT_NE(static_cast<void*>(made.handle), nullptr);
	int32_t words[3];
	std::memcpy(words, made.handle, sizeof words);
	EXPECT_EQ(words[0], 0);
	EXPECT_EQ(words[1], int32_t(0x4E515220)); // 'NQR '
	VQRController* controller = factory->FindController(words[2]);
	ASSERT_NE(controller, nullptr);
	VQRDocument& document = controller->GetDocument();
	EXPECT_EQ(document.GetMasterTable(), 1);

	ClassicParamBlock column = made;
	column.fieldNumber = 2;
	column.byte1 = 1;
	(void)CallClassic(527, column);
	column.fieldNumber = 1;
	column.byte1 = 0;
	(void)CallClassic(527, column);
	column.fieldNumber = 99; // no such field: nothing added
	(void)CallClassic(527, column);
	ASSERT_EQ(document.CountColumns(), 2);
	EXPECT_EQ(document.GetColumnSourceText(0), "[People]City");
	EXPECT_EQ(document.GetSortList(), std::vector<int16_t>{ 1 });

	struct PropertyCase {
		const char* fCode;
		int32_t fFirst, fSecond, fThird;
		const char* fText;
		int16_t fError;
	};
	const PropertyCase cases[] = {
		{ "HIDE", 0, 0, 0, "", -1 },
		{ "HIDE", 3, 0, 0, "", -1 },
		{ "HIDE", 2, 0, 0, "", 0 },
		{ "TITL", 1, -1, 0, "Town", 0 },
		{ "TITL", 3, -1, 0, "None", -1 },
		{ "STAT", 1, 1, 32, "", -1 },
		{ "STAT", 1, 2, 5, "", 0 },
		{ "REPT", 1, 1, 0, "", 0 },
		{ "XXXX", 1, 1, 0, "", -1 },
	};
	for (const PropertyCase& c : cases) {
		ClassicParamBlock property = made;
		property.long1 = int32_t((uint32_t(uint8_t(c.fCode[0])) << 24) | (uint32_t(uint8_t(c.fCode[1])) << 16) | (uint32_t(uint8_t(c.fCode[2])) << 8) | uint8_t(c.fCode[3]));
		property.long2 = c.fFirst;
		property.long3 = c.fSecond;
		property.long4 = c.fThird;
		property.text[0] = uint8_t(std::strlen(c.fText));
		std::memcpy(property.text + 1, c.fText, property.text[0]);
		EXPECT_EQ(CallClassic(530, property).error, c.fError) << c.fCode << " " << c.fFirst << " " << c.fSecond;
	}
	EXPECT_TRUE(document.IsColumnHidden(1));
	EXPECT_FALSE(document.IsColumnHidden(0));
	EXPECT_EQ(document.GetColumnTitle(0), "Town");
	EXPECT_EQ(document.GetBreakOperations(1, 0), 5);
	EXPECT_TRUE(document.GetRepeatValues(0));

	// The report as SYLK text in a Mac text handle; a table there is not gives 4001.
	people.AddPerson("Zoé", "Orléans", 1990, 12.5);
	people.AddPerson("Ada", "Paris", 1815, 3);
	ClassicParamBlock exported = made;
	exported = CallClassic(522, exported);
	ASSERT_EQ(exported.error, 0);
	auto sylk = static_cast<MemHandle>(exported.textHandle);
	ASSERT_NE(sylk, nullptr);
	const std::string text(*sylk, size_t(GetMemHandleSize(sylk)));
	EXPECT_EQ(text.rfind("ID;", 0), 0u) << text;
	EXPECT_NE(text.find("Paris"), std::string::npos) << text;
	EXPECT_NE(text.find("Orl\x8E" "ans"), std::string::npos) << "Mac characters: " << text;
	DisposeMemHandle(sylk);
	ClassicParamBlock noTable = made;
	noTable.tableNumber = 9;
	noTable = CallClassic(522, noTable);
	EXPECT_EQ(noTable.error, 4001);
	EXPECT_EQ(static_cast<void*>(noTable.textHandle), nullptr);

	// A copy of the block elsewhere is not the host's: it changes nothing.
	int32_t forged[3] = { 0, words[1], words[2] };
	ClassicParamBlock fake{};
	fake.handle = forged;
	fake.long1 = int32_t(0x53484F57); // SHOW
	fake.long2 = 2;
	EXPECT_EQ(CallClassic(530, fake).error, 0);
	EXPECT_TRUE(document.IsColumnHidden(1));
	(void)CallClassic(521, fake);
	EXPECT_EQ(factory->Count(), before + 1);

	// A report loaded from the bytes of the first.
	VPtrStream saved;
	ASSERT_TRUE(controller->WriteDocument(saved));
	ClassicParamBlock load{};
	load.tableNumber = 1;
	load.handle = const_cast<void*>(saved.GetDataPtr());
	load.long1 = int32_t(saved.GetDataSize());
	load = CallClassic(520, load);
	ASSERT_NE(static_cast<void*>(load.handle), nullptr);
	int32_t loadedWords[3];
	std::memcpy(loadedWords, load.handle, sizeof loadedWords);
	VQRController* loaded = factory->FindController(loadedWords[2]);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetDocument().CountColumns(), 2);
	EXPECT_EQ(loaded->GetDocument().GetColumnTitle(0), "Town");

	(void)CallClassic(521, made);
	(void)CallClassic(521, load);
	EXPECT_EQ(factory->Count(), before);
	// The disposed block is no report any more (its memory is not read).
	ClassicParamBlock gone{};
	gone.handle = made.handle;
	gone.long1 = int32_t(0x48494445); // HIDE
	gone.long2 = 1;
	EXPECT_EQ(CallClassic(530, gone).error, 0);

	factory->SetDatabase(own);
	plugin.reset();
	host.StopBeingHost();
}

namespace {

// The report editor played: it hands back the document it was given with a report of its
// own, none, or cancels.
class EditorStandIn : public VNoQuickReportDialogs {
public:
	bool RunReportEditor(VDBLanguageContext*, int16_t inTable, const std::array<int32_t, 4>&, const VString*, const VString*, std::vector<char>& ioDocument, VString&, VString& outFile) override
	{
		fTable = inTable;
		fGiven = ioDocument;
		outFile = VString();
		ioDocument = fAnswer;
		return fAccept;
	}

	bool fAccept = true;
	std::vector<char> fAnswer;
	std::vector<char> fGiven;
	int16_t fTable = 0;
};

} // namespace

// The editor starts from the block's report; what it accepts replaces it.
TEST(PluginQuickReports, TheEditorsReportBecomesTheBlocks)
{
	MethodDatabase host;
	host.BecomeHost();
	VDBLanguageContext* context = host.GetTestContext();
	auto plugin = std::make_unique<VQzPluginContext>(1, context);
	QRTestDatabase people;
	VQRControllerFactory* factory = context->GetQRControllerFactory();
	IQRDatabase* own = factory->GetDatabase();
	factory->SetDatabase(&people);
	EditorStandIn editor;
	IQuickReportDialogs* previous = QuickReportDialogsSlot().Install(&editor);

	// The editor's answer: a report of three columns.
	VQRController& model = *factory->FindController(factory->NewController());
	(void)model.SetMasterTable(1);
	for (const char* source : { "Name", "City", "Year" })
		model.InsertColumn(model.GetDocument().CountColumns(), source);
	ASSERT_EQ(model.GetDocument().CountColumns(), 3);
	VPtrStream answer;
	ASSERT_TRUE(model.WriteDocument(answer));
	editor.fAnswer.assign(static_cast<const char*>(answer.GetDataPtr()), static_cast<const char*>(answer.GetDataPtr()) + answer.GetDataSize());

	ClassicParamBlock made{};
	made.tableNumber = 1;
	made = CallClassic(526, made);
	ASSERT_NE(static_cast<void*>(made.handle), nullptr);
	int32_t words[3];
	std::memcpy(words, made.handle, sizeof words);
	VQRDocument& document = factory->FindController(words[2])->GetDocument();
	ClassicParamBlock column = made;
	column.fieldNumber = 2;
	(void)CallClassic(527, column);

	struct EditCase {
		bool fAccept;
		bool fEmpty;
		int16_t fError;
		int32_t fColumns;
	};
	const EditCase cases[] = {
		{ false, false, -1, 1 },
		{ true, true, -108, 1 },
		{ true, false, 0, 3 },
	};
	for (const EditCase& c : cases) {
		editor.fAccept = c.fAccept;
		std::vector<char> kept = editor.fAnswer;
		if (c.fEmpty)
			editor.fAnswer.clear();
		editor.fGiven.clear();
		ClassicParamBlock edit = made;
		edit = CallClassic(519, edit);
		editor.fAnswer = kept;
		EXPECT_EQ(edit.error, c.fError) << c.fAccept << c.fEmpty;
		EXPECT_EQ(static_cast<void*>(edit.handle), static_cast<void*>(made.handle));
		EXPECT_EQ(editor.fTable, 1);
		EXPECT_FALSE(editor.fGiven.empty()) << "the editor starts from the report";
		EXPECT_EQ(document.CountColumns(), c.fColumns) << c.fAccept << c.fEmpty;
	}

	(void)CallClassic(521, made);
	(void)QuickReportDialogsSlot().Install(previous);
	factory->SetDatabase(own);
	plugin.reset();
	host.StopBeingHost();
}
