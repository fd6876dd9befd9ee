// Documents, folders and paths as methods use them: qzlang run in an empty scratch folder,
// which is the database folder of its bare database, so that relative paths land there. The
// fixtures of tests/fixtures/documents (NAME.qz prints NAME.out) and tables of small methods,
// one row an edge case; "{dir}" in an expected line stands for the scratch folder's path.

#include "support/MethodCases.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;
using qztest::ReadFile;

using ScratchSetup = std::function<void(const fs::path&)>;

// One row of a table. fLines must each appear in the output as a whole line and fAbsent must not,
// which is how a row states that an error was not raised. The defaults let a row stop after
// fLines; fSetup prepares the folder with what a method could not make itself, such as a link.
struct DocumentCase {
	const char* fName;
	std::string fMethod;
	std::vector<std::string> fLines;
	std::vector<std::string> fAbsent = {};
	ScratchSetup fSetup = nullptr;
};

const fs::path& DocumentFixtures()
{
	// Built on the first call, so the path is ready however early the fixture names are asked for.
	static const fs::path sFolder = fs::path(QZ_FIXTURES_DIR) / "documents";
	return sFolder;
}

// A scratch folder to run in, and the method files kept apart from it.
class Scratch {
public:
	Scratch()
		: fWork("qz-documents")
		, fMethods("qz-documents-methods")
	{}

	// The canonical path has its symbolic links resolved, so that it can equal the full paths the
	// commands print when the temporary folder is itself reached through a link.
	fs::path Folder() const { return fs::canonical(fWork.GetPath()); }

	// Runs a method file from the scratch folder; standard error is kept with the output.
	std::string RunFile(const fs::path& inMethod, const std::string& inEnvironment = "") const
	{
		std::string catchPath = (fMethods.GetPath() / "catch.qz").string();
		// The stream is a temporary, closed at the end of the statement, so the file is complete
		// before qzlang reads it. The method only copies Error into <>err, which the output then
		// shows as a line such as "<>err=-43".
		std::ofstream(catchPath) << "<>err:=Error\n";
		// inEnvironment stands directly before the program, so it must bring its own ending:
		// assignments end with a space, shell commands with "; ". The cd makes the scratch folder
		// the current one, and the paths are quoted because they pass through a shell.
		return qztest::RunCommand("cd " + Quote(fWork.GetPath().string()) + " && " + inEnvironment + Quote(QZ_QZLANG_PATH) + " run --method Catch=" + Quote(catchPath) + " " + Quote(inMethod.string()) + " 2>&1").fOutput;
	}

	// Runs a method text with the error method "Catch" (<>err:=Error) installed first.
	std::string Run(const std::string& inText, const std::string& inEnvironment = "") const
	{
		fs::path method = fMethods.GetPath() / "m.qz";
		// Catch is installed before the row's text, so an error in its very first command is
		// already caught and the method runs on to its later lines.
		std::ofstream(method) << "error_method_set(\"Catch\")\n"
							  << inText << "\n";
		return RunFile(method, inEnvironment);
	}

private:
	// The method files live in the second folder, so that a listing or a path test in the first
	// finds only what the method or its setup put there.
	qztest::TempFolder fWork;
	qztest::TempFolder fMethods;
};

std::string Expand(std::string inLine, const std::string& inFolder)
{
	// The search resumes behind the inserted path, so a folder name that itself held "{dir}" could
	// not make the loop run forever. 5 is the length of "{dir}": with the folder /tmp/w,
	// "{dir}/a.txt" becomes "/tmp/w/a.txt".
	for (size_t at = inLine.find("{dir}"); at != std::string::npos; at = inLine.find("{dir}", at + inFolder.size()))
		inLine.replace(at, 5, inFolder);
	return inLine;
}

void RunCases(const std::vector<DocumentCase>& inCases)
{
	for (const DocumentCase& c : inCases) {
		// A new scratch folder for each row: names such as a.txt or f come back in many rows and
		// must not meet leftovers of the row before.
		Scratch scratch;
		// An empty std::function tests false, so rows without a setup skip it. The setup has to
		// run before the method that uses its files.
		if (c.fSetup)
			c.fSetup(scratch.Folder());
		std::string folder = scratch.Folder().string();
		// The added line end lets the first line be found like the others. Searching with a line
		// end on both sides matches whole lines, so "$s=1" is not found in "$s=10".
		std::string output = "\n" + scratch.Run(c.fMethod);
		for (const std::string& line : c.fLines)
			EXPECT_NE(output.find("\n" + Expand(line, folder) + "\n"), std::string::npos) << c.fName << ": no line " << Expand(line, folder) << " in" << output;
		for (const std::string& line : c.fAbsent)
			EXPECT_EQ(output.find("\n" + Expand(line, folder) + "\n"), std::string::npos) << c.fName << ": line " << Expand(line, folder) << " in" << output;
	}
}

