// The import and export editors over the shipped forms "Import" and "Export" on a headless
// desk: the controller's rows follow the table, the format and the fields chosen; the options
// show and take the settings (delimiter notations, platforms, encodings, titles, records);
// "b_OK" is enabled only when a run can go; a second editor asked for while one is open is
// refused with the first one's settings untouched.

#include "support/DialogProcessFixture.h"

#include "IEFixture.h"
#include "sql/ODBCSources.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/entry/saisierec.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_StaticText.h"
#include "forms/objects/VFormObject_Tree.h"
#include "importexport/editor/FieldArea.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/editor/ImportExportEditor.h"
#include "importexport/editor/ImportExportRuns.h"
#include "importexport/editor/ODBCExportDelegate.h"
#include "importexport/editor/ODBCImportDelegate.h"
#include "importexport/engine/CODBC_IE.h"
#include "importexport/engine/ODBC_IE_Settings.h"
#include "sql/odbc/SQLConnectDelegate.h"
#include "sql/odbc/VODBCConnection.h"
#include "importexport/engine/IE.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacMenus.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace ulmo;
using namespace ietest;

namespace {

// Customers as the shop has them, a picture among them.
const std::vector<FakeField> kCustomer = {
	{ 0, 40, "Name" }, { 2, 0, "Notes" }, { 1, 0, "Balance" }, { 9, 0, "Visits" }, { 4, 0, "Since" }, { 11, 0, "At" }, { 6, 0, "Active" }, { 3, 0, "Photo" },
};

// Counts 7 records of the selection, 12 of the table.
class CountedRecords : public MemoryRecords {
public:
	explicit CountedRecords(const IE_Settings& inSettings)
		: fSettings(inSettings)
	{
	}
	sLONG CountRecords() override { return fSettings.fTable == 0 ? 0 : fSettings.fAllRecords ? 12 : 7; }
	const IE_Settings& fSettings;
};

std::vector<std::string> RowTitles(const ImportExportDelegate& inController)
{
	std::vector<std::string> titles;
	for (const auto& row : inController.GetRows())
		titles.push_back(row->GetTitle().ToUTF8());
	return titles;
}

// The fields the rows go to, 0 for none.
std::vector<sWORD> RowFields(const ImportExportDelegate& inController)
{
	std::vector<sWORD> fields;
	for (const auto& row : inController.GetRows())
		fields.push_back(row->GetItem().GetField());
	return fields;
}

// The file dialogs answer the path given, for open and save alike; none answers nothing.
class AnsweringFileDialogs : public IFileDialogRunner {
public:
	explicit AnsweringFileDialogs(std::string inPath)
		: fPath(std::move(inPath))
		, fPrevious(FileDialogRunnerSlot().Install(this))
	{
	}
	~AnsweringFileDialogs() { (void)FileDialogRunnerSlot().Install(fPrevious); }
	AnsweringFileDialogs(const AnsweringFileDialogs&) = delete;
	AnsweringFileDialogs& operator=(const AnsweringFileDialogs&) = delete;
	bool RunFileDialogRequest(const VFileDialogRequest& /*inRequest*/, std::vector<VFilePath>& outPaths) override
	{
		++fAsked;
		if (fPath.empty())
			return false;
		outPaths.push_back(VFilePath(VString(fPath.c_str())));
		return true;
	}
	std::string fPath;
	int fAsked = 0;

private:
	IFileDialogRunner* fPrevious;
};

// Table 1's forms: "Entry" holds Notes, a variable and the photo; "Empty" holds nothing.
class FakeForms : public IE_EditorForms {
public:
	std::vector<VString> ListNamedFormats() override { return { VString("Phone"), VString("Money") }; }
	std::vector<VString> ListForms(sWORD inTable) override { return inTable == 1 ? std::vector<VString>{ VString("Entry"), VString("Empty") } : std::vector<VString>{}; }
	std::vector<IE_FormObject> ListFormObjects(sWORD inTable, const VString& inForm) override
	{
		if (inTable != 1 || inForm != VString("Entry"))
			return {};
		IE_FormObject notes;
		notes.fField = 2;
		IE_FormObject tag;
		tag.fVariable = VString("vTag");
		IE_FormObject photo;
		photo.fTable = 1;
		photo.fField = 8;
		return { notes, tag, photo };
	}
};

class ImportExportEditor : public DialogProcessFixture {
protected:
	// The editor's form opened over the controller, the body run, the dialog closed.
	void WithEditor(ImportExportDelegate& ioController, const char* inForm, const std::function<void(VQzDialog&)>& inBody)
	{
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString(inForm), &ioController, false), false);
			ASSERT_TRUE(dialog) << "the shipped form " << inForm << " opens";
			inBody(*dialog);
			dialog->Close(false);
			dialog->DetachDelegate();
		});
	}
	static void Command(VQzDialog& ioDialog, ImportExportDelegate& ioController, const char* inName) { ioController.OnObjectCommand(&ioDialog, nullptr, VString(inName)); }
	static void Choose(VQzDialog& ioDialog, ImportExportDelegate& ioController, const char* inArray, sLONG inElement)
	{
		SetDialogArrayCurrentElement(ioDialog.GetDialogRecord(), inArray, inElement);
		Command(ioDialog, ioController, inArray);
	}
	static void Type(VQzDialog& ioDialog, ImportExportDelegate& ioController, const char* inName, const char* inText)
	{
		ioDialog.SetTextVariable(inName, VString(inText));
		Command(ioDialog, ioController, inName);
	}

	qztest::TempFolder fFolder{ "qz-ie-editor" };
};

} // namespace

TEST_F(ImportExportEditor, ExportRowsFollowTheFormatAndTheTable)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	settings.fFormat = kIEFormatXML;
	CountedRecords records(settings);
	IE_ExportDelegate controller(true, &settings, false);
	controller.SetRecordSource(&records);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		EXPECT_EQ(RowTitles(controller), (std::vector<std::string>{ "Name", "Notes", "Balance", "Visits", "Since", "At", "Active", "Photo" })) << "XML carries the picture";
		EXPECT_EQ(ArrayTexts(dialog, "a_Table"), (std::vector<std::string>{ "Customers" }));
		EXPECT_TRUE(dialog.IsObjectEnabled("b_OK", false));
		EXPECT_FALSE(dialog.IsObjectEnabled("ck_ColumnTitle", false)) << "an XML export without title";
		Command(dialog, controller, "ck_Title");
		dialog.SetLongVariable("ck_Title", 1);
		Command(dialog, controller, "ck_Title");
		EXPECT_TRUE(dialog.IsObjectEnabled("ck_ColumnTitle", false)) << "with a title";

		Choose(dialog, controller, "a_Format", kIEFormatText + 1);
		EXPECT_EQ(settings.fFormat, kIEFormatText);
		EXPECT_EQ(RowTitles(controller).size(), 7u) << "the picture row goes";
		EXPECT_TRUE(dialog.IsObjectVisible("ck_BOM", false));

		Choose(dialog, controller, "a_Format", kIEFormatDIF + 1);
		EXPECT_EQ(ArrayTexts(dialog, "a_Encode"), (std::vector<std::string>{ "IBM437" }));
		EXPECT_FALSE(dialog.IsObjectEnabled("a_Encode", false));
		Choose(dialog, controller, "a_Format", kIEFormatText + 1);
		EXPECT_TRUE(dialog.IsObjectEnabled("a_Encode", false));
		EXPECT_GT(ArrayTexts(dialog, "a_Encode").size(), 2u);

		// The rows dropped, then one field added back: OK follows them.
		Command(dialog, controller, "b_DelAll");
		EXPECT_FALSE(dialog.IsObjectEnabled("b_OK", false)) << "no row";
		controller.GetFieldList()->SetCurrentItem(controller.GetFieldList()->PeekItem(3));
		Command(dialog, controller, "b_AddField");
		EXPECT_EQ(RowTitles(controller), (std::vector<std::string>{ "Balance" }));
		EXPECT_TRUE(dialog.IsObjectEnabled("b_OK", false));
		Command(dialog, controller, "b_DefaultFields");
		EXPECT_EQ(RowTitles(controller).size(), 7u);

		// The records to export as each choice counts them.
		dialog.SetLongVariable("r_all", 1);
		Command(dialog, controller, "r_all");
		EXPECT_EQ(dialog.GetLongVariable("v_SelRec"), 12);
		dialog.SetLongVariable("r_all", 0);
		Command(dialog, controller, "r_Select");
		EXPECT_EQ(dialog.GetLongVariable("v_SelRec"), 7);
		EXPECT_FALSE(settings.fAllRecords);
	});
}

TEST_F(ImportExportEditor, AnExportOfNoTableCannotBeAccepted)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(0, false, nullptr, &structure);
	CountedRecords records(settings);
	IE_ExportDelegate controller(true, &settings, false);
	controller.SetRecordSource(&records);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		EXPECT_TRUE(controller.GetRows().empty());
		EXPECT_FALSE(dialog.IsObjectEnabled("b_OK", false));
		Choose(dialog, controller, "a_Table", 1);
		EXPECT_EQ(settings.fTable, 1);
		EXPECT_EQ(RowTitles(controller).size(), 7u);
		EXPECT_TRUE(dialog.IsObjectEnabled("b_OK", false));
	});
}

