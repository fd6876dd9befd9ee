// A plug-in's lists of tables and fields in its dialog, through the Unicode entry, over the
// catalogue's structure (customers, invoices pointing at them, the invoices' subtable of
// lines): the list built (235), the table and field of its selected item (238) and a field's
// item selected (263).

#include "../forms/descriptions/JSONFormTestSupport.h"

#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/PluginDialogs.h"

#include "app/ProgramEntry.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "database/application/FormServices.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Tree.h"
#include "forms/objects/VFormWindowHost.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelection.h"

#include "platform/engine/CDBQzManager.h"
#include "platform/panes/VWindow.h"

#include "support/CatalogFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ulmo;

namespace {

constexpr sWORD kCustomers = 1;
constexpr sWORD kInvoices = 2;

// A dialog whose form runs in a data-entry context of the test's.
class ShownDialogRecord : public DialQzRec {
public:
	ShownDialogRecord(VDBLanguageContext* inContext, saisierec* inEntry)
		: DialQzRec(nullptr, inContext)
	{
		MarkOpen();
		SetRunEntry(inEntry);
	}
};

// The catalogue's structure as the open application, with a language of its own; a plug-in's
// dialog over it.
class PluginTableFieldList : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* db = nullptr;
		ASSERT_EQ(manager->CreateDatabase(fFolder.Path("s.qzs"), fFolder.Path("s.qzd"), &db), VE_OK);
		fEngine.Adopt(db);
		qztest::BuildCatalogFixture(db);
		fHost = std::make_unique<VQzDatabase>(fEngine.Get());
		ASSERT_TRUE(fHost->BuildTableProxies());
		fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(fHost.get(), nullptr)), false);
		fHost->SetLanguageRoot(fRoot.Get());
		VQzDatabase::SetHostDatabase(fHost.get());
		fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
		fContext = VRefPtr<VDBLanguageContext>(fHost->CreateLanguageContext(fBase.Get(), nullptr), false);
		ASSERT_TRUE(fContext);
		fPlugin = std::make_unique<VQzPluginContext>(1, fContext.Get());
		UnicodeParamBlock block{};
		ASSERT_EQ(Call(200, block), 0);
		fDialog = block.classic.long1;
		ASSERT_NE(FindPluginDialog(fDialog), nullptr);
	}
	void TearDown() override
	{
		UnicodeParamBlock block = Block("");
		EXPECT_EQ(Call(336, block), 0);
		fPlugin.reset();
		fContext = nullptr;
		VQzDatabase::SetHostDatabase(nullptr);
		fHost->SetLanguageRoot(nullptr);
		fRoot = nullptr;
		fHost.reset();
		fEngine = nullptr;
	}

	UnicodeParamBlock Block(const char* inName) const
	{
		UnicodeParamBlock block{};
		block.classic.long1 = fDialog;
		for (size_t i = 0; inName[i] && i < 255; ++i)
			block.uniText2[i] = uint16_t(uint8_t(inName[i]));
		return block;
	}
	static int16_t Call(int32_t inSelector, UnicodeParamBlock& ioBlock)
	{
		(void)PluginCallbackUnicode(inSelector, &ioBlock);
		return ioBlock.classic.error;
	}
	// 235 into "hList": table, follow relations (fieldNumber), depth, left-out types, collapsed.
	VTree* Build(int16_t inTable, int16_t inRelations, uint8_t inDepth, const char* inLeftOut, int32_t inCollapsed, int32_t inNumbering = 0)
	{
		UnicodeParamBlock block = Block("hList");
		block.classic.tableNumber = inTable;
		block.classic.fieldNumber = inRelations;
		block.classic.byte1 = inDepth;
		block.classic.byte2 = 1;
		block.classic.textHandle = const_cast<char*>(inLeftOut);
		block.classic.long3 = inCollapsed;
		block.classic.long4 = inNumbering;
		EXPECT_EQ(Call(235, block), 0);
		return List();
	}
	VTree* List() const
	{
		DialQzRec* record = FindPluginDialog(fDialog);
		VTreeCommands* lists = fContext->GetTreeCommands();
		return record && lists ? lists->FindList(GetDialogVariableLong(record, "hList")) : nullptr;
	}
	// 529 then 238: the table and field of the item at the depth-first position.
	UnicodeParamBlock SelectedAt(int32_t inPosition, int32_t inNumbering = 0)
	{
		UnicodeParamBlock select = Block("hList");
		select.classic.long2 = inPosition;
		EXPECT_EQ(Call(529, select), 0);
		UnicodeParamBlock block = Block("hList");
		block.classic.tableNumber = 77;
		block.classic.fieldNumber = 77;
		block.classic.long4 = inNumbering;
		(void)Call(238, block);
		return block;
	}
	int32_t SelectedPosition()
	{
		UnicodeParamBlock block = Block("hList");
		EXPECT_EQ(Call(528, block), 0);
		return block.classic.long2;
	}
	static std::string Texts(const VTree* inList)
	{
		std::string texts;
		VTreeItemIterator it(inList);
		for (VTreeItem* item = it.Current(); item; item = it.Next())
			texts += (texts.empty() ? "" : ",") + item->GetText().ToUTF8();
		return texts;
	}

	qztest::TempFolder fFolder{ "qz-plugin-lists" };
	VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<VQzDatabase> fHost;
	VRefPtr<VDBLanguageRoot> fRoot;
	VRefPtr<VDBBaseContext> fBase;
	VRefPtr<VDBLanguageContext> fContext;
	std::unique_ptr<VQzPluginContext> fPlugin;
	int32_t fDialog = 0;
};