void WriteFile(const fs::path& inPath, const std::string& inBytes)
{
	// Binary mode writes the bytes as given. The temporary stream closes at the end of the
	// statement, so the content is on hand for whatever runs next.
	std::ofstream(inPath, std::ios::binary) << inBytes;
}

class DocumentFixture : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(DocumentFixture, PrintsTheExpectedVariables)
{
	const std::string& name = GetParam();
	Scratch scratch;
	// RunFile is used and not Run, so no error method is installed for the fixture; Catch is
	// defined, but the fixture must install it itself if it wants it. The whole output is
	// compared, error output included, so one extra message fails the test.
	EXPECT_EQ(scratch.RunFile(DocumentFixtures() / (name + ".qz")), ReadFile(DocumentFixtures() / (name + ".out")));
}

// The fixture's name becomes part of the test's name, and GoogleTest accepts only letters, digits
// and underscores there. A new fixture file has to be named accordingly.
INSTANTIATE_TEST_SUITE_P(Fixtures, DocumentFixture, ::testing::ValuesIn(qztest::FixtureNames(DocumentFixtures())), [](const auto& inInfo) { return inInfo.param; });

// The opening commands report through three channels: the reference they return, OK, and the
// variable Document with the full path chosen. A cancelled choice gives reference 0, OK 0 and an
// empty Document but raises no error, while a missing document raises -43.
TEST(DocumentCommands, OpeningChoosesTheDocument)
{
	// path_kind serves as the check on disk: 1 for a document, 0 for a folder, -43 for nothing
	// there. References print as times: a takes 1 and b takes 2, closing a frees 1, so c gets 1
	// again and d gets 3, shown as 00:00:03.
	RunCases({
		{ "a name without extension is created as a text document", "$d:=document_create(\"report\")\ndocument_close($d)\n$k:=path_kind(\"report.txt\")", { "$k=1", "Document={dir}/report.txt" } },
		{ "a final dot makes a document without extension", "$d:=document_create(\"report.\")\ndocument_close($d)\n$k:=path_kind(\"report\")\n$t:=path_kind(\"report.txt\")", { "$k=1", "$t=-43" } },
		{ "the type TEXT gives the text extension", "$d:=document_create(\"report\";\"TEXT\")\ndocument_close($d)\n$k:=path_kind(\"report.txt\")", { "$k=1" } },
		{ "an unknown type gives its first three letters", "$d:=document_create(\"report\";\"ABCD\")\ndocument_close($d)\n$k:=path_kind(\"report.ABC\")", { "$k=1" } },
		{ "opening a name finds its text document", "document_text_write(\"notes.txt\";\"x\")\n$d:=document_open(\"notes\")\ndocument_close($d)", { "$d=00:00:01", "Document={dir}/notes.txt", "OK=1" } },
		{ "mode 3 chooses the path without opening it", "$d:=document_create(\"new\";3)\n$k:=path_kind(\"new.txt\")", { "$d=00:00:00", "$k=-43", "Document={dir}/new.txt" } },
		{ "an empty path is a cancelled dialog", "$d:=document_open(\"\")\n$ok:=OK", { "$d=00:00:00", "$ok=0", "Document=" }, { "<>err=-43" } },
		{ "an empty path to create asks the file dialog, cancelled headless", "$d:=document_create(\"\")\n$ok:=OK", { "alert: Choose a file (no answer)", "$d=00:00:00", "$ok=0", "Document=" }, { "<>err=-43", "<>err=-37" } },
		{ "opening a missing document fails with -43", "$d:=document_open(\"missing.bin\")\n$ok:=OK", { "<>err=-43", "$ok=0" } },
		{ "appending starts at the end", "$d:=document_create(\"h\")\ndocument_size_set($d;100)\ndocument_close($d)\n$a:=document_append(\"h\")\n$p:=document_position_get($a)\ndocument_close($a)", { "$p=100" } },
		{ "references are the smallest free numbers", "$a:=document_create(\"a\")\n$b:=document_create(\"b\")\ndocument_close($a)\n$c:=document_create(\"c\")\n$d:=document_create(\"d\")", { "$b=00:00:02", "$c=00:00:01", "$d=00:00:03" } },
		{ "a read-only document refuses a new size", "document_text_write(\"r.txt\";\"abc\")\n$d:=document_open(\"r.txt\";2)\ndocument_size_set($d;10)\n$ok:=OK\ndocument_close($d)", { "$ok=0" }, { "<>err=0" } },
	});
}

