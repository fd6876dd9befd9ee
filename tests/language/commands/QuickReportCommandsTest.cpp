// The quick report commands as methods call them: offscreen reports by area ID, their errors
// (9850 for no report, 9850 + N for parameter N), columns, cells, rows, sorts, destinations,
// the selection, header and footer, and a report kept in a BLOB and loaded again.

#include "language/commands/MethodRun.h"

#include <gtest/gtest.h>

namespace {

// Most cases start with a cross table: three columns without data, whose titles and cells the
// commands reach without a structure.
using Case = qztest::MethodCase;

} // namespace

// Covers how reports are numbered and which number a refused call leaves in <>err. The number
// follows the position of the bad argument, with the report ID as parameter 1, so moving an
// argument in a command changes the errors expected here.
TEST(QuickReportCommands, AreasAndTheirErrors)
{
	// IDs count up from 0x70000001, which is 1879048193. An empty source is the third argument of
	// report_column_insert, hence 9853; the 31-element array is the second of report_sorts_set,
	// hence 9852. A refused call leaves the report as it was: the cross table still has 3 columns
	// and the kind still reads 1. Area 0 is accepted for a document name, and as that method never
	// sets <>err to 0 first, its $e0 is an empty text rather than 0.
	const std::vector<Case> cases = {
		{ "the first report's ID", "$r:=report_create\n$r2:=report_create", { "$r=1879048193", "$r2=1879048194" } },
		{ "an unknown report raises 9850", "$n:=report_column_count(12)\n$e:=<>err", { "$e=9850" }, { "$n=" } },
		{ "a deleted report is gone", "$r:=report_create\nreport_delete($r)\n$n:=report_column_count($r)\n$e:=<>err", { "$e=9850" } },
		{ "an empty column source raises 9853", "$r:=report_create\nreport_column_insert($r;1;\"\")\n$e:=<>err", { "$e=9853" } },
		{ "31 sort columns raise 9852", "$r:=report_create\narray_declare_long($c;31)\nreport_sorts_set($r;$c)\n$e:=<>err", { "$e=9852" } },
		{ "a cross table keeps its first three columns", "$r:=report_create\nreport_kind_set($r;2)\n" "report_column_delete($r;2)\n$e:=<>err\n$n:=report_column_count($r)", { "$e=9852", "$n=3" } },
		{ "a kind other than 1 or 2 raises 9852", "$r:=report_create\nreport_kind_set($r;3)\n$e:=<>err\n$k:=report_kind_get($r)", { "$e=9852", "$k=1" } },
		{ "an unknown info selector raises 9852", "$r:=report_create\n$v:=report_info_get($r;8)\n$e:=<>err", { "$e=9852" } },
		{ "a document name for no report raises 9850, for the package none", "report_document_name_set(0;\"Sales\")\n$e0:=value_to_text(<>err)\nreport_document_name_set(12;\"Sales\")\n$e:=<>err", { "$e0=", "$e=9850" } },
	};
	qztest::RunMethodCases(cases);
}