TEST_F(ImportExportEditor, DelimiterTextsSetTheSettingsInEachNotation)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	settings.fFieldDelimiter = "\t";
	settings.fRecordDelimiter = "\r";
	IE_ExportDelegate controller(true, &settings, false);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		struct Typed {
			sLONG fNotation;
			const char* fText;
		};
		for (const Typed& typed : { Typed{ 2, "13/10" }, Typed{ 3, "0D/0A" }, Typed{ 3, "0d/0a" } }) {
			settings.fRecordDelimiter = "\r";
			settings.fPlatform = 1;
			Choose(dialog, controller, "a_FormDel", typed.fNotation);
			Type(dialog, controller, "v_EndRec", typed.fText);
			EXPECT_EQ(settings.fRecordDelimiter, "\r\n") << typed.fText;
			EXPECT_EQ(settings.fPlatform, 2) << typed.fText;
			EXPECT_EQ(GetDialogArrayCurrentElement(dialog.GetDialogRecord(), "a_EndRec"), 2) << "ImpExp_Delimiter_Return_Linefeed";
		}
		// Out of range: refused, the setting shown again.
		Type(dialog, controller, "v_EndRec", "300");
		EXPECT_EQ(settings.fRecordDelimiter, "\r\n");
		EXPECT_EQ(dialog.GetTextVariable("v_EndRec").ToUTF8(), "0D/0A");
		Type(dialog, controller, "v_PadAlpha", "30/31");
		EXPECT_EQ(settings.fPaddingAlpha, ' ') << "a padding is one character";
		EXPECT_EQ(dialog.GetTextVariable("v_PadAlpha").ToUTF8(), "20");
		Type(dialog, controller, "v_PadAlpha", "2A");
		EXPECT_EQ(settings.fPaddingAlpha, '*');

		Choose(dialog, controller, "a_FormDel", 1);
		Type(dialog, controller, "v_EndField", "|");
		EXPECT_EQ(settings.fFieldDelimiter, "|");
		EXPECT_EQ(GetDialogArrayCurrentElement(dialog.GetDialogRecord(), "a_EndField"), 6) << "ImpExp_Delimiter_Other";
		EXPECT_EQ(dialog.GetTextVariable("v_EndField").ToUTF8(), "|");
		// Other chosen in the popup keeps the setting for the text to give.
		Choose(dialog, controller, "a_EndField", 6);
		EXPECT_EQ(settings.fFieldDelimiter, "|");
		Choose(dialog, controller, "a_EndField", 2);
		EXPECT_EQ(settings.fFieldDelimiter, ";");
		// The custom platform shows the delimiters' page.
		Choose(dialog, controller, "a_Platform", 5);
		EXPECT_EQ(settings.fPlatform, 4);
		EXPECT_EQ(dialog.GetCurrentPage(), kIEPageDelimiters);
	});
}

TEST_F(ImportExportEditor, ImportRowsTakeTheFieldsChosen)
{
	FakeStructure structure(kCustomer, "Customers");
	WriteBytes(fFolder.Path("people.txt"), "Ann\tnote\t1.5\t3\r\nBob\tmore\t2.5\t4\r\n");
	IE_Settings settings(1, true, nullptr, &structure);
	settings.fFieldDelimiter = "\t";
	settings.fRecordDelimiter = "\r\n";
	settings.SetFilePath(fFolder.Path("people.txt"));
	ASSERT_TRUE(settings.CreateImportEngine(false));
	ASSERT_EQ(settings.GetEngine()->Analyze(), kIEOK);
	ASSERT_EQ(settings.GetImportItems().size(), 4u);
	IE_ImportDelegate controller(true, &settings, false);
	WithEditor(controller, "Import", [&](VQzDialog& dialog) {
		EXPECT_TRUE(dialog.IsObjectEnabled("b_OK", false));
		Command(dialog, controller, "b_DelAll");
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 0, 0, 0, 0 }));
		// Three fields chosen in the list go to the first three columns; the fourth is next.
		for (sLONG position : { 1, 3, 4 })
			controller.ChooseListItem(position);
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 3, 4, 0 }));
		EXPECT_EQ(controller.GetCurrentRow(), 3u);
		// A field another row holds moves to the row that takes it.
		controller.AssignFieldToRow(1, 3, 3);
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 0, 4, 3 }));

		// A column title line moves the first line and back; the fields chosen stay.
		const sLONG first = settings.fFirstImportedLine;
		dialog.SetLongVariable("ck_ColumnTitle", 1);
		Command(dialog, controller, "ck_ColumnTitle");
		EXPECT_EQ(settings.fFirstImportedLine, first + 1);
		EXPECT_EQ(dialog.GetLongVariable("v_FirstLine"), first + 1);
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 0, 4, 3 })) << "the title line keeps the fields chosen";
		dialog.SetLongVariable("ck_ColumnTitle", 0);
		Command(dialog, controller, "ck_ColumnTitle");
		EXPECT_EQ(settings.fFirstImportedLine, first);
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 0, 4, 3 }));
		EXPECT_EQ(controller.GetFieldArea().CountRows(), 4u);

		// Another field delimiter rereads the columns; the options stay.
		// Another encoding reads the columns again; the options stay.
		const std::vector<std::string> encodings = ArrayTexts(dialog, "a_Encode");
		const auto latin = std::find(encodings.begin(), encodings.end(), "ISO-8859-1");
		ASSERT_NE(latin, encodings.end());
		Command(dialog, controller, "b_DelAll");
		for (sLONG position : { 1, 3, 4 })
			controller.ChooseListItem(position);
		settings.GetImportItems().back()->SetTitle(VString("stale"));
		Choose(dialog, controller, "a_Encode", sLONG(latin - encodings.begin() + 1));
		EXPECT_EQ(settings.fEncoding.ToUTF8(), "ISO-8859-1");
		EXPECT_EQ(settings.GetImportItems().size(), 4u);
		EXPECT_NE(settings.GetImportItems().back()->GetTitle().ToUTF8(), "stale") << "the columns read again";
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 3, 4, 0 })) << "each column keeps the field it went to";
		EXPECT_EQ(controller.GetFieldArea().CountRows(), 4u);
		EXPECT_EQ(settings.fFirstImportedLine, first);
		EXPECT_EQ(settings.fRecordDelimiter, "\r\n");

		Choose(dialog, controller, "a_FormDel", 1);
		Type(dialog, controller, "v_EndField", ";");
		EXPECT_EQ(settings.GetImportItems().size(), 1u);
		EXPECT_EQ(settings.fRecordDelimiter, "\r\n");
		EXPECT_EQ(settings.fFirstImportedLine, first);
	});
}

TEST_F(ImportExportEditor, ASYLKImportOffersNoAutomaticPlatform)
{
	FakeStructure structure(kCustomer, "Customers");
	WriteBytes(fFolder.Path("c.slk"), "ID;PQz\r\nC;Y1;X1;K\"a\"\r\nC;X2;K2\r\nE\r\n");
	IE_Settings settings(1, true, nullptr, &structure);
	settings.fPlatform = 0;
	settings.SetFilePath(fFolder.Path("c.slk"));
	ASSERT_TRUE(settings.CreateImportEngine(false));
	ASSERT_EQ(settings.GetEngine()->GetFormat(), kIEFormatSYLK);
	settings.fFormat = kIEFormatSYLK;
	(void)settings.GetEngine()->Analyze();
	IE_ImportDelegate controller(true, &settings, false);
	WithEditor(controller, "Import", [&](VQzDialog& dialog) {
		EXPECT_EQ(settings.fPlatform, 2);
		EXPECT_EQ(settings.fRecordDelimiter, "\r\n");
		EXPECT_EQ(ArrayTexts(dialog, "a_Platform"), (std::vector<std::string>{ "Mac OS", "Windows", "Unix" }));
		EXPECT_EQ(GetDialogArrayCurrentElement(dialog.GetDialogRecord(), "a_Platform"), 2);
		EXPECT_FALSE(dialog.IsObjectVisible("a_Format", false)) << "the format of a file read is shown, not chosen";
	});
}

// An editor's host that, while the editor is open, asks for a second one.
class NestingHost : public IImportExportEditorHost {
public:
	bool RunEditor(VQzDialog& ioDialog, ImportExportDelegate& ioController) override
	{
		fOpen = GetOpenImportExportController() == &ioController && GetOpenImportExportDialog() == &ioDialog;
		if (fDepth++ == 0) {
			IE_Settings second(1, true, nullptr, ioController.GetSettings()->GetStructure());
			fSecondAccepted = RunImportDialog(nullptr, true, second, false);
		}
		ioDialog.Accept();
		return ioDialog.IsAccepted();
	}
	int fDepth = 0;
	bool fOpen = false;
	bool fSecondAccepted = true;
};