// An unknown reference is treated differently by command: the position reads -1 and the size 0,
// both with OK at 0, setting a size raises -51, and closing raises nothing.
TEST(DocumentCommands, PositionsAndSizes)
{
	// Positions are held between 0 and the document's size: 30 in a document of 20 bytes ends at
	// 20, and -50 from the current position ends at 0. Anchor 3 counts from the current position,
	// so 5 and then 4 give 9. The unknown anchor 5 leaves the position at 5 and clears OK.
	RunCases({
		{ "past the end stops at the end", "$d:=document_create(\"f\")\ndocument_size_set($d;20)\ndocument_position_set($d;30)\n$p:=document_position_get($d)", { "$p=20", "OK=1" } },
		{ "before the start stops at 0", "$d:=document_create(\"f\")\ndocument_size_set($d;20)\ndocument_position_set($d;-5;2)\ndocument_position_set($d;-50;3)\n$p:=document_position_get($d)", { "$p=0" } },
		{ "from the current position", "$d:=document_create(\"f\")\ndocument_size_set($d;20)\ndocument_position_set($d;5)\ndocument_position_set($d;4;3)\n$p:=document_position_get($d)", { "$p=9" } },
		{ "an unknown anchor changes nothing", "$d:=document_create(\"f\")\ndocument_size_set($d;20)\ndocument_position_set($d;5)\ndocument_position_set($d;1;5)\n$ok:=OK\n$p:=document_position_get($d)", { "$ok=0", "$p=5" } },
		{ "an unknown reference has position -1", "$p:=document_position_get(?00:00:09?)\n$ok:=OK", { "$p=-1", "$ok=0" } },
		{ "an unknown reference has size 0", "$s:=document_size_get(?00:00:09?)\n$ok:=OK", { "$s=0", "$ok=0" } },
		{ "setting the size of an unknown reference raises -51", "document_size_set(?00:00:09?;5)\n$ok:=OK", { "<>err=-51", "$ok=0" } },
		{ "the size of a missing document raises -43", "$s:=document_size_get(\"none.txt\")", { "<>err=-43" } },
		{ "a resource fork is empty", "document_text_write(\"f.txt\";\"abc\")\n$s:=document_size_get(\"f.txt\";*)", { "$s=0" } },
		{ "closing an unknown reference does nothing", "document_close(?00:00:07?)\n$x:=1", { "$x=1" }, { "<>err=-51" } },
	});
}

// The sizes prove which bytes were written, which reading the text back could not. Refused writes
// are followed by path_kind, to show that no document was made or that the folder in the way is
// still a folder.
TEST(DocumentCommands, WholeDocumentText)
{
	// "été" takes 5 bytes in UTF-8 and the mark 3, hence 8; "é" in ISO-8859-1 is one byte without
	// a mark. The size 7 of the line ending row is the mark's 3, the two letters and a line end of
	// 2 bytes. The last row lists without option 8, so even a hidden helper file left beside t.txt
	// would show.
	RunCases({
		{ "written with a mark, read without it", "document_text_write(\"t.txt\";\"été\")\n$t:=document_text_read(\"t.txt\")\n$s:=document_size_get(\"t.txt\")", { "$t=été", "$s=8" } },
		{ "another set is read back in that set", "document_text_write(\"t.txt\";\"é\";\"ISO-8859-1\")\n$s:=document_size_get(\"t.txt\")\n$t:=document_text_read(\"t.txt\";\"ISO-8859-1\")", { "$s=1", "$t=é" } },
		{ "a mark decides the set when none is given", "document_text_write(\"t.txt\";\"ab\";\"UTF-16LE\")\n$t:=document_text_read(\"t.txt\")", { "$t=ab" } },
		{ "an unknown set name raises -10512 and reads nothing", "document_text_write(\"t.txt\";\"x\")\n$t:=document_text_read(\"t.txt\";\"no-such-set\")", { "<>err=-10512" }, { "$t=x" } },
		{ "a set of 0 raises -10512 and writes nothing", "document_text_write(\"t.txt\";\"x\";0)\n$k:=path_kind(\"t.txt\")", { "<>err=-10512", "$k=-43" } },
		{ "a missing document raises -43", "$t:=document_text_read(\"none.txt\")", { "<>err=-43" } },
		{ "a write that cannot be made is reported", "document_text_write(\"no/such/folder/t.txt\";\"x\")", { "<>err=-43" } },
		{ "line endings of the text become the document's", "document_text_write(\"t.txt\";\"a\\rb\";\"UTF-8\";4)\n$s:=document_size_get(\"t.txt\")", { "$s=7" } },
		{ "writing over a folder is reported", "folder_create(\"d\")\ndocument_text_write(\"d\";\"x\")\n$k:=path_kind(\"d\")", { "<>err=-48", "$k=0" } },
		{ "replacing a document keeps its name and content whole", "folder_create(\"d\")\ndocument_text_write(\"d/t.txt\";\"first\")\ndocument_text_write(\"d/t.txt\";\"second\")\n$t:=document_text_read(\"d/t.txt\")\narray_declare_text($f;0)\nfolder_documents_list(\"d\";$f)", { "$t=second", "$f=[t.txt]" } },
	});
}

