// The printer and print-setting commands as methods call them: the current printer chosen by
// name, the printers and papers listed, options set and read back within their bounds,
// settings kept in a BLOB and loaded again, the process's preview choice, the virtual printer,
// two PDF documents compared.

#include "language/commands/MethodRun.h"
#include "support/TempFolder.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/VPDFConversion.h"
#include "platform/paint/print/VPrintJob.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ulmo;

namespace {

using Case = qztest::MethodCase;

const char* const kWriter = "printer_current_set(\"Document Writer\")\n";

} // namespace

TEST(PrintCommands, PrintersAreChosenByName)
{
	const std::vector<Case> cases = {
		{ "a listed printer becomes current", "printer_current_set(\"Document Writer\")\n$ok:=OK\n$n:=printer_current_get", { "$ok=1", "$n=Document Writer" } },
		{ "an unknown name answers false and keeps the printer",
			"printer_current_set(\"Document Writer\")\nprinter_current_set(\"No Such Printer\")\n$ok:=OK\n$n:=printer_current_get",
			{ "$ok=0", "$n=Document Writer" }, { "<>err=" } },
		{ "the printers are listed with what they are",
			"printer_lists_get($names;$where;$what)\n$ok:=OK\n$i:=array_find($names;\"Document Writer\")\n$model:=$what{$i}\n$found:=$i>0",
			{ "$ok=1", "$found=True", "$model=PDF files" } },
		{ "the document writer's papers in points",
			"printer_current_set(\"Document Writer\")\nprinter_paper_list_get(1;$p;$w;$h)\n$ok:=OK\n$first:=$p{1}\n$w1:=$w{1}\n$h1:=$h{1}",
			{ "$ok=1", "$first=A4", "$w1=595.28", "$h1=841.89" } },
		{ "a selector other than papers fails", "printer_paper_list_get(7;$p)\n$ok:=OK", { "$ok=0" } },
		{ "the virtual printer, with its defaults",
			"print_option_set(4;3)\n$chosen:=_Qz USE VIRTUAL PRINTER(boolean_true)\n$n:=printer_current_get\nprint_option_get(4;$copies)",
			{ "$chosen=True", "$n=Document Writer", "$copies=1" } },
		{ "the virtual printer, settings kept", "print_option_set(4;3)\n$chosen:=_Qz USE VIRTUAL PRINTER(boolean_false)\nprint_option_get(4;$copies)",
			{ "$chosen=True", "$copies=3" } },
	};
	qztest::RunMethodCases(cases);
}