const char kNoPicturesNorBlobs[] = { char(3 + 1), char(30 + 1), 0 };
const char kNoSubtables[] = { char(7 + 1), 0 };

} // namespace

// 235: the table's item with its fields, the relation's table and the subtable below their
// fields, the left-out types missing, the field items numbered from 1, expanded or collapsed.
TEST_F(PluginTableFieldList, TheListOfATableAndItsFields)
{
	VTree* list = Build(kInvoices, 1, 1, kNoPicturesNorBlobs, 0);
	ASSERT_NE(list, nullptr);
	EXPECT_TRUE(list->IsLanguageHeld()) << "the language's, known by its number";
	ASSERT_EQ(list->GetCount(), 1);
	VTreeItem* invoices = list->PeekItem(1);
	EXPECT_EQ(invoices->GetText().ToUTF8(), "Invoices");
	EXPECT_EQ(invoices->GetUserData(), GetTableProxy(kInvoices));
	EXPECT_FALSE(invoices->IsCollapsed());
	VTree* fields = invoices->PeekSublist();
	ASSERT_NE(fields, nullptr);
	EXPECT_EQ(Texts(fields), "Paid,Tiny,Small,Customer,Big,Total,Ratio,Issued,Delay,Code,Ref,Notes,Extra,Serial,Long code,Lines");
	VTreeItem* customer = fields->PeekItem(4);
	ASSERT_TRUE(customer->PeekSublist());
	EXPECT_EQ(Texts(customer->PeekSublist()), "ID,Full name,City");
	EXPECT_EQ(customer->PeekSublist()->PeekItem(1)->GetUserData(), GetTableProxy(kCustomers));
	EXPECT_EQ(Texts(fields->PeekItem(16)->PeekSublist()), "Amount,Label");
	EXPECT_EQ(fields->PeekItem(1)->GetReference(), 1);
	EXPECT_EQ(customer->PeekSublist()->PeekItem(3)->GetReference(), 6) << "numbered as inserted: a field after its sublist's";
	EXPECT_EQ(customer->GetReference(), 7);

	// Subtables left out with their type's byte; relations not followed; collapsed.
	list = Build(kInvoices, 0, 1, kNoSubtables, 1);
	ASSERT_NE(list, nullptr);
	fields = list->PeekItem(1)->PeekSublist();
	EXPECT_EQ(fields->GetCount(), 17);
	EXPECT_FALSE(fields->PeekItem(4)->PeekSublist()->HasItems());
	EXPECT_TRUE(list->PeekItem(1)->IsCollapsed());
	// Depth 0: nothing below the table's own fields.
	list = Build(kInvoices, 1, 0, nullptr, 0);
	EXPECT_FALSE(list->PeekItem(1)->PeekSublist()->PeekItem(4)->PeekSublist()->HasItems());
	EXPECT_FALSE(list->PeekItem(1)->PeekSublist()->PeekItem(18)->PeekSublist()->HasItems());
	// Every table; a table that is not there, none.
	EXPECT_EQ(Texts(Build(0, 0, 0, nullptr, 1)), "Customers,Invoices,Invoice_Lines");
	EXPECT_EQ(Build(99, 0, 0, nullptr, 1)->GetCount(), 0);
}