// A write cut short by the file size limit (the signal it sends ignored, as a full disk
// would): the command reports it and the document keeps its old content.
TEST(DocumentCommands, FailedWriteLeavesTheOldContent)
{
	// The old document and the method file are written by the test process itself, outside the
	// shell that sets the limit, so only qzlang is held back by it.
	Scratch scratch;
	WriteFile(scratch.Folder() / "t.txt", "old");
	// An ignored signal stays ignored in the program the shell starts, so the oversized write
	// fails with an error and does not kill qzlang. Shells count the limit in blocks of 512 or
	// 1024 bytes, so 8 blocks are 4096 or 8192 bytes, and 20000 characters exceed both.
	std::string output = "\n" + scratch.Run("document_text_write(\"t.txt\";\"" + std::string(20000, 'n') + "\")", "trap '' XFSZ; ulimit -f 8; ");
	// Any error number will do here; what matters is that the failure reaches the error method.
	EXPECT_NE(output.find("\n<>err="), std::string::npos) << output;
	EXPECT_EQ(ReadFile(scratch.Folder() / "t.txt"), "old");
}

// A final separator demands a folder: "x/" is nothing when x is a document, while "f" without a
// separator is still recognised as a folder. A missing parent raises -120 and an existing folder
// -48.
TEST(FolderCommands, CreatingAndTesting)
{
	// Backslashes are escaped twice, once for C++ and once for the method's text, so the four in
	// the last row reach path_kind as a single one before f.
	RunCases({
		{ "an existing folder raises -48", "folder_create(\"f\")\nfolder_create(\"f\")\n$ok:=OK", { "<>err=-48", "$ok=0" } },
		{ "the star makes every missing level", "folder_create(\"f\")\nfolder_create(\"f/a/b/c\";*)\n$k:=path_kind(\"f/a/b/c/\")", { "$k=0", "OK=1" } },
		{ "without the star a missing parent fails", "folder_create(\"f/a/b\")\n$ok:=OK", { "<>err=-120", "$ok=0" } },
		{ "a folder without its separator is a folder", "folder_create(\"f\")\n$k:=path_kind(\"f\")", { "$k=0" } },
		{ "a final dot is tried without it", "document_text_write(\"x\";\"1\")\n$k:=path_kind(\"x.\")", { "$k=1" } },
		{ "a document named with a separator is nothing", "document_text_write(\"x\";\"1\")\n$k:=path_kind(\"x/\")", { "$k=-43" } },
		{ "an empty path is nothing", "$k:=path_kind(\"\")", { "$k=-43" } },
		{ "an absolute path is taken as it is", "$k:=path_kind(\"/\")", { "$k=0" } },
		{ "a leading backslash is dropped", "folder_create(\"f\")\n$k:=path_kind(\"\\\\f\")", { "$k=0" } },
	});
}