TEST_F(ImportExportEditor, ASecondEditorIsRefusedWhileOneIsOpen)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	NestingHost host;
	IImportExportEditorHost* previous = SetImportExportEditorHost(&host);
	RunInDialogProcess([&](VDBLanguageContext* inContext) { EXPECT_TRUE(RunExportDialog(inContext, true, settings, false, nullptr)); });
	(void)SetImportExportEditorHost(previous);
	EXPECT_TRUE(host.fOpen) << "the open editor is the program's";
	EXPECT_EQ(host.fDepth, 1) << "the second editor never opened";
	EXPECT_FALSE(host.fSecondAccepted);
	EXPECT_EQ(settings.GetExportItems().size(), 7u) << "the first editor's rows";
	EXPECT_EQ(GetOpenImportExportController(), nullptr);
	EXPECT_EQ(GetOpenImportExportDialog(), nullptr);
}

TEST_F(ImportExportEditor, ASavedSettingsFileLoadsBackTheRowsOptionsAndTitle)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	settings.SetFilePath(fFolder.Path("out.txt"));
	IE_ExportDelegate controller(true, &settings, false);
	AnsweringFileDialogs files(fFolder.Path("saved.xml"));
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		dialog.SetLongVariable("ck_Title", 1);
		Command(dialog, controller, "ck_Title");
		dialog.SetTextVariable("v_Title", VString("Customers of the year"));
		Choose(dialog, controller, "a_FormDel", 3);
		Type(dialog, controller, "v_EndField", "7C");
		Command(dialog, controller, "b_DelAll");
		for (sLONG position : { 2, 5 })
			controller.ChooseListItem(position);
		Command(dialog, controller, "b_Save");
		const std::string saved = ReadBytes(fFolder.Path("saved.xml"));
		EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings-import-export", 0), 0u) << saved;

		// Everything changed, then the file loaded back.
		Choose(dialog, controller, "a_Format", kIEFormatDIF + 1);
		dialog.SetLongVariable("ck_Title", 0);
		Command(dialog, controller, "ck_Title");
		Command(dialog, controller, "b_DefaultFields");
		Command(dialog, controller, "b_Load");
		EXPECT_EQ(settings.fFormat, kIEFormatText);
		EXPECT_EQ(RowTitles(controller), (std::vector<std::string>{ "Notes", "Since" }));
		EXPECT_EQ(settings.fFieldDelimiter, "|");
		EXPECT_EQ(dialog.GetTextVariable("v_EndField").ToUTF8(), "7C") << "the notation came back too";
		EXPECT_EQ(dialog.GetLongVariable("ck_Title"), 1);
		EXPECT_EQ(dialog.GetTextVariable("v_Title").ToUTF8(), "Customers of the year");
		EXPECT_EQ(settings.GetFilePath(), fFolder.Path("out.txt"));

		// A file naming no file leaves the settings without one; a cancelled choice changes nothing.
		WriteBytes(fFolder.Path("nofile.xml"), "<?xml version=\"1.0\"?><settings-import-export table_no=\"1\" file_path=\"\"/>");
		files.fPath = fFolder.Path("nofile.xml");
		Command(dialog, controller, "b_Load");
		EXPECT_EQ(settings.GetFilePath(), "");
		files.fPath.clear();
		Command(dialog, controller, "b_Load");
		EXPECT_EQ(files.fAsked, 4);
		EXPECT_EQ(settings.GetFilePath(), "");
	});
}

TEST_F(ImportExportEditor, ALoadedImportFileSwitchesTheFormatAndRefusesANewTableItCannotMake)
{
	FakeStructure structure(kCustomer, "Customers");
	WriteBytes(fFolder.Path("people.txt"), "Ann\t1\r\nBob\t2\r\n");
	WriteBytes(fFolder.Path("create.xml"), "<?xml version=\"1.0\"?><settings-import-export format=\"text\" create_table=\"true\" table_name=\"New\"/>");
	WriteBytes(fFolder.Path("dbf.xml"), "<?xml version=\"1.0\"?><settings-import-export table_no=\"1\" format=\"DBF\"/>");
	AnsweringFileDialogs files(fFolder.Path("create.xml"));
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		IE_Settings settings(1, true, inContext, &structure);
		settings.fFieldDelimiter = "\t";
		settings.fRecordDelimiter = "\r\n";
		settings.SetFilePath(fFolder.Path("people.txt"));
		ASSERT_TRUE(settings.CreateImportEngine(false));
		(void)settings.GetEngine()->Analyze();
		IE_ImportDelegate controller(true, &settings, false);
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("Import"), &controller, false), false);
		ASSERT_TRUE(dialog);
		{
			StErrorContextInstaller errors(false);
			Command(*dialog, controller, "b_Load");
			EXPECT_NE(errors.GetLastError(), VE_OK) << "reported";
		}
		EXPECT_FALSE(settings.fCreateTable) << "the structure cannot take a new table";
		EXPECT_EQ(dialog->GetLongVariable("ck_Create"), 0);
		EXPECT_TRUE(dialog->IsObjectEnabled("b_OK", false));

		files.fPath = fFolder.Path("dbf.xml");
		Command(*dialog, controller, "b_Load");
		EXPECT_EQ(settings.fFormat, kIEFormatDBF) << "the format switched first";
		EXPECT_EQ(settings.GetEngine(), nullptr) << "a text file is no dBASE file";
		EXPECT_EQ(dialog->GetTextVariable("v_FileName").ToUTF8(), "");
		EXPECT_FALSE(dialog->IsObjectEnabled("b_OK", false));
		dialog->Close(false);
		dialog->DetachDelegate();
	});
}

TEST_F(ImportExportEditor, RowsFromAFormAndBackToTheFieldsOfBefore)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	FakeForms forms;
	IE_ExportDelegate controller(true, &settings, false);
	controller.SetForms(&forms);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		VTree* modes = controller.GetListOfVariable(VString("t_Mode"));
		ASSERT_NE(modes, nullptr);
		EXPECT_EQ(modes->GetCount(), 2) << "fields, and a form";
		Command(dialog, controller, "b_DelAll");
		controller.ChooseListItem(3);
		ASSERT_EQ(RowTitles(controller), (std::vector<std::string>{ "Balance" }));

		modes->SetCurrentItem(modes->PeekItem(2));
		Command(dialog, controller, "t_Mode");
		EXPECT_EQ(settings.fFormName.ToUTF8(), "Entry");
		EXPECT_EQ(RowTitles(controller), (std::vector<std::string>{ "Notes", "vTag" })) << "the form's objects, the picture left out of a text";
		EXPECT_FALSE(dialog.IsObjectVisible("l_Fields", false));
		EXPECT_TRUE(dialog.IsObjectVisible("l_Form", false));
		VTree* formList = controller.GetListOfVariable(VString("l_Form"));
		formList->SetCurrentItem(formList->PeekItem(2));
		Command(dialog, controller, "l_Form");
		EXPECT_EQ(settings.fFormName.ToUTF8(), "Empty");
		EXPECT_TRUE(RowTitles(controller).empty());

		modes->SetCurrentItem(modes->PeekItem(1));
		Command(dialog, controller, "t_Mode");
		EXPECT_EQ(settings.fFormName.ToUTF8(), "");
		EXPECT_EQ(RowTitles(controller), (std::vector<std::string>{ "Balance" })) << "the rows of before";
		EXPECT_TRUE(dialog.IsObjectVisible("l_Fields", false));
	});
}

// The menus while an editor runs and after it, accepted or cancelled.
class MenuWatchingHost : public IImportExportEditorHost {
public:
	bool RunEditor(VQzDialog& ioDialog, ImportExportDelegate& /*ioController*/) override
	{
		fDuring.clear();
		for (int16_t m = 1; m <= 3; ++m)
			fDuring.push_back(MacIsMenuItemEnabled(GetNthMenu(m), 0));
		fEditItemDuring = MacIsMenuItemEnabled(GetNthMenu(2), 1);
		if (fAccept)
			ioDialog.Accept();
		else
			ioDialog.Cancel();
		return ioDialog.IsAccepted();
	}
	bool fAccept = true;
	std::vector<bool> fDuring;
	bool fEditItemDuring = false;
};

TEST_F(ImportExportEditor, TheMenusAreDisabledWhileAnEditorRunsAndRestoredHoweverItEnds)
{
	Handle bar = NewMenuList();
	SetMenuList(bar);
	for (int16_t id : { 1, 2, 3 }) {
		MenuHandle menu = NewMenu(id, VString("Menu"));
		AppendMenu(menu, VString("Item"));
		InsertMenu(menu, 0);
	}
	auto allEnabled = [] { return MacIsMenuItemEnabled(GetNthMenu(1), 0) && MacIsMenuItemEnabled(GetNthMenu(2), 0) && MacIsMenuItemEnabled(GetNthMenu(3), 0); };
	ASSERT_TRUE(allEnabled());
	FakeStructure structure(kCustomer, "Customers");
	MenuWatchingHost host;
	IImportExportEditorHost* previous = SetImportExportEditorHost(&host);
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		for (bool accept : { true, false }) {
			IE_Settings settings(1, false, nullptr, &structure);
			host.fAccept = accept;
			EXPECT_EQ(RunExportDialog(inContext, true, settings, false, nullptr), accept);
			EXPECT_EQ(host.fDuring, (std::vector<bool>{ false, true, false })) << "every menu but the editing one, accepted " << accept;
			EXPECT_TRUE(host.fEditItemDuring) << "the editing items stay";
			EXPECT_TRUE(allEnabled()) << "after the editor, accepted " << accept;
		}
	});
	(void)SetImportExportEditorHost(previous);
	EmuResetMenus();
	DisposeHandle(bar);
}