// 238: the selected item's table and field; a subtable's field -1 with the subtable; nothing
// selected, zeros. 263: a field's item selected (528 reads its position), the errors.
TEST_F(PluginTableFieldList, TheSelectedFieldAndAFieldSelected)
{
	ASSERT_NE(Build(kInvoices, 1, 1, kNoPicturesNorBlobs, 0), nullptr);
	UnicodeParamBlock block = Block("hList");
	EXPECT_EQ(Call(238, block), 0);
	EXPECT_EQ(block.classic.tableNumber, 0) << "nothing selected";
	struct Case {
		int32_t fPosition;
		int16_t fTable, fField;
		bool fSubtable;
	};
	// 1 Invoices, 2 Paid ... 5 Customer, 6 [Customers]ID, 7 Full name, 8 City, 9 Big ... 16
	// Notes ... 20 Lines, 21 Amount, 22 Label.
	const Case cases[] = {
		{ 1, kInvoices, 0, false },
		{ 5, kInvoices, 4, false },
		{ 6, kCustomers, 1, false },
		{ 8, kCustomers, 5, false },
		{ 22, -1, 3, true },
	};
	for (const Case& c : cases) {
		block = SelectedAt(c.fPosition);
		EXPECT_EQ(block.classic.error, 0) << c.fPosition;
		EXPECT_EQ(block.classic.tableNumber, c.fTable) << c.fPosition;
		EXPECT_EQ(block.classic.fieldNumber, c.fField) << c.fPosition;
		EXPECT_EQ(static_cast<void*>(block.classic.handle), c.fSubtable ? static_cast<void*>(GetSubtableProxy(GetTableProxy(kInvoices), 18)) : nullptr) << c.fPosition;
	}

	struct Selection {
		int16_t fTable, fField;
		int16_t fError;
		int32_t fPosition;
	};
	const Selection selections[] = {
		{ kCustomers, 5, 0, 8 },
		{ kInvoices, 13, 0, 16 },
		{ 99, 1, 4001, 16 },
		{ kCustomers, 3, 4003, 16 }, // an empty slot
		{ kInvoices, 12, 4003, 16 }, // a picture: not in the list
	};
	for (const Selection& s : selections) {
		block = Block("hList");
		block.classic.tableNumber = s.fTable;
		block.classic.fieldNumber = s.fField;
		EXPECT_EQ(Call(263, block), s.fError) << s.fTable << " " << s.fField;
		EXPECT_EQ(SelectedPosition(), s.fPosition) << s.fTable << " " << s.fField;
	}
	block = Block("vNoList");
	block.classic.tableNumber = kCustomers;
	block.classic.fieldNumber = 1;
	EXPECT_EQ(Call(263, block), 4003);

	// A collapsed list shows the field it selects.
	ASSERT_NE(Build(kInvoices, 1, 1, kNoPicturesNorBlobs, 1), nullptr);
	block = Block("hList");
	block.classic.tableNumber = kCustomers;
	block.classic.fieldNumber = 5;
	EXPECT_EQ(Call(263, block), 0);
	EXPECT_EQ(SelectedPosition(), 8);
	EXPECT_FALSE(List()->PeekItem(1)->IsCollapsed());
}

// 911: the tables as the structure users see them, by position and shown name, both ways.
TEST_F(PluginTableFieldList, TheStructureUsersSee)
{
	VVirtualStructure* shown = fHost->GetVirtualStructure(false);
	ASSERT_TRUE(shown->SetTableTitles({ { VString("Bills"), GetTableProxy(kInvoices) }, { VString(), GetTableProxy(kCustomers) } }));
	EXPECT_EQ(Texts(Build(0, 0, 0, nullptr, 1, 911)), "Bills,Customers");
	VTree* list = Build(1, 1, 1, kNoPicturesNorBlobs, 0, 911);
	EXPECT_EQ(Texts(list), "Bills");
	UnicodeParamBlock block = SelectedAt(8, 911);
	EXPECT_EQ(block.classic.error, 0);
	EXPECT_EQ(block.classic.tableNumber, 2) << "Customers second";
	EXPECT_EQ(block.classic.fieldNumber, 3) << "City third";
	block = Block("hList");
	block.classic.tableNumber = 2;
	block.classic.fieldNumber = 1;
	block.classic.long4 = 911;
	EXPECT_EQ(Call(263, block), 0);
	EXPECT_EQ(SelectedPosition(), 6);
	block.classic.tableNumber = 3;
	EXPECT_EQ(Call(263, block), 4001) << "no third table shown";
}