TEST(PrintCommands, OptionsReadBackWithinTheirBounds)
{
	const std::string paper = std::string(kWriter) + "print_option_set(1;\"Letter\")\nprint_option_get(1;$name)\nprint_option_get(1;$w;$h)\n"
		"print_option_set(1;\"Foolscap\")\n$unknown:=OK\nprint_option_set(1;300;400)\nprint_option_get(1;$cw;$ch)";
	const std::vector<Case> cases = {
		{ "no copies print one", "print_option_set(4;0)\n$ok:=OK\nprint_option_get(4;$v)", { "$ok=1", "$v=1" } },
		{ "copies past the top are kept at 999", "print_option_set(4;5000)\nprint_option_get(4;$v)", { "$v=999" } },
		{ "landscape reads back", "print_option_set(2;2)\nprint_option_get(2;$v)\nprint_option_set(2;5)\n$bad:=OK\nprint_option_get(2;$after)",
			{ "$v=2", "$bad=0", "$after=2" } },
		{ "the scale within 1-1000", "print_option_set(3;50)\nprint_option_get(3;$half)\nprint_option_set(3;0)\nprint_option_get(3;$least)",
			{ "$half=50", "$least=1" } },
		{ "the page range, to the end as -1", "print_option_set(15;3;4)\nprint_option_get(15;$a;$b)\nprint_option_set(15;2;0)\nprint_option_get(15;$c;$d)",
			{ "$a=3", "$b=4", "$c=2", "$d=-1" } },
		{ "a paper by name and by size", paper.c_str(),
			{ "$name=Letter", "$w=612", "$h=792", "$unknown=0", "$cw=300", "$ch=400" } },
		{ "the destination file", "print_option_set(9;2;\"/tmp/x.pdf\")\nprint_option_get(9;$kind;$path)\nprint_option_set(9;1)\nprint_option_get(9;$back)",
			{ "$kind=2", "$path=/tmp/x.pdf", "$back=1" } },
		{ "the document name", "print_option_set(12;\"Invoices\")\nprint_option_get(12;$n)", { "$n=Invoices" } },
		{ "10002, unknown names and numbers are refused without an error",
			"print_option_set(10002;1)\n$reserved:=OK\nprint_option_set(\"PDFOptions:Nothing\";1)\n$named:=OK\nprint_option_set(\"Other\";1)\n$other:=OK\n"
			"print_option_get(99;$v)\n$unknown:=OK",
			{ "$reserved=0", "$named=0", "$other=0", "$unknown=0" }, { "<>err=" } },
		{ "the PDF printer's options by name",
			"print_option_set(\"PDFOptions:AutosaveFormat\";14)\n$set:=OK\nprint_option_get(\"PDFOptions:AutosaveFormat\";$f)\n"
			"print_option_set(\"PDFOptions:AutosaveFormat\";3)\n$three:=OK\nprint_option_get(\"PDFOptions:AutosaveFormat\";$after)\n"
			"print_option_set(9;3;\"/tmp/qz-pdf/Out.pdf\")\n$asked:=OK\nprint_option_get(9;$kind)\nprint_option_get(\"PDFOptions:AutosaveFilename\";$name)",
			{ "$set=1", "$f=14", "$three=0", "$after=14", "$asked=1", "$kind=3", "$name=Out" } },
		{ "the defaults print every page once",
			"print_option_set(4;7)\nprint_option_set(15;2;3)\nprint_option_set(1002;0)\n$ok:=OK\nprint_option_get(4;$copies)\nprint_option_get(15;$a;$b)",
			{ "$ok=1", "$copies=1", "$a=1", "$b=-1" } },
	};
	qztest::RunMethodCases(cases);
}

TEST(PrintCommands, SettingsComeBackFromTheirBLOB)
{
	const std::string same = std::string(kWriter) + "print_option_set(2;2)\n$saved:=print_settings_to_blob($b)\nprint_option_set(2;1)\n"
		"$loaded:=print_settings_from_blob($b)\nprint_option_get(2;$o)";
	const std::vector<Case> cases = {
		{ "the same printer answers 1", same.c_str(),
			{ "$saved=1", "$loaded=1", "$o=2" } },
		{ "seven random bytes answer -1", "blob_write_long(123456;$b)\nblob_write_text(\"abc\";$b;3)\n$n:=blob_size($b)\n$r:=print_settings_from_blob($b)",
			{ "$r=-1" }, { "<>err=" } },
		{ "an empty BLOB answers -1", "blob_size_set($b;0)\n$r:=print_settings_from_blob($b)", { "$r=-1" }, { "<>err=" } },
	};
	qztest::RunMethodCases(cases);
}

TEST(PrintCommands, DocumentsAreComparedAndAMissingOneNamed)
{
	qztest::TempFolder folder("qz-print-commands");
	auto write = [&](const std::string& inName, const char* inText) {
		VPrintSettings settings(VPrinter::GetDocumentWriter().Get());
		const std::string path = folder.Path(inName);
		settings.SetPrintDestination(EPrintDestination::kFile, VString(std::string_view(path)));
		VPrintJob job(settings);
		EXPECT_EQ(job.BeginDocument(), VE_OK);
		EXPECT_EQ(job.BeginPage(), VE_OK);
		job.GetGraphicContext()->DrawText(VString(inText), VPoint{ 72, 72 });
		EXPECT_EQ(job.EndDocument(false), VE_OK);
		return path;
	};
	const std::string a = write("a.pdf", "one"), b = write("b.pdf", "one"), c = write("c.pdf", "two");
	const std::string compare = "$o:=_Qz XPS COMPARE(\"" + a + "\";\"" + b + "\")\n$same:=$o.equal\n$o:=_Qz XPS COMPARE(\"" + a + "\";\"" + c + "\")\n$other:=$o.equal";
	const std::vector<Case> cases = {
		{ "a missing file raises its error", "$o:=_Qz XPS COMPARE(\"/nonexistent/a.pdf\";\"/nonexistent/b.pdf\")", { "<>err=-1" } },
		{ "with option 8 the answer names it, nothing raised",
			"$o:=_Qz XPS COMPARE(\"/nonexistent/a.pdf\";\"/nonexistent/b.pdf\";15)\n$t:=$o.fileError",
			{ "$t=file not found: /nonexistent/a.pdf" }, { "<>err=" } },
		{ "two documents compared", compare.c_str(), { "$same=True", "$other=False" }, { "<>err=" } },
	};
	qztest::RunMethodCases(cases, "--dot");
}