// The widths of a fixed-width import's columns (5, 5, 5 over records of 15 characters) as
// typed in the rows' boxes, one case a row of the table from those same three columns.
TEST_F(ImportExportEditor, FixedWidthColumnsShareTheRecordAsTheirWidthsAreTyped)
{
	FakeStructure structure(kCustomer, "Customers");
	WriteBytes(fFolder.Path("fixed.txt"), "AAAAABBBBBCCCCC\r\nDDDDDEEEEEFFFFF\r\n");
	struct WidthCase {
		size_t fRow;
		sLONG fTyped;
		bool fTaken;
		std::vector<sWORD> fWidths;
	};
	const WidthCase kCases[] = {
		{ 0, 8, true, { 8, 2, 5 } }, // wider: the next column gives its characters
		{ 0, 3, true, { 3, 7, 5 } }, // narrower: the next column takes them
		{ 0, 10, false, { 5, 5, 5 } }, // past the next column's end
		{ 1, 0, true, { 10, 5 } }, // removed: its characters go to the column before
		{ 0, 0, true, { 10, 5 } }, // the first removed: they go to the next
		{ 2, 2, true, { 5, 5, 2, 3 } }, // the last narrower: the rest a new column
		{ 2, 5, false, { 5, 5, 5 } }, // the last may not grow
		{ 1, -1, false, { 5, 5, 5 } },
		{ 1, 40000, false, { 5, 5, 5 } },
	};
	for (const WidthCase& c : kCases) {
		IE_Settings settings(1, true, nullptr, &structure);
		settings.fRecordDelimiter = "\r\n";
		ASSERT_TRUE(settings.SetFileAndFormat(fFolder.Path("fixed.txt"), kIEFormatFixedText));
		for (int i = 0; i < 3; ++i)
			(void)settings.AddImportItem(kIEKindAlpha, VString(), 5);
		IE_ImportDelegate controller(true, &settings, true);
		WithEditor(controller, "Import", [&](VQzDialog&) {
			EXPECT_EQ(controller.SetRowWidth(c.fRow, c.fTyped), c.fTaken) << "row " << c.fRow << " typed " << c.fTyped;
			std::vector<sWORD> widths;
			for (const auto& row : controller.GetRows())
				widths.push_back(row->GetWidth());
			EXPECT_EQ(widths, c.fWidths) << "row " << c.fRow << " typed " << c.fTyped;
		});
	}
}

// In fixed-width text a field chosen in the list splits the current column, whose new part
// takes it and becomes current; a column too narrow to split takes none.
TEST_F(ImportExportEditor, FixedWidthFieldsChosenSplitTheCurrentColumn)
{
	FakeStructure structure(kCustomer, "Customers");
	WriteBytes(fFolder.Path("wide.txt"), std::string(20, 'A') + "\r\n" + std::string(20, 'B') + "\r\n");
	IE_Settings settings(1, true, nullptr, &structure);
	settings.fRecordDelimiter = "\r\n";
	ASSERT_TRUE(settings.SetFileAndFormat(fFolder.Path("wide.txt"), kIEFormatFixedText));
	(void)settings.AddImportItem(kIEKindAlpha, VString(), 20);
	IE_ImportDelegate controller(true, &settings, true);
	WithEditor(controller, "Import", [&](VQzDialog&) {
		std::vector<sWORD> widths;
		for (sLONG position : { 1, 2, 3, 4 })
			controller.ChooseListItem(position);
		for (const auto& row : controller.GetRows())
			widths.push_back(row->GetWidth());
		EXPECT_EQ(widths, (std::vector<sWORD>{ 10, 5, 3, 2 }));
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 0, 1, 2, 3 })) << "the fourth field finds no column to split";
		EXPECT_EQ(controller.GetCurrentRow(), 3u);
	});
}

// The display format popups follow the selected rows: each enabled for its kinds, showing
// the format they share; a choice formats only the selected rows of its kinds.
TEST_F(ImportExportEditor, FormatPopupsApplyToTheSelectedRowsOfTheirKinds)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	settings.fFormat = kIEFormatText;
	IE_ExportDelegate controller(true, &settings, false);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		ASSERT_EQ(RowTitles(controller), (std::vector<std::string>{ "Name", "Notes", "Balance", "Visits", "Since", "At", "Active" }));
		IE_PlugIn& area = controller.GetFieldArea();
		auto press = [&](size_t inRow, bool inExtend) { area.MouseDown(area.GetItemView(inRow).GetLeft() + 30, 10, 1, inExtend); };
		auto enabled = [&] {
			std::vector<bool> flags;
			for (const char* name : { "a_FormAlpha", "a_FormNum", "a_FormBool", "a_FormDate", "a_FormTime" })
				flags.push_back(dialog.IsObjectEnabled(name, false));
			return flags;
		};
		EXPECT_EQ(enabled(), (std::vector<bool>{ false, false, false, false, false })) << "nothing selected";
		// Balance, Visits and Since: numbers and a date.
		press(2, false);
		press(4, true);
		EXPECT_EQ(enabled(), (std::vector<bool>{ false, true, false, true, false }));
		ASSERT_GE(CountDialogArrayElements(dialog.GetDialogRecord(), "a_FormDate"), 3);
		Choose(dialog, controller, "a_FormDate", 3);
		const IE_FieldList& rows = controller.GetRows();
		EXPECT_EQ(rows[4]->GetFormatNumber(), 3);
		EXPECT_TRUE(rows[4]->GetFormat().IsEmpty());
		EXPECT_FALSE(rows[2]->HasDisplayFormat() || rows[3]->HasDisplayFormat()) << "a date format leaves the numbers alone";
		Choose(dialog, controller, "a_FormNum", 1);
		VString first;
		GetDialogArrayElementString(dialog.GetDialogRecord(), "a_FormNum", 1, first);
		ASSERT_FALSE(first.IsEmpty());
		EXPECT_EQ(rows[2]->GetFormat().ToUTF8(), first.ToUTF8());
		EXPECT_EQ(rows[3]->GetFormat().ToUTF8(), first.ToUTF8());
		EXPECT_EQ(rows[4]->GetFormatNumber(), 3) << "a number format leaves the date alone";
		EXPECT_FALSE(rows[0]->HasDisplayFormat());
		EXPECT_EQ(GetDialogArrayCurrentElement(dialog.GetDialogRecord(), "a_FormNum"), 1);
		// Two numbers of different formats show none.
		rows[3]->SetFormat(VString("0"), 0);
		area.SyncFormatControls();
		EXPECT_EQ(GetDialogArrayCurrentElement(dialog.GetDialogRecord(), "a_FormNum"), 0);
		EXPECT_EQ(GetDialogArrayCurrentElement(dialog.GetDialogRecord(), "a_FormDate"), 3);

		// In XML the text, number and boolean formats do not apply.
		const std::vector<sLONG> formats = controller.GetFormatChoices();
		const auto xml = std::find(formats.begin(), formats.end(), kIEFormatXML);
		ASSERT_NE(xml, formats.end());
		Choose(dialog, controller, "a_Format", sLONG(xml - formats.begin()) + 1);
		// XML's own date and time forms, the first current and given to the date selected.
		auto texts = [&](const char* inPopup) {
			std::vector<std::string> all;
			for (sLONG e = 1; e <= CountDialogArrayElements(dialog.GetDialogRecord(), inPopup); ++e) {
				VString text;
				GetDialogArrayElementString(dialog.GetDialogRecord(), inPopup, e, text);
				all.push_back(text.ToUTF8());
			}
			return all;
		};
		ASSERT_EQ(texts("a_FormDate").size(), 5u);
		EXPECT_EQ(texts("a_FormDate").front(), "Date (YYYY-MM-DD)");
		EXPECT_EQ(texts("a_FormTime").size(), 5u);
		EXPECT_EQ(GetDialogArrayCurrentElement(dialog.GetDialogRecord(), "a_FormDate"), 1);
		EXPECT_EQ(controller.GetRows()[4]->GetFormatNumber(), 1);
		press(0, false);
		press(6, true);
		EXPECT_EQ(enabled(), (std::vector<bool>{ false, false, false, true, true }));
		// Back to text: the date formats of the program again.
		const auto text = std::find(formats.begin(), formats.end(), kIEFormatText);
		Choose(dialog, controller, "a_Format", sLONG(text - formats.begin()) + 1);
		EXPECT_GE(texts("a_FormDate").size(), 3u);
		EXPECT_NE(texts("a_FormDate").front(), "Date (YYYY-MM-DD)");
	});
}