namespace {

// Three rows of the list object "fields" show the list of the variable "hList".
const char* const kListForm = R"({"pages": [{"objects": {
	"fields": {"type": "list", "dataSource": "hList", "left": 10, "top": 10, "width": 200, "height": 66}}}]})";

// The same dialog's form running in a window, its list object showing the variable's list.
class ShownTableFieldList : public PluginTableFieldList {
protected:
	void SetUp() override
	{
		PluginTableFieldList::SetUp();
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "lists", nullptr, ParseObject(kListForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		fForm = std::make_unique<VFormContext>(fHost.get(), fContext.Get(), nullptr, false);
		fEntry = std::make_unique<saisierec>(fForm.get());
		ASSERT_TRUE(fForm->LoadForm(*fInfo, VString(), true, false, 0));
		fForm->SetCurrentPage(1);
		fWindow = VWindowMgr::Get().NewWindow({ 100, 100, 400, 300 }, { 100, 100, 400, 300 }, 0);
		ASSERT_TRUE(fWindow);
		VWindowMgr::Get().ShowWindow(fWindow, true);
		fForm->SetWindowSize(300, 200);
		fWindowHost = std::make_unique<VFormWindowHost>(*fEntry, fWindow);
		fEntry->StartEntry();
		fWindowHost->Redraw(true);
		fTree = dynamic_cast<VFormObject_Tree*>(fForm->FindReferencedFormObject(VString("fields")));
		ASSERT_TRUE(fTree && fTree->GetTreeViewArea());
		fRecord = std::make_unique<ShownDialogRecord>(fContext.Get(), fEntry.get());
		fOpened = fDialog;
		fDialog = KeepPluginDialog(fRecord.get());
	}
	void TearDown() override
	{
		EXPECT_EQ(ForgetPluginDialog(fDialog), fRecord.get());
		fDialog = fOpened;
		fRecord.reset();
		fWindowHost.reset();
		fEntry.reset();
		fForm.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
		PluginTableFieldList::TearDown();
	}
	VTreeViewArea& View() { return *fTree->GetTreeViewArea(); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VFormContext> fForm;
	std::unique_ptr<saisierec> fEntry;
	VWindow* fWindow = nullptr;
	std::unique_ptr<VFormWindowHost> fWindowHost;
	VFormObject_Tree* fTree = nullptr;
	std::unique_ptr<ShownDialogRecord> fRecord;
	int32_t fOpened = 0;
};

} // namespace

// The view's selection is the one read and set: 263 opens the collapsed items above the field's
// and scrolls it into the three rows shown.
TEST_F(ShownTableFieldList, TheViewsSelectionIsReadAndSet)
{
	VTree* list = Build(kInvoices, 1, 1, kNoPicturesNorBlobs, 1);
	ASSERT_NE(list, nullptr);
	(void)fTree->RefreshAfterChange(true);
	ASSERT_EQ(View().GetLinkedTree(), list) << "the object shows the variable's list";
	EXPECT_EQ(View().GetItemAtRow(2), VRefPtr<VTreeItem>()) << "collapsed: the table's row alone";

	UnicodeParamBlock block = Block("hList");
	block.classic.tableNumber = kCustomers;
	block.classic.fieldNumber = 5;
	ASSERT_EQ(Call(263, block), 0);
	VTreeItem* city = list->PeekItem(1)->PeekSublist()->PeekItem(4)->PeekSublist()->PeekItem(3);
	ASSERT_EQ(View().GetSelection().GetCount(), 1);
	EXPECT_EQ(View().GetSelection().GetItem(1).Get(), city);
	EXPECT_EQ(View().GetRowOfItem(city), 8);
	int32_t first = 0, second = 0;
	fTree->GetScrollPosition(first, second);
	EXPECT_GE(first, 6) << "row 8 among the three shown";
	EXPECT_LE(first, 8);

	View().GetSelection().Clear();
	View().GetSelection().SetSelected(list->PeekItem(1)->PeekSublist()->PeekItem(13), true);
	block = Block("hList");
	EXPECT_EQ(Call(238, block), 0);
	EXPECT_EQ(block.classic.tableNumber, kInvoices);
	EXPECT_EQ(block.classic.fieldNumber, 15) << "Extra";
}