TEST(FolderCommands, Listing)
{
	// The tree holds a visible and an invisible document at the top, documents one and two levels
	// down, and one inside an invisible folder. t/s/u is made first, with the star, because the
	// documents after it need their folders. The text ends by declaring $f, so the rows can go
	// straight to the listing.
	const std::string tree = "folder_create(\"t/s/u/\";*)\nfolder_create(\"t/.h/\")\ndocument_text_write(\"t/a.txt\";\"1\")\ndocument_text_write(\"t/s/b.txt\";\"1\")\ndocument_text_write(\"t/s/u/c.txt\";\"1\")\ndocument_text_write(\"t/.i\";\"1\")\ndocument_text_write(\"t/.h/d.txt\";\"1\")\narray_declare_text($f;0)\n";
	// The options add up: 1 goes into sub-folders, 2 gives full paths, 8 leaves out invisible
	// items. With 1+8 the document t/.h/d.txt is missing from the result, so an invisible folder
	// is not entered either. Volumes differ between machines, so those rows check only relations:
	// the root is found somewhere, and used plus free make up the size.
	RunCases({
		{ "the top folder's documents by name", (tree + "folder_documents_list(\"t\";$f;8)\n$n:=array_size($f)"), { "$f=[a.txt]" } },
		{ "invisible items unless asked not to", (tree + "folder_documents_list(\"t\";$f)\narray_sort($f)"), { "$f=[.i;a.txt]" } },
		{ "recursive: sub-folders by a path that starts with a separator", (tree + "folder_documents_list(\"t\";$f;1+8)"), { "$f=[a.txt;/s/b.txt;/s/u/c.txt]" } },
		{ "recursive and absolute: full paths", (tree + "folder_documents_list(\"t\";$f;1+2+8)"), { "$f=[{dir}/t/a.txt;{dir}/t/s/b.txt;{dir}/t/s/u/c.txt]" } },
		{ "sub-folders, invisible ones too", (tree + "folder_subfolders_list(\"t\";$f)\narray_sort($f)"), { "$f=[.h;s]" } },
		{ "a missing folder raises -120", "array_declare_text($f;0)\nfolder_documents_list(\"none\";$f)\n$ok:=OK", { "<>err=-120", "$ok=0" } },
		{ "volumes hold the root", "array_declare_text($v;0)\nvolume_names_get($v)\n$root:=array_find($v;\"/\")", {}, { "$root=-1" } },
		{ "the root volume has a size", "volume_attributes_get(\"/\";$size;$used;$free)\n$ok:=($size>0)&($size=($used+$free))", { "$ok=True", "OK=1" } },
		{ "a volume that is none raises -35", "volume_attributes_get(\"/no/such/volume\";$size;$used;$free)\n$ok:=OK", { "<>err=-35", "$size=0", "$ok=0" } },
	});
}

// Every command sets OK anew, so rows with two steps copy it into $no or $ok before the next
// command runs, and the printed OK belongs to the last one.
TEST(FolderCommands, CopyMoveDelete)
{
	// Refusals are checked together with their effect: without the star b.txt still reads "old",
	// and a folder copied into its own sub-folder leaves no f/g/f behind. For folder_delete,
	// option 0 refuses a folder with contents and reports a missing one, option 1 does neither,
	// and option 2 raises -9852 and keeps the folder.
	RunCases({
		{ "a copy onto a document needs the star", "document_text_write(\"a.txt\";\"new\")\ndocument_text_write(\"b.txt\";\"old\")\ndocument_copy(\"a.txt\";\"b.txt\")\n$no:=OK\n$t1:=document_text_read(\"b.txt\")\ndocument_copy(\"a.txt\";\"b.txt\";\"\";*)\n$t2:=document_text_read(\"b.txt\")",
			{ "$no=0", "$t1=old", "$t2=new", "OK=1" } },
		{ "a copy to a new document", "document_text_write(\"a.txt\";\"x\")\ndocument_copy(\"a.txt\";\"c.txt\")\n$k:=path_kind(\"c.txt\")", { "$k=1", "OK=1" } },
		{ "a new name with the star", "document_text_write(\"a.txt\";\"x\")\nfolder_create(\"d\")\ndocument_copy(\"a.txt\";\"d\";\"e.txt\";*)\n$k:=path_kind(\"d/e.txt\")", { "$k=1", "OK=1" } },
		{ "a folder onto a document raises -37", "folder_create(\"f\")\ndocument_text_write(\"a.txt\";\"x\")\ndocument_copy(\"f/\";\"a.txt\")\n$ok:=OK", { "<>err=-37", "$ok=0" } },
		{ "a folder into a folder, under a new name", "folder_create(\"f/g\";*)\ndocument_text_write(\"f/g/a.txt\";\"x\")\nfolder_create(\"d\")\ndocument_copy(\"f/\";\"d/\";\"h\")\n$k:=path_kind(\"d/h/g/a.txt\")", { "$k=1", "OK=1" } },
		{ "a folder never into itself", "folder_create(\"f/g\";*)\ndocument_copy(\"f/\";\"f/g/\")\n$ok:=OK\n$k:=path_kind(\"f/g/f\")", { "$ok=0", "$k=-43" } },
		{ "a missing source raises -43", "document_copy(\"none.txt\";\"b.txt\")\n$ok:=OK", { "<>err=-43", "$ok=0" } },
		{ "moving renames", "document_text_write(\"a.txt\";\"x\")\ndocument_move(\"a.txt\";\"b.txt\")\n$a:=path_kind(\"a.txt\")\n$b:=path_kind(\"b.txt\")", { "$a=-43", "$b=1", "OK=1" } },
		{ "moving a missing document raises -43", "document_move(\"a.txt\";\"b.txt\")\n$ok:=OK", { "<>err=-43", "$ok=0" } },
		{ "deleting a missing document raises -43", "document_delete(\"a.txt\")\n$ok:=OK", { "<>err=-43", "$ok=0" } },
		{ "a folder with contents needs option 1", "folder_create(\"f\")\ndocument_text_write(\"f/a.txt\";\"x\")\nfolder_delete(\"f\")\n$no:=OK\nfolder_delete(\"f\";1)\n$k:=path_kind(\"f\")", { "$no=0", "$k=-43", "OK=1" } },
		{ "option 1 on a missing folder succeeds silently", "folder_delete(\"none\";1)", { "OK=1" }, { "<>err=-120" } },
		{ "option 0 on a missing folder raises -120", "folder_delete(\"none\")\n$ok:=OK", { "<>err=-120", "$ok=0" } },
		{ "any other option raises -9852", "folder_create(\"f\")\nfolder_delete(\"f\";2)\n$k:=path_kind(\"f\")", { "<>err=-9852", "$k=0" } },
	});
}