// The XML options: a style sheet applied or referred to, a DTD referred to by its file name
// (export), another DTD validating (import), each chosen through the file dialog.
TEST_F(ImportExportEditor, StyleSheetsAndDTDsFollowTheirControls)
{
	FakeStructure structure(kCustomer, "Customers");
	AnsweringFileDialogs files(fFolder.Path("look.xsl"));
	IE_Settings exported(1, false, nullptr, &structure);
	exported.fFormat = kIEFormatXML;
	IE_ExportDelegate exporter(true, &exported, false);
	WithEditor(exporter, "Export", [&](VQzDialog& dialog) {
		EXPECT_FALSE(dialog.IsObjectEnabled("r_Apply_XSLT", false));
		dialog.SetLongVariable("ck_ReferExternalXSL", 1);
		Command(dialog, exporter, "ck_ReferExternalXSL");
		EXPECT_EQ(exported.fStyleSheetMode, kIEStyleSheetApply) << "applied until the reference is chosen";
		EXPECT_EQ(dialog.GetLongVariable("r_Apply_XSLT"), 1);
		EXPECT_TRUE(dialog.IsObjectEnabled("b_BrowseExternalXSL", false));
		dialog.SetLongVariable("r_Insert_XSLT", 1);
		Command(dialog, exporter, "r_Insert_XSLT");
		EXPECT_EQ(exported.fStyleSheetMode, kIEStyleSheetReference);
		Command(dialog, exporter, "b_BrowseExternalXSL");
		EXPECT_EQ(exported.fStyleSheetName.ToUTF8(), fFolder.Path("look.xsl"));
		EXPECT_EQ(dialog.GetTextVariable("v_ReferExternalXSL").ToUTF8(), fFolder.Path("look.xsl"));
		dialog.SetLongVariable("ck_ReferExternalXSL", 0);
		Command(dialog, exporter, "ck_ReferExternalXSL");
		EXPECT_EQ(exported.fStyleSheetMode, kIEStyleSheetNone);
		EXPECT_FALSE(dialog.IsObjectEnabled("r_Insert_XSLT", false));

		files.fPath = fFolder.Path("shape.dtd");
		dialog.SetLongVariable("r_ReferExternalDTD", 1);
		Command(dialog, exporter, "r_ReferExternalDTD");
		Command(dialog, exporter, "b_BrowseExternalDTD");
		EXPECT_EQ(exported.fDTDMode, kIEDTDReference);
		EXPECT_EQ(exported.fDTDName.ToUTF8(), "shape.dtd") << "its file name";
		EXPECT_EQ(dialog.GetTextVariable("v_ReferExternalDTD").ToUTF8(), "shape.dtd");
	});

	IE_Settings imported(1, true, nullptr, &structure);
	imported.fFormat = kIEFormatXML;
	IE_ImportDelegate importer(true, &imported, false);
	WithEditor(importer, "Import", [&](VQzDialog& dialog) {
		EXPECT_FALSE(dialog.IsObjectEnabled("ck_ReferAlternalDTD", false));
		dialog.SetLongVariable("ck_Validation", 1);
		Command(dialog, importer, "ck_Validation");
		EXPECT_TRUE(imported.fValidateXML);
		EXPECT_TRUE(dialog.IsObjectEnabled("ck_ReferAlternalDTD", false));
		dialog.SetLongVariable("ck_ReferAlternalDTD", 1);
		Command(dialog, importer, "ck_ReferAlternalDTD");
		EXPECT_TRUE(dialog.IsObjectEnabled("b_BrowseAlternalDTD", false));
		Command(dialog, importer, "b_BrowseAlternalDTD");
		EXPECT_EQ(imported.fAlternateDTD.ToUTF8(), fFolder.Path("shape.dtd")) << "its whole path";
		dialog.SetLongVariable("ck_ReferAlternalDTD", 0);
		Command(dialog, importer, "ck_ReferAlternalDTD");
		EXPECT_TRUE(imported.fAlternateDTD.IsEmpty());
		EXPECT_FALSE(dialog.IsObjectEnabled("b_BrowseAlternalDTD", false));
	});
}

// The import editor over the SQLite data source: its tables after the prompt (a saved table it
// no longer has selects the prompt), the table chosen gives its columns as the rows, mapped to
// the fields in order; the prompt itself changes nothing; the encoding radios set the
// connection's code.
TEST_F(ImportExportEditor, AnODBCImportListsTheSourceTablesAndReadsTheOneChosen)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name varchar(40), age integer); INSERT INTO people VALUES ('Ann', 31);"), "");
	FakeStructure structure(kCustomer, "Customers");
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VODBCConnection connection;
		ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
		IE_Settings settings(0, true, inContext, &structure);
		settings.fFormat = kIEFormatODBC;
		settings.fTableName = VString("gone");
		CODBC_IE engine(inContext, &settings, &connection);
		ODBC_ImportDelegate controller(true, &settings, false, &engine, &connection);
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("Import"), &controller, false), false);
		ASSERT_TRUE(dialog);
		EXPECT_EQ(ArrayTexts(*dialog, "a_TableName"), (std::vector<std::string>{ "Please select a table", "people" }));
		EXPECT_EQ(GetDialogArrayCurrentElement(dialog->GetDialogRecord(), "a_TableName"), 1) << "the saved table is gone";
		EXPECT_EQ(dialog->GetCurrentPage(), kIEPageODBC);
		EXPECT_EQ(dialog->GetTextVariable("v_DataSourceName").ToUTF8(), "shop");
		EXPECT_FALSE(dialog->IsObjectEnabled("b_OK", false)) << "no table chosen";

		Choose(*dialog, controller, "a_TableName", 1);
		EXPECT_TRUE(controller.GetRows().empty()) << "the prompt reads nothing";
		Choose(*dialog, controller, "a_TableName", 2);
		EXPECT_EQ(settings.fTableName.ToUTF8(), "people");
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 2 })) << "the columns to the fields in order";
		EXPECT_TRUE(dialog->IsObjectEnabled("b_OK", false));

		EXPECT_EQ(dialog->GetLongVariable("rb_encodageUtf8"), 1) << "the Unicode calls";
		dialog->SetLongVariable("rb_encodageSystem", 1);
		Command(*dialog, controller, "rb_encodageSystem");
		EXPECT_EQ(sLONG(connection.GetCharSet()), kODBCEncodingSystem);
		controller.ShowDataSource();
		EXPECT_EQ(dialog->GetLongVariable("rb_encodageSystem"), 1);
		EXPECT_EQ(dialog->GetLongVariable("rb_encodageUtf8"), 0);
		dialog->Close(false);
		dialog->DetachDelegate();
	});
}

// The settings' login to a data source named: 0 and a connection of their own, 1 and none for
// a source that cannot be reached; the engine over it lists the columns of the table it is
// given, none before.
TEST_F(ImportExportEditor, AnODBCLoginConnectsAndTheEngineListsItsTablesColumns)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name varchar(40), age integer);"), "");
	FakeStructure structure(kCustomer, "Customers");
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		ODBC_IE_Settings settings(false, inContext, &structure);
		EXPECT_EQ(settings.Login(VString("nosuch")), 1);
		EXPECT_EQ(settings.GetConnection(), nullptr);
		VTask::GetCurrent()->FlushErrors(); // the driver's refusal
		ASSERT_EQ(settings.Login(VString("shop")), 0);
		ASSERT_TRUE(settings.GetConnection() && settings.GetConnection()->IsConnected());

		CODBC_IE engine(inContext, &settings, settings.GetConnection());
		EXPECT_EQ(engine.GetColumnCount(), -1) << "no table yet";
		engine.SetTableName(VString("people"));
		EXPECT_EQ(engine.GetTableName().ToUTF8(), "people");
		ASSERT_EQ(engine.GetColumnCount(), 2);
		ASSERT_TRUE(engine.GetColumnName(1) && engine.GetColumnName(2));
		EXPECT_EQ(engine.GetColumnName(1)->ToUTF8(), "name");
		EXPECT_EQ(engine.GetColumnName(2)->ToUTF8(), "age");
		EXPECT_EQ(engine.GetColumnName(3), nullptr);
	});
}

// An ODBC run naming no data source, with no connection of the process's, asks for one in the
// login dialog (the menus' 'ExOD' and 'ImOD'): the editor then opens over the source chosen; a
// cancelled login ends the run quietly, with no editor.
TEST_F(ImportExportEditor, AnODBCRunNamingNoSourceAsksTheUserForOne)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name varchar(40)); INSERT INTO people VALUES ('Ann');"), "");
	VModalImportExportEditorHost modal;
	IImportExportEditorHost* previous = SetImportExportEditorHost(&modal);
	for (const bool accept : { true, false }) {
		for (const bool import : { true, false }) {
			std::atomic<VDBLanguageContext*> running{ nullptr };
			std::vector<std::string> seen;
			bool result = true;
			VError error = VE_OK;
			RunInDialogTask(
				[&](VQzTask* inProcess) {
					VDBLanguageContext* context = inProcess->GetLanguageContext();
					running = context;
					StErrorContextInstaller errors(false);
					VString path;
					VRefPtr<VValueBag> settings(new VValueBag, false);
					result = import ? ImportFromODBC(context, VString(), nullptr, true, path) : ExportToODBC(context, VString(), settings.Get(), true, path);
					error = errors.GetLastError();
					running = nullptr;
				},
				[&] {
					VRefPtr<VQzDialog> dialog = RunningFrontDialog(running.load());
					if (!dialog)
						return;
					if (dynamic_cast<SQLConnectDelegate*>(dialog->GetDelegate())) {
						seen.push_back("login");
						if (accept)
							dialog->Accept();
						else
							dialog->Cancel();
						return;
					}
					seen.push_back("editor of " + dialog->GetTextVariable("v_DataSourceName").ToUTF8());
					dialog->Cancel();
				});
			const char* what = import ? "import" : "export";
			EXPECT_EQ(seen, accept ? (std::vector<std::string>{ "login", "editor of shop" }) : (std::vector<std::string>{ "login" })) << what;
			EXPECT_FALSE(result) << what << ": the editor or the login was cancelled";
			EXPECT_EQ(error, VE_OK) << what << ": a cancel is no error";
		}
	}
	(void)SetImportExportEditorHost(previous);
}