TEST(PrintCommands, PostScriptDocumentsAreComparedButForWhenAndByWhomTheyWereMade)
{
	qztest::TempFolder folder("qz-print-commands");
	auto write = [&](const std::string& inName, const char* inText) {
		VPrintSettings settings(VPrinter::GetDocumentWriter().Get());
		const std::string pdf = folder.Path(inName + ".pdf"), ps = folder.Path(inName + ".ps");
		settings.SetPrintDestination(EPrintDestination::kFile, VString(std::string_view(pdf)));
		VPrintJob job(settings);
		EXPECT_EQ(job.BeginDocument(), VE_OK);
		EXPECT_EQ(job.BeginPage(), VE_OK);
		job.GetGraphicContext()->DrawText(VString(inText), VPoint{ 72, 72 });
		EXPECT_EQ(job.EndDocument(false), VE_OK);
		EXPECT_EQ(ConvertPrintedPDF(pdf, ps, EPrintFileFormat::kPostScript), VE_OK);
		return ps;
	};
	const std::string a = write("a", "one"), c = write("c", "two");
	// The same pages printed later, by someone else, under another title.
	std::ifstream in(a, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	std::string copy, line;
	for (std::istringstream lines(text.str()); std::getline(lines, line);) {
		if (line.rfind("%%CreationDate:", 0) == 0)
			line = "%%CreationDate: D:19990101000000";
		copy += line + "\n";
	}
	copy.insert(copy.find('\n') + 1, "%%Title: another\n%%For: someone\n");
	const std::string b = folder.Path("b.ps");
	std::ofstream(b, std::ios::binary) << copy;
	ASSERT_NE(copy, text.str());

	auto compare = [](const std::string& inA, const std::string& inB) { return "$r:=_Qz PS COMPARE(\"" + inA + "\";\"" + inB + "\")"; };
	const std::string same = compare(a, b), other = compare(a, c), pdf = compare(folder.Path("a.pdf"), folder.Path("a.pdf")), missing = compare(a, "/nonexistent/b.ps");
	const std::vector<Case> cases = {
		{ "the same pages", same.c_str(), { "$r=True" }, { "<>err=" } },
		{ "another text", other.c_str(), { "$r=False" }, { "<>err=" } },
		{ "a document that is no PostScript", pdf.c_str(), { "$r=False" }, { "<>err=" } },
		{ "a missing file", missing.c_str(), { "$r=False" }, { "<>err=" } },
	};
	qztest::RunMethodCases(cases, "--dot");
}

TEST(PrintCommands, TheSettingsDialogsAnswerNoWithoutAUserAndRefuseAnUnknownForm)
{
	// Headless, no one answers a dialog: each counts as cancelled.
	const std::vector<Case> cases = {
		{ "every type of 106 is cancelled", "OK:=1\nprint_settings_dialog_show\n$both:=OK\nOK:=1\nprint_settings_dialog_show(1)\n$setup:=OK\nOK:=1\nprint_settings_dialog_show(7)\n$print:=OK",
			{ "$both=0", "$setup=0", "$print=0" }, { "<>err=" } },
		{ "299 of a form found nowhere raises 81", "form_print_settings_dialog(\"No such form\")", { "<>err=81" } },
	};
	qztest::RunMethodCases(cases);
}

TEST(PrintCommands, ThePreviewIsTheProcesssChoice)
{
	const std::vector<Case> cases = {
		{ "set and read back", "$before:=print_preview_get\nprint_preview_set(boolean_true)\n$after:=print_preview_get\n$active:=print_preview_is_active",
			{ "$before=False", "$after=True", "$active=False" } },
	};
	qztest::RunMethodCases(cases);
}