TEST(FolderCommands, LinksOutOfTheTreeAreNeverFollowed)
{
	// The link's target lies in a folder of its own, declared outside the rows, so it lasts
	// through both runs and can be examined after them.
	qztest::TempFolder outside("qz-documents-outside");
	WriteFile(outside.GetPath() / "keep.txt", "keep");
	// The setup captures outside by reference, which holds because RunCases calls it before this
	// test returns. It runs once per row, as each row has a new scratch folder and needs its own
	// link at t/s/out.
	ScratchSetup link = [&](const fs::path& inFolder) {
		fs::create_directories(inFolder / "t" / "s");
		WriteFile(inFolder / "t" / "s" / "a.txt", "1");
		fs::create_directory_symlink(outside.GetPath(), inFolder / "t" / "s" / "out");
	};
	// If the walk did follow the link, the document would be listed by its path below t,
	// "/s/out/keep.txt"; array_find gives -1 when it is not there.
	RunCases({
		{ "the walk does not enter a linked folder", "array_declare_text($f;0)\nfolder_documents_list(\"t\";$f;1)\n$n:=array_find($f;\"/s/out/keep.txt\")", { "$n=-1" }, {}, link },
		{ "deleting a tree removes the link, not its target", "folder_delete(\"t\";1)\n$k:=path_kind(\"t\")", { "$k=-43", "OK=1" }, {}, link },
	});
	// The second row only shows that t is gone. That the deletion stopped at the link is proved
	// here, by the target's content.
	EXPECT_EQ(ReadFile(outside.GetPath() / "keep.txt"), "keep");
}

// The arguments are locked, invisible, creation date and time, then modification date and time.
// Only the modification pair is compared with what was set; the creation pair is read but not
// asserted.
TEST(FolderCommands, Properties)
{
	// The first row locks and dates the document in a single call, so the lock must not keep the
	// dates from being stored. Reading a missing document gives False and zero dates besides
	// raising -43, so the variables hold defined values after a failure.
	RunCases({
		{ "locked with new dates keeps both",
			"document_text_write(\"a.txt\";\"x\")\ndocument_properties_set(\"a.txt\";boolean_true;boolean_false;!2020-01-02!;?10:00:00?;!2021-03-04!;?11:12:13?)\n$set:=OK\ndocument_properties_get(\"a.txt\";$locked;$invisible;$cd;$ct;$md;$mt)",
			{ "$set=1", "$locked=True", "$invisible=False", "$md=2021-03-04", "$mt=11:12:13", "OK=1" } },
		{ "a locked document cannot be deleted", "document_text_write(\"a.txt\";\"x\")\ndocument_properties_set(\"a.txt\";boolean_true;boolean_false;!00-00-00!;?00:00:00?;!00-00-00!;?00:00:00?)\ndocument_delete(\"a.txt\")\n$k:=path_kind(\"a.txt\")", { "<>err=-47", "$k=1" } },
		{ "a name starting with a dot is invisible", "document_text_write(\".a\";\"x\")\ndocument_properties_get(\".a\";$locked;$invisible;$cd;$ct;$md;$mt)", { "$invisible=True", "$locked=False" } },
		{ "a missing document gives empty values", "document_properties_get(\"none\";$locked;$invisible;$cd;$ct;$md;$mt)\n$ok:=OK", { "<>err=-43", "$locked=False", "$md=0000-00-00", "$mt=00:00:00", "$ok=0" } },
	});
}