// An ODBC import's columns are read in the kinds of the fields they go to, or in the kind the
// row's type menu gave a new table's column: text columns holding numbers arrive as numbers.
TEST_F(ImportExportEditor, AnODBCImportReadsEachColumnInTheKindItIsGiven)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE scores (name varchar(40), score varchar(10), rate varchar(10)); INSERT INTO scores VALUES ('Ann', '31', '2.5');"), "");
	FakeStructure structure(kCustomer, "Customers");
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VODBCConnection connection;
		ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
		IE_Settings settings(1, true, inContext, &structure);
		settings.fFormat = kIEFormatODBC;
		CODBC_IE engine(inContext, &settings, &connection);
		ODBC_ImportDelegate controller(true, &settings, false, &engine, &connection);
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("Import"), &controller, false), false);
		ASSERT_TRUE(dialog);
		Choose(*dialog, controller, "a_TableName", 2);
		ASSERT_EQ(settings.GetImportItems().size(), 3u);
		controller.AssignFieldToRow(1, 4, 1); // Visits, a long integer
		controller.AssignFieldToRow(1, 3, 2); // Balance, a real
		(void)engine.ReadBlock(0);
		const auto kindOf = [&](size_t inColumn) {
			const VValueSingle* value = settings.GetImportItems()[inColumn]->GetElement(0);
			return value ? value->GetValueKind() : VK_EMPTY;
		};
		EXPECT_EQ(kindOf(0), VK_STRING);
		ASSERT_EQ(kindOf(1), ColumnKindOfType(kIEKindLong));
		EXPECT_EQ(settings.GetImportItems()[1]->GetElementAsLong(0), 31);
		ASSERT_EQ(kindOf(2), ColumnKindOfType(kIEKindReal));
		EXPECT_DOUBLE_EQ(settings.GetImportItems()[2]->GetElementAsReal(0), 2.5);

		// A row without a field, given a kind in its menu.
		controller.AssignFieldToRow(1, 4, 2);
		IE_PlugIn& area = controller.GetFieldArea();
		area.SyncRows();
		ASSERT_NE(dynamic_cast<IE_ODBCImportItemView*>(&area.GetItemView(1)), nullptr) << "the rows of an ODBC import's kind";
		area.GetItemView(1).SetValueKind(kIEKindReal);
		controller.GetRows()[1]->SetItem(IE_Item());
		area.GetItemView(1).SetValueKind(kIEKindReal);
		(void)engine.Rewind();
		ASSERT_EQ(engine.OpenInput(), kIEOK);
		(void)engine.ReadBlock(0);
		EXPECT_EQ(kindOf(1), ColumnKindOfType(kIEKindReal)) << "the kind the row was given";
		EXPECT_EQ(kindOf(2), ColumnKindOfType(kIEKindLong)) << "the field it went to";
		dialog->Close(false);
		dialog->DetachDelegate();
	});
}

// The window's tips over the real form: the mouse resting on a row of the field area gives
// the row's full name over that row; elsewhere in the area no tip.
TEST_F(ImportExportEditor, TheWindowShowsTheTipOfTheRowUnderTheMouse)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	IE_ExportDelegate controller(true, &settings, false);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		ASSERT_TRUE(dialog.OpenDefault(1, 4)) << "shown in a window";
		bool looked = false;
		// Looked at once the dialog runs, then cancelled.
		controller.SetIdleWork([&](VQzDialog& ioRunning) {
			if (std::exchange(looked, true))
				return;
			saisierec* entry = ioRunning.GetEntryContext();
			VFormObject* area = ioRunning.FindFormObject("ExportView");
			ioRunning.Cancel();
			ASSERT_TRUE(entry && area);
			entry->CreateContentView();
			VSaisierecContentView* view = entry->GetContentView();
			ASSERT_TRUE(view);
			const MacRect shown = entry->GetFormContext()->ConvertRectToWindow(area->GetRect());
			const IE_ItemView& row = controller.GetFieldArea().GetItemView(0);
			VRect rect;
			VString tip;
			ASSERT_TRUE(view->GetTipAtPoint({ double(shown.fLeft + row.GetLeft() + 20), double(shown.fTop + 5) }, rect, tip));
			EXPECT_EQ(tip.ToUTF8(), "[Customers]Name (40)");
			EXPECT_EQ(rect.fLeft, double(shown.fLeft + row.GetLeft()));
			EXPECT_EQ(rect.fRight, double(shown.fLeft + row.GetRight()));
			EXPECT_FALSE(view->GetTipAtPoint({ double(shown.fLeft + row.GetLeft() + 20), double(shown.fBottom - 5) }, rect, tip)) << "the preview has no tip";
		});
		dialog.SetIdlePeriod(-1, 0);
		dialog.RunModal();
		controller.SetIdleWork(nullptr);
		EXPECT_TRUE(looked);
	});
}

// The field list's events as the running form hands them: a click adds nothing, each double
// click adds the field selected and selects the next.
TEST_F(ImportExportEditor, ADoubleClickOnTheFieldListAddsTheFieldSelected)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	IE_ExportDelegate controller(true, &settings, false);
	std::vector<std::vector<std::string>> seen;
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		ASSERT_TRUE(dialog.OpenDefault(1, 4)) << "shown in a window";
		controller.SetIdleWork([&](VQzDialog& ioRunning) {
			if (!seen.empty())
				return;
			saisierec* entry = ioRunning.GetEntryContext();
			auto* fields = dynamic_cast<VFormObject_Tree*>(ioRunning.FindFormObject("l_Fields"));
			VTreeViewArea* view = fields ? fields->GetTreeViewArea() : nullptr;
			if (entry && view) {
				Command(ioRunning, controller, "b_DelAll");
				// The third field selected as a click selects it.
				view->GetSelection().SetSelected(controller.GetFieldList()->PeekItem(3), true);
				for (int32_t event : { 4, 13, 13 }) {
					(void)entry->DispatchFormEvent({ event, fields, true, true });
					seen.push_back(RowTitles(controller));
				}
				EXPECT_EQ(view->GetSelection().GetCount(), 1);
				EXPECT_EQ(view->GetSelection().GetItem(1).Get(), controller.GetFieldList()->PeekItem(5)) << "the next field shown selected";
			}
			ioRunning.Cancel();
		});
		dialog.SetIdlePeriod(-1, 0);
		dialog.RunModal();
		controller.SetIdleWork(nullptr);
	});
	EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{ {}, { "Balance" }, { "Balance", "Visits" } }));
}

// An ODBC export's saved rows feed the columns of the table again: a field the structure has
// feeds its column with its formats; a variable, or a field gone, feeds nothing.
TEST_F(ImportExportEditor, AnODBCExportsSavedRowsFeedTheColumnsWithFieldsOnly)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name varchar(40), note text, score real, extra text);"), "");
	FakeStructure structure(kCustomer, "Customers");
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VODBCConnection connection;
		ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
		IE_Settings settings(1, false, inContext, &structure);
		settings.fFormat = kIEFormatODBC;
		settings.fTableName = VString("people");
		VRefPtr<VValueBag> saved(new VValueBag, false);
		for (const auto& [table, field, name] : std::vector<std::tuple<sLONG, sLONG, const char*>>{ { 1, 1, "" }, { 0, 0, "vTag" }, { 1, 99, "" }, { 1, 3, "" } }) {
			VRefPtr<VValueBag> item(new VValueBag, false);
			if (table != 0) {
				item->SetLong("table_no", table);
				item->SetLong("field_no", field);
			} else {
				item->SetString("name", VString(name));
				item->SetString("kind", VString("alpha"));
			}
			saved->AddElement("field", item.Get());
		}
		settings.ReadExportItems(*saved);
		ASSERT_EQ(settings.GetExportItems().size(), 4u);
		settings.GetExportItems()[3]->SetFormat(VString("###.00"), 0);
		CountedRecords records(settings);
		CODBC_IE engine(inContext, &settings, &connection);
		ODBC_ExportDelegate controller(true, &settings, true, &engine, &connection);
		controller.SetRecordSource(&records);
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("Export"), &controller, false), false);
		ASSERT_TRUE(dialog);
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 0, 0, 3 })) << "the field items feed their columns";
		EXPECT_FALSE(controller.GetRows()[1]->GetItem().IsMapped()) << "a variable feeds no column";
		EXPECT_EQ(controller.GetRows()[3]->GetFormat().ToUTF8(), "###.00") << "the saved row kept whole";
		EXPECT_TRUE(dialog->IsObjectEnabled("b_OK", false));
		dialog->Close(false);
		dialog->DetachDelegate();
	});
}