// Writes each part of a report and reads it back, with a neighbour left untouched or an index out
// of range beside it, so that a value stored in the wrong place shows up as well as one that is
// lost.
TEST(QuickReportCommands, ColumnsCellsAndRows)
{
	// A cell holds either a text or a number of operations: after "Total" the operations read 0,
	// after 33 the text reads empty. Borders are set as a sum of bits, so 1+32 gives both lines
	// the value 4 and the colour 0x00112233, which is 1122867; border 2, not in the sum, reads 0
	// and colour -1. Reading with 3, which is 1+2, raises 9854 for the fourth parameter. <>err is
	// set to 0 between two failures so that the first number cannot stand in for a second error
	// that was not raised.
	const std::vector<Case> cases = {
		{ "the kind answers plus one", "$r:=report_create\nreport_kind_set($r;2)\n" "$k:=report_kind_get($r)\n$n:=report_column_count($r)", { "$k=2", "$n=3" } },
		{ "of two equal titles the higher column is found",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_column_set($r;1;\"Year\";\"\";0;-1;1;\"\")\nreport_column_set($r;3;\"Year\";\"\";0;80;0;\"\")\n$f:=report_column_find($r;\"Year\")\n$none:=report_column_find($r;\"Town\")\n"
					 "report_column_get($r;3;$t;$s;$h;$w;$rep;$fmt)\nreport_column_get($r;1;$t1;$s1;$h1;$w1;$rep1;$fmt1)",
			{ "$f=3", "$none=-1", "$t=Year", "$w=80", "$rep=0", "$w1=-1", "$rep1=1" } },
		{ "a cell's text, or its operations as a number",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_cell_set($r;3;2;\"Total\")\nreport_cell_get($r;3;2;$ops;$text)\nreport_cell_set($r;3;1;33)\nreport_cell_get($r;3;1;$ops1;$text1)\nreport_cell_get($r;3;4;$x;$y)\n$e:=<>err",
			{ "$text=Total", "$ops=0", "$ops1=33", "$text1=", "$e=9853" } },
		{ "row flags and spacings",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_row_flag_set($r;-1;boolean_true)\n$h:=report_row_flag_get($r;-1)\n$d:=report_row_flag_get($r;-2)\nreport_row_setting_set($r;1;32000)\nreport_row_setting_get($r;1;$s)\nreport_row_setting_set($r;-1;5)\n$e:=<>err",
			{ "$h=True", "$d=False", "$s=32000", "$e=9852" } },
		{ "text attributes are the cell's border lines",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_text_attribute_set($r;2;1;1+32;4;0x00112233)\nreport_text_attribute_get($r;2;1;32;$v;$c)\nreport_text_attribute_get($r;2;1;2;$v2;$c2)\n"
			"report_text_attribute_set($r;2;1;1;5)\n$e5:=<>err\n<>err:=0\nreport_text_attribute_get($r;2;1;3;$x)\n$e4:=<>err\nreport_text_attribute_get($r;2;1;32;$still)",
			{ "$v=4", "$c=1122867", "$v2=0", "$c2=-1", "$e5=9855", "$e4=9854", "$still=4" } },
		{ "sorts keep their order",
			"$r:=report_create\nreport_kind_set($r;2)\n" "array_declare_long($c;2)\n$c{1}:=1\n$c{2}:=2\narray_declare_long($o;2)\n$o{1}:=-1\n$o{2}:=1\nreport_sorts_set($r;$c;$o)\nreport_sorts_get($r;$cols;$ords)\n$c1:=$cols{1}\n$o1:=$ords{1}\n$o2:=$ords{2}\n$size:=array_size($cols)",
			{ "$c1=1", "$o1=-1", "$o2=1", "$size=2" } },
	};
	qztest::RunMethodCases(cases);
}

// Checks what a report keeps besides its cells, including reads that change state:
// report_is_modified returns the stored 7 and leaves 0 behind, so a second call gives another
// answer.
TEST(QuickReportCommands, SelectionDestinationHeaderAndBlob)
{
	// The file name is given without a folder and reads back as a full path, so the test checks
	// just its leading "/" and its last 8 characters, "/out.txt", as the folder depends on where
	// the test runs. Kind 3 is refused with 9852 and the destination stays 2. The header's height
	// of 25 is what an untouched band reads after the footer was given 40. Before the load, $r2 is
	// made a cross table with three columns; ending at kind 1 with no columns shows that the load
	// replaced them although the table is lacking.
	const std::vector<Case> cases = {
		{ "the modified slot is read once", "$r:=report_create\nreport_info_set($r;-100;7)\n$a:=report_is_modified($r)\n$b:=report_is_modified($r)", { "$a=7", "$b=0" } },
		{ "a cleared selection reads -1", "$r:=report_create\nreport_kind_set($r;2)\n" "report_selection_set($r;1;1;2;2)\nreport_selection_get($r;$l;$t;$rt;$b)\nreport_selection_set($r;-1;-1;-1;-1)\nreport_selection_get($r;$l2;$t2;$rt2;$b2)",
			{ "$l=1", "$rt=2", "$b=2", "$l2=-1", "$t2=-1", "$rt2=-1", "$b2=-1" } },
		{ "destinations by the language's kinds",
			"$r:=report_create\nreport_destination_set($r;2;\"out.txt\")\nreport_destination_get($r;$k;$p)\nreport_destination_set($r;3)\n$e:=<>err\nreport_destination_get($r;$k2)\nreport_destination_set($r;5;\"p.html\")\n$t:=report_html_template_get($r)\n$has:=text_find(\"#QzQRRow\";$t)>0\n"
			"$full:=(text_length($p)>8)&(text_substring($p;1;1)=\"/\")&(text_substring($p;text_length($p)-7)=\"/out.txt\")",
			{ "$k=2", "$full=True", "$e=9852", "$k2=2", "$has=True" } },
		{ "a printer given \"*\" reads it back while it prints without its dialog",
			"$r:=report_create\nreport_destination_set($r;1;\"*\")\nreport_destination_get($r;$k;$p)\nreport_destination_set($r;1)\nreport_destination_get($r;$k2;$p2)",
			{ "$k=1", "$p=*", "$k2=1", "$p2=" } },
		{ "header and footer texts and heights",
			"$r:=report_create\nreport_header_footer_set($r;2;\"l\";\"c\";\"#p\";40)\nreport_header_footer_get($r;2;$a;$b;$c;$h)\nreport_header_footer_get($r;1;$a1;$b1;$c1;$h1)\nreport_header_footer_get($r;3;$x;$y;$z;$w)\n$e:=<>err",
			{ "$c=#p", "$h=40", "$h1=25", "$e=9852" } },
		{ "a report kept in a BLOB names its table, which a run without a structure lacks",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_column_set($r;2;\"City\";\"\";0;60;1;\"\")\nreport_save_to_blob($r;$blob)\n$size:=blob_size_get($blob)\n$first:=$blob{0}\n$fourth:=$blob{3}\n"
			"$r2:=report_create\nreport_kind_set($r2;2)\nreport_load_from_blob($r2;$blob)\n$k:=report_kind_get($r2)\n$n:=report_column_count($r2)",
			{ "$first=128", "$fourth=2", "$k=1", "$n=0" } },
	};
	qztest::RunMethodCases(cases);
}

// The arguments are the report, the column, the row, the property and then the value, so a bad
// column raises 9852, a bad row 9853, a bad property 9854 and a bad value 9855.
TEST(QuickReportCommands, FontPropertiesOfCellsAndPageBands)
{
	// Row 2 still reads size 12 after row 1 was given 10, so a change stays within its cell.
	// Alignment 3 is stored and 4 is refused, which leaves 3 in place. Colours are written in
	// hexadecimal and read as decimal numbers: 0x00445566 comes back as 4478310. Rows -4 and -5
	// take column 0 and are kept apart: size 9 for the header leaves the footer at 12, and the
	// footer's "Times" is read back by itself.
	const std::vector<Case> cases = {
		{ "size, styles, alignment and name of one cell",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_font_property_set($r;2;1;2;10)\nreport_font_property_set($r;2;1;4;1)\nreport_font_property_set($r;2;1;7;2)\nreport_font_property_set($r;2;1;10;\"Courier\")\n"
			"$size:=report_font_property_get($r;2;1;2)\n$bold:=report_font_property_get($r;2;1;3)\n$italic:=report_font_property_get($r;2;1;4)\n$align:=report_font_property_get($r;2;1;7)\n$name:=report_font_property_get($r;2;1;10)\n"
			"$other:=report_font_property_get($r;2;2;2)\n$one:=report_font_property_get($r;2;1;1)",
			{ "$size=10", "$bold=0", "$italic=1", "$align=2", "$name=Courier", "$other=12", "$one=0" } },
		{ "colours cross back as they were given",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_font_property_set($r;1;3;6;0x00112233)\nreport_font_property_set($r;1;3;8;0x00445566)\nreport_font_property_set($r;1;3;9;0x00778899)\n"
			"$text:=report_font_property_get($r;1;3;6)\n$back:=report_font_property_get($r;1;3;8)\n$frame:=report_font_property_get($r;1;3;9)",
			{ "$text=1122867", "$back=4478310", "$frame=7833753" } },
		{ "bad values change nothing",
			"$r:=report_create\nreport_kind_set($r;2)\n" "report_font_property_set($r;2;1;7;3)\nreport_font_property_set($r;2;1;7;4)\n$e5:=<>err\n<>err:=0\n$align:=report_font_property_get($r;2;1;7)\n"
			"report_font_property_set($r;2;1;10;\"\")\n$name:=report_font_property_get($r;2;1;10)\n" "report_font_property_set($r;2;1;1;99)\n$one:=report_font_property_get($r;2;1;1)",
			{ "$e5=9855", "$align=3", "$one=0" }, { "$name=" } },
		{ "a row, a column or a property out of range raises its parameter's error",
			"$r:=report_create\nreport_kind_set($r;2)\n" "$row:=report_font_property_get($r;2;4;2)\n$eRow:=<>err\n<>err:=0\n$col:=report_font_property_get($r;9;1;2)\n$eCol:=<>err\n<>err:=0\n"
			"$prop:=report_font_property_get($r;2;1;11)\n$eProp:=<>err",
			{ "$eRow=9853", "$eCol=9852", "$eProp=9854" } },
		{ "rows -4 and -5 are the header's and the footer's fonts, with no column",
			"<>err:=0\n$r:=report_create\n" "report_font_property_set($r;0;-4;2;9)\nreport_font_property_set($r;0;-5;10;\"Times\")\n$h:=report_font_property_get($r;0;-4;2)\n$f:=report_font_property_get($r;0;-5;2)\n$fn:=report_font_property_get($r;0;-5;10)\n$e:=<>err",
			{ "$h=9", "$f=12", "$fn=Times", "$e=0" } },
	};
	qztest::RunMethodCases(cases);
}

// Separates calls that raise an error from calls that merely have nothing to do. The latter answer
// 0, or set OK to 0, and leave <>err at 0, which is why these methods set <>err to 0 at their
// start.
TEST(QuickReportCommands, PropertiesCommandStatusAndBinding)
{
	// OK is set to 1 before each dialog command, so the 0 read afterwards comes from that command
	// and not from an earlier one. Command 2610 on a cross table, or on a list report with no
	// selection, ends with OK=0 and no error, whereas 2612 raises 9852 for its second parameter.
	// The bound variable is compared with $first+1 because binding creates the next report;
	// setting the kind through $r then shows that the ID is usable.
	const std::vector<Case> cases = {
		{ "the four properties",
			"$r:=report_create\n" "$dialogs:=report_property_get($r;1)\nreport_property_set($r;1;0)\n$quiet:=report_property_get($r;1)\nreport_property_set($r;2;2)\n$unit:=report_property_get($r;2)\n"
			"report_property_set($r;3;44)\nreport_property_set($r;4;10)\n$field:=report_property_get($r;3)\n$record:=report_property_get($r;4)",
			{ "$dialogs=1", "$quiet=0", "$unit=2", "$field=44", "$record=10" } },
		{ "a unit other than 0 to 2 raises 9853, another selector 9852",
			"$r:=report_create\n" "report_property_set($r;2;3)\n$eUnit:=<>err\n<>err:=0\n$unit:=report_property_get($r;2)\n$v:=report_property_get($r;5)\n$eSel:=<>err\n<>err:=0\nreport_property_set($r;0;1)\n$eSet:=<>err",
			{ "$eUnit=9853", "$unit=0", "$eSel=9852", "$eSet=9852" } },
		{ "an offscreen report has no commands to answer for",
			"<>err:=0\n$r:=report_create\n$s:=report_command_status($r;3007;$title)\n$e:=<>err\n$s2:=report_command_status($r;2008)\n$none:=report_command_status(5;1)\n$eNone:=<>err",
			{ "$s=0", "$e=0", "$s2=0", "$eNone=9850" } },
		{ "the break spacing dialog runs only over one whole break row of a list report, the border dialog over a valid selection",
			"<>err:=0\nOK:=1\n$r:=report_create\nreport_kind_set($r;2)\nreport_selection_set($r;0;3;0;3)\nreport_command_execute($r;2610)\n$cross:=OK\n"
			"OK:=1\n$l:=report_create\nreport_command_execute($l;2610)\n$none:=OK\n$e:=<>err\nOK:=1\nreport_command_execute($l;2609)\n$border:=OK\n$e2:=<>err\n"
			"report_command_execute($l;2612)\n$e3:=<>err",
			{ "$cross=0", "$none=0", "$e=0", "$border=0", "$e2=0", "$e3=9852" } },
		{ "a variable bound to a new report holds its ID",
			"<>err:=0\n$first:=report_create\nreport_bind_to_variable(->$r)\n$next:=$r=($first+1)\n$n:=report_column_count($r)\n$e:=<>err\nreport_kind_set($r;2)\n$k:=report_kind_get($r)",
			{ "$next=True", "$n=0", "$e=0", "$k=2" } },
	};
	qztest::RunMethodCases(cases);
}