// These rows work on the text of a path alone; none of them creates the documents or folders it
// names.
TEST(PathCommands, PathObjects)
{
	// The extension starts at the last dot, unless that dot begins the name: "doc.tar.gz" splits
	// into "doc.tar" and ".gz", but ".profile", "." and ".." stay whole. Building supplies what is
	// left out, so "a", "b" and "txt" give "a/b.txt". It also follows the parent's separator: "a\"
	// with the folder b gives "a\b\".
	RunCases({
		{ "a document with two extensions", "$p:=path_parse(\"/Users/doc.tar.gz\")", { "$p={\"parentFolder\":\"/Users/\",\"name\":\"doc.tar\",\"extension\":\".gz\",\"isFolder\":false}" } },
		{ "a folder", "$p:=path_parse(\"/Users/\")", { "$p={\"parentFolder\":\"/\",\"name\":\"Users\",\"extension\":\"\",\"isFolder\":true}" } },
		{ "two dots are a name", "$p:=path_parse(\"..\")", { "$p={\"parentFolder\":\"\",\"name\":\"..\",\"extension\":\"\",\"isFolder\":false}" } },
		{ "one dot is a name", "$p:=path_parse(\"a/.\")", { "$p={\"parentFolder\":\"a/\",\"name\":\".\",\"extension\":\"\",\"isFolder\":false}" } },
		{ "a leading dot is part of the name", "$p:=path_parse(\"a/.profile\")", { "$p={\"parentFolder\":\"a/\",\"name\":\".profile\",\"extension\":\"\",\"isFolder\":false}" } },
		{ "an empty path", "$p:=path_parse(\"\")", { "$p={\"parentFolder\":\"\",\"name\":\"\",\"extension\":\"\",\"isFolder\":false}" } },
		{ "a folder with an extension", "$p:=path_parse(\"x/b.app/\";1)", { "$p={\"parentFolder\":\"x/\",\"name\":\"b\",\"extension\":\".app\",\"isFolder\":true}" } },
		{ "built with a slash parent", "$t:=path_build(object_create(\"parentFolder\";\"a/\";\"name\";\"b\";\"isFolder\";boolean_true))", { "$t=a/b/" } },
		{ "a parent without separator gets one", "$t:=path_build(object_create(\"parentFolder\";\"a\";\"name\";\"b\";\"extension\";\"txt\"))", { "$t=a/b.txt" } },
		{ "a backslash parent keeps backslashes", "$t:=path_build(object_create(\"parentFolder\";\"a\\\\\";\"name\";\"b\";\"isFolder\";boolean_true))", { "$t=a\\b\\" } },
		{ "parse then build gives the path back", "$t:=path_build(path_parse(\"/x/y.z/n.e\"))", { "$t=/x/y.z/n.e" } },
	});
}

// Shortcuts get the extension .lnk when the name lacks it, both when made and when resolved, so
// "s" and "s.lnk" mean the same file. A resolved folder ends with a separator. When resolving
// fails, the path comes back as it was given, "a" and not "a.lnk", with OK at 0.
TEST(PathCommands, StylesShortcutsAndTypes)
{
	// Encoding works on the UTF-8 bytes, so é becomes %C3%A9, and it leaves the separators alone.
	// Decoding keeps "%zz" as it is, since zz is no hexadecimal number. Setting a document's type
	// changes its extension on disk: y.txt with the mapped type QQQQ is found as y.qqq, and with
	// the unknown type abc as y.abc.
	RunCases({
		{ "a relative path becomes a full path", "$t:=path_to_posix(\"a b/c\")", { "$t={dir}/a b/c" } },
		{ "the star encodes it", "$t:=path_to_posix(\"/a b/é\";*)", { "$t=/a%20b/%C3%A9" } },
		{ "the star decodes first", "$t:=path_from_posix(\"/a%20b/%C3%A9%zz\";*)", { "$t=/a b/é%zz" } },
		{ "without the star nothing changes", "$t:=path_from_posix(\"a%20b\")", { "$t=a%20b" } },
		{ "a shortcut to a document resolves to it", "document_text_write(\"a.txt\";\"x\")\nshortcut_create(\"a.txt\";\"s\")\n$made:=OK\n$k:=path_kind(\"s.lnk\")\nshortcut_resolve(\"s\";$target)", { "$made=1", "$k=1", "$target={dir}/a.txt", "OK=1" } },
		{ "a shortcut to a folder", "folder_create(\"f\")\nshortcut_create(\"f\";\"s.lnk\")\nshortcut_resolve(\"s.lnk\";$target)", { "$target={dir}/f/", "OK=1" } },
		{ "a missing target makes nothing", "shortcut_create(\"none\";\"s\")\n$ok:=OK\n$k:=path_kind(\"s.lnk\")", { "$ok=0", "$k=-43" } },
		{ "a document that is no shortcut", "document_text_write(\"a.lnk\";\"x\")\nshortcut_resolve(\"a\";$target)\n$ok:=OK", { "$target=a", "$ok=0" } },
		{ "a known extension gives its type", "$t:=document_type_get(\"x.TXT\")", { "$t=TEXT", "OK=1" } },
		{ "an unknown extension is given back", "$t:=document_type_get(\"x.qqq\")", { "$t=qqq" } },
		{ "a mapped type is known", "document_type_map(\"QQQQ\";\"qqq\";\"Q documents\")\n$t:=document_type_get(\"x.qqq\")\ndocument_text_write(\"y.txt\";\"1\")\ndocument_type_set(\"y.txt\";\"QQQQ\")\n$k:=path_kind(\"y.qqq\")", { "$t=QQQQ", "$k=1" } },
		{ "a type of three letters raises 65", "document_type_map(\"QQQ\";\"qqq\";\"Q\")", { "<>err=65" } },
		{ "an unknown type is used as the extension", "document_text_write(\"y.txt\";\"1\")\ndocument_type_set(\"y.txt\";\"abc\")\n$k:=path_kind(\"y.abc\")", { "$k=1", "OK=1" } },
		{ "the creator commands only succeed", "$c:=document_creator_get(\"x\")\ndocument_creator_set(\"x\";\"y\")", { "$c=", "OK=1" } },
	});
}