namespace {

// Chooses the item of that title in each menu shown while the object lives (dismissing a menu
// without one); the titles of the last menu shown are kept.
class MenuAnswer {
public:
	explicit MenuAnswer(std::string inTitle)
		: fTitle(std::move(inTitle))
	{
	}
	std::vector<std::string> fShown;
	int fMenus = 0;

private:
	bool Round()
	{
		VContextualMenu* menu = VContextualMenu::GetTracking();
		if (!menu)
			return false;
		++fMenus;
		const VMenu* open = menu->GetOpenMenu(0);
		fShown.clear();
		for (sLONG i = 1; open && i <= CountShownMenuItems(*open); ++i)
			fShown.push_back(GetShownMenuItem(*open, i)->GetTitle().ToUTF8());
		for (sLONG i = 1; open && i <= CountShownMenuItems(*open); ++i)
			if (fShown[size_t(i - 1)] == fTitle) {
				const VRect item = menu->GetShownItemRect(0, i);
				VWindowMgr::Get().InjectMouseDown({ item.fLeft + 5, item.fTop + 5 });
				VWindowMgr::Get().InjectMouseUp({ item.fLeft + 5, item.fTop + 5 });
				return true;
			}
		menu->Dismiss();
		return true;
	}

	std::string fTitle;
	StModalLoopIdle fIdle{ [this] { return Round(); } };
};

} // namespace

// The rows of the running export editor answer the form's clicks: a click selects one, a
// Control click toggles one, the menu button chooses the row's field (the forms of the table
// change nothing while no form is named), a right click the display format of the row's kind;
// with a form named the rows' menus show nothing.
TEST_F(ImportExportEditor, TheRowsOfTheRunningEditorAnswerTheFormsClicks)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	FakeForms forms;
	IE_ExportDelegate controller(true, &settings, false);
	controller.SetForms(&forms);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		ASSERT_TRUE(dialog.OpenDefault(1, 4)) << "shown in a window";
		bool looked = false;
		controller.SetIdleWork([&](VQzDialog& ioRunning) {
			if (std::exchange(looked, true))
				return;
			ioRunning.Cancel();
			saisierec* entry = ioRunning.GetEntryContext();
			auto* object = dynamic_cast<VFormObject_Plugin*>(ioRunning.FindFormObject("ExportView"));
			ASSERT_TRUE(entry && object);
			IE_PlugIn& area = controller.GetFieldArea();
			area.SyncRows();
			ASSERT_EQ(RowTitles(controller), (std::vector<std::string>{ "Name", "Notes", "Balance", "Visits", "Since", "At", "Active" }));
			std::vector<sWORD> icons;
			for (const auto& row : area.GetItemViews()) {
				EXPECT_NE(dynamic_cast<const IE_ExportItemView*>(row.get()), nullptr);
				icons.push_back(row->GetTypeIcon());
			}
			EXPECT_EQ(icons, (std::vector<sWORD>{ 0, 2, 1, 9, 4, 11, 6 }));
			const MacRect rect = object->GetRect();
			// A press of the form at a point of a row (form coordinates).
			auto press = [&](size_t inRow, int16_t inX, int16_t inY, uint32_t inModifiers) {
				const int16_t x = int16_t(rect.fLeft + area.GetItemView(inRow).GetLeft() + inX);
				entry->MouseDown(x, int16_t(rect.fTop + inY), inModifiers, 1);
				entry->MouseUp(x, int16_t(rect.fTop + inY), inModifiers);
			};
			auto selected = [&] {
				std::vector<size_t> rows;
				for (size_t i = 0; i < area.CountRows(); ++i)
					if (area.GetItemView(i).IsSelected())
						rows.push_back(i);
				return rows;
			};
			ASSERT_GT(rect.fRight - rect.fLeft, area.GetItemView(3).GetLeft() + 30) << "four rows shown";
			press(2, 30, 8, 0);
			EXPECT_EQ(selected(), std::vector<size_t>{ 2 });
			press(3, 30, 8, kControlKey);
			EXPECT_EQ(selected(), (std::vector<size_t>{ 2, 3 }));
			EXPECT_EQ(controller.GetCurrentRow(), 3u);
			press(3, 30, 8, kControlKey);
			EXPECT_EQ(selected(), std::vector<size_t>{ 2 }) << "a Control click on a selected row deselects it";
			EXPECT_GE(controller.GetCurrentRow(), area.CountRows()) << "and leaves no current row";

			{
				// The menu button of the first row: Visits, the field menu without a no-field entry.
				MenuAnswer answer("Visits");
				press(0, int16_t(area.GetItemView(0).GetWidth() - 12), 10, 0);
				ASSERT_EQ(answer.fMenus, 1);
				EXPECT_EQ(answer.fShown.front(), "Name");
			}
			EXPECT_EQ(RowTitles(controller).front(), "Visits");
			EXPECT_EQ(area.GetItemView(0).GetTypeIcon(), kIEKindLong) << "the icon of the new kind";

			// The mouse over a row's edge: the horizontal resize cursor; away from the area the
			// arrow again.
			object->MouseMove(int16_t(rect.fLeft + area.GetItemView(1).GetRight() - 1), int16_t(rect.fTop + 8));
			EXPECT_EQ(VWindowMgr::Get().GetCursor(), kIEResizeCursor);
			object->MouseMove(int16_t(rect.fLeft + area.GetItemView(1).GetLeft() + 30), int16_t(rect.fTop + 8));
			EXPECT_EQ(VWindowMgr::Get().GetCursor(), kIEArrowCursor);
			object->MouseMove(int16_t(rect.fLeft + area.GetItemView(1).GetRight() - 1), int16_t(rect.fTop + 8));
			object->MouseLeave();
			EXPECT_EQ(VWindowMgr::Get().GetCursor(), kIEArrowCursor);

			// The right click of a row: the formats of its kind, the rows Since, Notes, Balance
			// and Active.
			Command(ioRunning, controller, "b_DelAll");
			for (sLONG position : { 5, 2, 3, 7 })
				controller.ChooseListItem(position);
			area.SyncRows();
			ASSERT_EQ(RowTitles(controller), (std::vector<std::string>{ "Since", "Notes", "Balance", "Active" }));
			DialQzRec* record = ioRunning.GetDialogRecord();
			auto element = [&](const char* inPopup, sLONG inElement) {
				VString text;
				GetDialogArrayElementString(record, inPopup, inElement, text);
				return text.ToUTF8();
			};
			controller.GetRows()[2]->SetFormat(VString("###"), 0);
			struct FormatCase {
				size_t fRow;
				std::string fChoose;
				std::string fFormat;
				sWORD fNumber;
			};
			const FormatCase kCases[] = {
				{ 0, element("a_FormDate", 3), "", 3 },
				{ 1, element("a_FormAlpha", 1), element("a_FormAlpha", 1), 0 },
				{ 2, "No format", "", 0 },
				{ 3, element("a_FormBool", 2), element("a_FormBool", 2), 0 },
			};
			for (const FormatCase& c : kCases) {
				MenuAnswer answer(c.fChoose);
				const MacRect shown = entry->GetFormContext()->ConvertRectToWindow(rect);
				EXPECT_TRUE(object->PopUpContextMenu({ double(shown.fLeft + area.GetItemView(c.fRow).GetLeft() + 30), double(shown.fTop + 8) }));
				EXPECT_EQ(answer.fMenus, 1) << c.fChoose;
				EXPECT_EQ(controller.GetRows()[c.fRow]->GetFormat().ToUTF8(), c.fFormat) << c.fChoose;
				EXPECT_EQ(controller.GetRows()[c.fRow]->GetFormatNumber(), c.fNumber) << c.fChoose;
			}

			// Rows from a form: neither menu shows.
			settings.fFormName = VString("Entry");
			MenuAnswer none("Notes");
			press(1, int16_t(area.GetItemView(1).GetWidth() - 12), 10, 0);
			const MacRect shown = entry->GetFormContext()->ConvertRectToWindow(rect);
			EXPECT_FALSE(object->PopUpContextMenu({ double(shown.fLeft + area.GetItemView(1).GetLeft() + 30), double(shown.fTop + 8) }));
			EXPECT_EQ(none.fMenus, 0);
			settings.fFormName = VString();
		});
		dialog.SetIdlePeriod(-1, 0);
		dialog.RunModal();
		controller.SetIdleWork(nullptr);
		EXPECT_TRUE(looked);
	});
}