// The desktop's handler (a recording xdg-open on PATH) receives the folder to show as one
// argument, spaces and quotes included; nothing found asks it nothing.
TEST(PathCommands, ShowOnDiskOpensTheFolderThatShowsIt)
{
	Scratch scratch;
	// The replacement handler and its record stay outside the scratch folder, so they cannot mix
	// with the items being shown.
	qztest::TempFolder tools("qz-show-on-disk");
	fs::path record = tools.GetPath() / "record";
	{
		// The inner block closes the stream before the script is used. An unfinished script would
		// record nothing, and Linux refuses to execute a file that is still open for writing.
		std::ofstream script(tools.GetPath() / "xdg-open");
		// The count of arguments is recorded next to the first one: a path split at its space
		// would show a number above 1. The record is opened for appending, as several launches
		// write to it.
		script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " << Quote(record.string()) << "\n";
	}
	// A new file is not executable, and the search along PATH needs one that is.
	fs::permissions(tools.GetPath() / "xdg-open", fs::perms::owner_all);
	fs::create_directories(scratch.Folder() / "a \"b\"" / "c");
	WriteFile(scratch.Folder() / "a \"b\"" / "d.txt", "x");
	// A document and a folder are shown through the folder that holds them; with the star the
	// folder itself is opened. OK is copied after each call because the next one overwrites it.
	// The tools folder comes first in PATH, so its xdg-open is found before an installed one.
	std::string output = "\n" + scratch.Run("path_show_on_disk(\"a \\\"b\\\"/d.txt\")\n$doc:=OK\n"
											"path_show_on_disk(\"a \\\"b\\\"/c/\")\n$folder:=OK\n"
											"path_show_on_disk(\"a \\\"b\\\"/c/\";*)\n$opened:=OK\n"
											"path_show_on_disk(\"none.txt\")\n$none:=OK",
							 "PATH=" + Quote(tools.GetPath().string()) + ":\"$PATH\" ");
	for (const char* line : { "$doc=1", "$folder=1", "$opened=1", "$none=0" })
		EXPECT_NE(output.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in" << output;
	// The handler is not waited for: give it a moment to write.
	const std::string folder = (scratch.Folder() / "a \"b\"").string();
	// Only the length of this text is used, to know when the three launches have written; the
	// order of its lines does not matter.
	const std::string expected = "1|" + folder + "/\n1|" + folder + "/\n1|" + folder + "/c/\n";
	std::string recorded;
	// Up to 300 reads with pauses of 10 milliseconds wait about 3 seconds at most, and the loop
	// ends as soon as enough bytes are there. If the time runs out, the comparison below fails and
	// prints what was recorded.
	for (int i = 0; i < 300 && recorded.size() < expected.size(); ++i) {
		recorded = ReadFile(record);
		if (recorded.size() < expected.size())
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	// The launches are not waited for, so their lines may come in any order.
	std::vector<std::string> lines;
	// Only lines closed by a line end are taken, so a launch caught in the middle of writing does
	// not count as a line.
	for (size_t at = 0, end; (end = recorded.find('\n', at)) != std::string::npos; at = end + 1)
		lines.push_back(recorded.substr(at, end - at));
	// Sorting makes the order of arrival irrelevant. A text sorts before a longer one that starts
	// with it, so both lines ending in the shown folder come before the one ending in "/c/", as
	// the expected list has them.
	std::sort(lines.begin(), lines.end());
	EXPECT_EQ(lines, (std::vector<std::string>{ "1|" + folder + "/", "1|" + folder + "/", "1|" + folder + "/c/" })) << recorded;
}