// An ODBC export's rows are the table's columns: each draws its field and, below it, the
// column's name; the tip of the column's line names it with its size, that of the field's
// line the field. A field chosen in a row's menu feeds the column and the next row becomes
// current; a menu dismissed leaves the column fed by nothing, without icon.
TEST_F(ImportExportEditor, AnODBCExportsRowsShowTheirColumnsAndTakeTheFieldsChosen)
{
	qztest::SQLiteODBCSource source;
	QZ_SKIP_WITHOUT_ODBC_DRIVER(source);
	ASSERT_EQ(source.Sqlite("CREATE TABLE people (name varchar(40), note text);"), "");
	FakeStructure structure(kCustomer, "Customers");
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		VODBCConnection connection;
		ASSERT_EQ(connection.Connect(VString("shop"), VString(), VString()), 0);
		IE_Settings settings(1, false, inContext, &structure);
		settings.fFormat = kIEFormatODBC;
		CODBC_IE engine(inContext, &settings, &connection);
		ODBC_ExportDelegate controller(true, &settings, false, &engine, &connection);
		VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("Export"), &controller, false), false);
		ASSERT_TRUE(dialog);
		IE_PlugIn& area = controller.GetFieldArea();
		// Before a table is chosen the preview asks for one, in its middle.
		auto prompts = [&] {
			VRecordingGraphicContext drawn;
			area.Draw(drawn, { 0, 0, 400, 300 });
			std::vector<double> at;
			for (const VDrawCall& call : drawn.GetCalls())
				if (call.fOperation == "DrawText" && call.fText == "Please select a table")
					at.push_back(call.fArguments[1]);
			return at;
		};
		EXPECT_EQ(prompts(), std::vector<double>{ area.GetHeaderHeight() + (300 - area.GetHeaderHeight()) / 2.0 });
		Choose(*dialog, controller, "a_TableName", 2);
		EXPECT_TRUE(prompts().empty());
		area.SyncRows();
		ASSERT_EQ(area.CountRows(), 2u);
		auto column = [&](size_t inRow) { return dynamic_cast<const IE_ODBCExportItemView*>(&area.GetItemView(inRow)); };
		ASSERT_TRUE(column(0) && column(1));
		EXPECT_EQ(column(0)->GetTargetColumn().fName.ToUTF8(), "name");
		EXPECT_EQ(column(1)->GetTargetColumn().fName.ToUTF8(), "note");
		EXPECT_EQ(area.GetHeaderHeight(), 2 * area.GetLineHeight() + 16) << "two lines";
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 1, 2 })) << "fed by the first fields";

		VRecordingGraphicContext context;
		area.Draw(context, { 0, 0, 600, 200 });
		std::vector<std::pair<std::string, double>> names;
		for (const VDrawCall& call : context.GetCalls())
			if (call.fOperation == "DrawText" && (call.fText == "name" || call.fText == "Name"))
				names.emplace_back(call.fText, call.fArguments[1]);
		ASSERT_EQ(names.size(), 2u);
		EXPECT_EQ(names[0].first, "Name") << "the field first";
		EXPECT_EQ(names[1].second - names[0].second, area.GetLineHeight() + 2) << "the column a line lower";

		const int32_t middle = area.GetItemView(0).GetLeft() + area.GetItemView(0).GetWidth() / 2;
		EXPECT_EQ(area.GetTipAt(middle, area.GetLineHeight() + 8).ToUTF8(), "name (40)");
		EXPECT_EQ(area.GetTipAt(middle, 6).ToUTF8(), "[Customers]Name (40)");
		EXPECT_EQ(area.GetTipAt(area.GetItemView(1).GetLeft() + 30, area.GetLineHeight() + 8).ToUTF8(), "note") << "no size for a text column";

		{
			MenuAnswer answer("Visits");
			area.ShowFieldMenu(0, area.GetItemView(0).GetLeft() + 10, 10);
			ASSERT_EQ(answer.fMenus, 1);
		}
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 4, 2 }));
		EXPECT_EQ(area.GetItemView(0).GetTypeIcon(), kIEKindLong);
		EXPECT_TRUE(area.GetItemView(1).IsSelected());
		EXPECT_EQ(controller.GetCurrentRow(), 1u) << "the next column current";
		{
			MenuAnswer answer("(dismissed)");
			area.ShowFieldMenu(1, area.GetItemView(1).GetLeft() + 10, 10);
			ASSERT_EQ(answer.fMenus, 1);
		}
		EXPECT_EQ(RowFields(controller), (std::vector<sWORD>{ 4, 0 }));
		EXPECT_FALSE(controller.GetRows()[1]->GetItem().IsMapped());
		EXPECT_EQ(area.GetItemView(1).GetTypeIcon(), -1) << "a column fed by nothing has no icon";
		EXPECT_EQ(controller.GetCurrentRow(), 0u) << "back to the first after the last";
		dialog->Close(false);
		dialog->DetachDelegate();
	});
}

// A field chosen in the list of an export goes into a new row after the current one, which
// the new row becomes; after the rows are made the current row is the last.
TEST_F(ImportExportEditor, AFieldChosenInAnExportFollowsTheCurrentRow)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	IE_ExportDelegate controller(true, &settings, false);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		ASSERT_EQ(RowTitles(controller).size(), 7u);
		Command(dialog, controller, "b_DelField"); // the last row: the current one
		ASSERT_EQ(RowTitles(controller), (std::vector<std::string>{ "Name", "Notes", "Balance", "Visits", "Since", "At" }));
		controller.ChooseListItem(7);
		EXPECT_EQ(RowTitles(controller).back(), "Active") << "after the last row";
		IE_PlugIn& area = controller.GetFieldArea();
		area.MouseDown(area.GetItemView(1).GetLeft() + 30, 8, 1);
		controller.ChooseListItem(4);
		controller.ChooseListItem(1);
		EXPECT_EQ(RowTitles(controller), (std::vector<std::string>{ "Name", "Notes", "Visits", "Name", "Balance", "Visits", "Since", "At", "Active" }));
		EXPECT_EQ(controller.GetCurrentRow(), 3u);
		EXPECT_TRUE(area.GetItemView(3).IsSelected());
		EXPECT_FALSE(area.GetItemView(1).IsSelected() || area.GetItemView(2).IsSelected());
	});
}

// The format popups of the editor: texts and numbers offer the database's named formats
// first ("|" and the name, in name order), then their lists; dates and times the formats of
// their numbers.
TEST_F(ImportExportEditor, TheFormatPopupsOfferTheNamedFormatsThenTheLists)
{
	FakeStructure structure(kCustomer, "Customers");
	IE_Settings settings(1, false, nullptr, &structure);
	FakeForms forms;
	IE_ExportDelegate controller(true, &settings, false);
	controller.SetForms(&forms);
	WithEditor(controller, "Export", [&](VQzDialog& dialog) {
		const std::vector<std::string> alpha = ArrayTexts(dialog, "a_FormAlpha");
		ASSERT_GE(alpha.size(), 3u);
		EXPECT_EQ(std::vector<std::string>(alpha.begin(), alpha.begin() + 3), (std::vector<std::string>{ "|Money", "|Phone", "(###) ###-####" }));
		const std::vector<std::string> numbers = ArrayTexts(dialog, "a_FormNum");
		ASSERT_GE(numbers.size(), 3u);
		EXPECT_EQ(numbers[0], "|Money");
		EXPECT_EQ(numbers[2], "###,##0.00");
		EXPECT_EQ(ArrayTexts(dialog, "a_FormBool").front(), "True;False") << "no named format for booleans";
		const std::vector<std::string> dates = ArrayTexts(dialog, "a_FormDate");
		ASSERT_GE(dates.size(), 4u);
		EXPECT_EQ(dates[3], "MM/DD/YYYY") << "element 4, the date format 4";
		EXPECT_EQ(ArrayTexts(dialog, "a_FormTime").front(), "HH:MM:SS");
	});
}

// Every text of the two editors' pages shows whole: its text fits its object, and every object
// keeps the window's margin of 10 at its right (the platform's comment touched the edge, the
// "Numbers" and "Booleans" labels ran under their popups).
TEST_F(ImportExportEditor, EveryTextOfTheEditorsFitsItsObjectInsideTheWindow)
{
	FakeStructure structure(kCustomer, "Customers");
	for (const char* form : { "Export", "Import" }) {
		IE_Settings settings(1, std::string(form) == "Import", nullptr, &structure);
		std::unique_ptr<ImportExportDelegate> controller;
		if (settings.IsImport())
			controller = std::make_unique<IE_ImportDelegate>(true, &settings, false);
		else
			controller = std::make_unique<IE_ExportDelegate>(true, &settings, false);
		WithEditor(*controller, form, [&](VQzDialog& dialog) {
			ASSERT_TRUE(dialog.OpenDefault(1, 4)) << "shown in a window";
			size_t texts = 0;
			bool looked = false;
			controller->SetIdleWork([&](VQzDialog& ioRunning) {
				if (std::exchange(looked, true))
					return;
				ioRunning.Cancel();
				saisierec* entry = ioRunning.GetEntryContext();
				ASSERT_TRUE(entry && ioRunning.GetWindow());
				const double windowWidth = ioRunning.GetWindow()->GetContentRect().GetWidth();
				VFormContext* context = entry->GetFormContext();
				const int32_t shown = context->GetCurrentPage();
				for (int32_t page = 1; page <= context->GetPageCount(); ++page) {
					context->SetCurrentPage(page);
					for (VFormObject* object : context->GetCurrentObjects()) {
						const MacRect rect = object->GetRect();
						EXPECT_LE(rect.fRight, windowWidth - 10) << form << " page " << page << ": " << object->GetName().ToUTF8();
						auto* text = dynamic_cast<VFormObject_StaticText*>(object);
						int16_t width = 0, height = 0;
						if (!text || !text->ComputeBestSize(width, height))
							continue;
						++texts;
						EXPECT_LE(width, rect.fRight - rect.fLeft) << form << " page " << page << ": " << object->GetName().ToUTF8();
					}
				}
				context->SetCurrentPage(shown);
			});
			dialog.SetIdlePeriod(-1, 0);
			dialog.RunModal();
			controller->SetIdleWork(nullptr);
			EXPECT_TRUE(looked);
			EXPECT_GT(texts, 10u) << form;
		});
	}
}
