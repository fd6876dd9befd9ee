// The menu commands as methods call them, on menus made by code (a run of qzlang has no menu
// bar): building and changing items, marks, shortcuts, properties and actions, submenus and
// the menus of a bar, releasing, and what the commands answer without a bar or a choice.

#include "language/commands/MethodRun.h"

#include <gtest/gtest.h>

namespace {

using Case = qztest::MethodCase;

} // namespace

// Item text is parsed when items are appended without the star, but not by menu_item_text_set:
// "(Off" becomes a disabled "Off", while setting "(x" keeps the parenthesis.
TEST(MenuCommands, ItemsAppendedInsertedAndDeleted)
{
	// The empty part in "One;Two;;Three" makes no item, so Three is item 3. "On/K" gives key 75,
	// the code of K. $b starts as True so that the expected False can only come from the command.
	// Inserting "b;c" after item 1 of "a;d" must read abcd, not acbd. Deleting from the original
	// leaves the copy with both its items.
	qztest::RunMethodCases({
		{ "a new menu is empty and takes ';'-split items", "$m:=menu_create\n$e:=menu_item_count($m)\nmenu_items_append($m;\"One;Two;;Three\")\n$n:=menu_item_count($m)\n$t:=menu_item_text_get($m;3)", { "$e=0", "$n=3", "$t=Three" } },
		{ "with the star the text is one item as it stands", "$m:=menu_create\nmenu_items_append($m;\"A;(B\";*)\n$n:=menu_item_count($m)\n$t:=menu_item_text_get($m;1)", { "$n=1", "$t=A;(B" } },
		{ "metacharacters become attributes", "$m:=menu_create\nmenu_items_append($m;\"(Off;On/K\")\n$b:=boolean_true\nmenu_item_property_get($m;1;\"Qz_enable\";$b)\n$t:=menu_item_text_get($m;1)\n$k:=menu_item_key_get($m;2)", { "$b=False", "$t=Off", "$k=75" } },
		{ "insert goes after the item, in order", "$m:=menu_create\nmenu_items_append($m;\"a;d\")\nmenu_items_insert($m;1;\"b;c\")\n$t:=menu_item_text_get($m;1)+menu_item_text_get($m;2)+menu_item_text_get($m;3)+menu_item_text_get($m;4)", { "$t=abcd" } },
		{ "insert after 0 puts the items first", "$m:=menu_create\nmenu_items_append($m;\"b\")\nmenu_items_insert($m;0;\"a\")\n$t:=menu_item_text_get($m;1)", { "$t=a" } },
		{ "delete and a text set as it stands", "$m:=menu_create\nmenu_items_append($m;\"a;b;c\")\nmenu_item_delete($m;2)\nmenu_item_text_set($m;2;\"(x\")\n$n:=menu_item_count($m)\n$t:=menu_item_text_get($m;2)", { "$n=2", "$t=(x" } },
		{ "an item beyond the menu changes nothing", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_delete($m;5)\nmenu_item_text_set($m;9;\"z\")\n$n:=menu_item_count($m)\n$t:=menu_item_text_get($m;9)", { "$n=1", "$t=" } },
		{ "a released menu designates nothing", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_release($m)\n$n:=menu_item_count($m)", { "$n=0" } },
		{ "a copy of a menu by its reference", "$m:=menu_create\nmenu_items_append($m;\"a;b\")\n$c:=menu_create($m)\nmenu_item_delete($m;1)\n$n:=menu_item_count($c)\n$d:=($c#$m)", { "$n=2", "$d=True" } },
	});
}

// Output variables are mostly given the opposite of the expected value first, so a command that
// leaves its variable alone fails the case.
TEST(MenuCommands, MarksStylesMethodsAndReferences)
{
	// The mark's own text isn't kept: "x" reads back as character 18. "-" reads back as itself,
	// with Qz_checked 2 for the mixed state. Item number 0 stands for every item when disabling.
	// For an item with a submenu, disabling reaches the submenu's items and leaves the item itself
	// enabled; the case gets to them through the reference in $refs{1}.
	qztest::RunMethodCases({
		{ "marks: empty unchecks, '-' mixed, any other text checks", "$m:=menu_create\nmenu_items_append($m;\"a;b;c\")\nmenu_item_mark_set($m;1;\"x\")\nmenu_item_mark_set($m;2;\"-\")\nmenu_item_mark_set($m;3;\"x\")\nmenu_item_mark_set($m;3;\"\")\n$one:=text_character_code(menu_item_mark_get($m;1))\n$two:=menu_item_mark_get($m;2)\n$three:=text_length(menu_item_mark_get($m;3))\n$b:=boolean_false\nmenu_item_property_get($m;2;\"Qz_checkable\";$b)\n$s:=0\nmenu_item_property_get($m;2;\"Qz_checked\";$s)", { "$one=18", "$two=-", "$three=0", "$b=True", "$s=2" } },
		{ "a separator takes no mark", "$m:=menu_create\nmenu_items_append($m;\"(-\")\nmenu_item_mark_set($m;1;\"x\")\n$l:=text_length(menu_item_mark_get($m;1))", { "$l=0" } },
		{ "style, method and reference", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_style_set($m;1;3)\nmenu_item_method_set($m;1;\"Do_it\")\nmenu_item_reference_set($m;1;\"ref-a\")\n$s:=menu_item_style_get($m;1)\n$p:=menu_item_method_get($m;1)\n$r:=menu_item_reference_get($m;1)", { "$s=3", "$p=Do_it", "$r=ref-a" } },
		{ "disabling item 0 disables every item, enabling one gives it back", "$m:=menu_create\nmenu_items_append($m;\"a;b\")\nmenu_item_disable($m;0)\nmenu_item_enable($m;2)\n$a:=boolean_true\n$b:=boolean_false\nmenu_item_property_get($m;1;\"Qz_enable\";$a)\nmenu_item_property_get($m;2;\"Qz_enable\";$b)", { "$a=False", "$b=True" } },
		{ "disabling an item with a submenu disables the submenu's items", "$s:=menu_create\nmenu_items_append($s;\"x\")\n$m:=menu_create\nmenu_items_append($m;\"Sub\";$s)\nmenu_item_disable($m;1)\n$own:=boolean_false\nmenu_item_property_get($m;1;\"Qz_enable\";$own)\n$r:=\"\"\nmenu_bar_menus_get($m;$titles;$refs)\n$x:=boolean_true\nmenu_item_property_get($refs{1};1;\"Qz_enable\";$x)", { "$own=True", "$x=False" } },
	});
}

// A shortcut can be given as a key text with modifiers or as a character code alone, and the two
// forms treat the modifiers already set differently.
TEST(MenuCommands, ShortcutsAndModifiers)
{
	// After "R" with 512, the code 83 replaces the key and leaves 512 in place. Shift and alt are
	// added, 512 + 2048 = 2560, and that sum is what menu_item_modifiers_get answers, while the
	// Qz_modifiers property numbers the same pair as 3. "[F1]" has no character, so its key reads
	// 0 although its modifier 256 is kept.
	qztest::RunMethodCases({
		{ "a character code keeps the modifiers", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_shortcut_set($m;1;\"R\";512)\nmenu_item_shortcut_set($m;1;83)\n$k:=menu_item_key_get($m;1)\n$o:=menu_item_modifiers_get($m;1)", { "$k=83", "$o=512" } },
		{ "a key text with shift and alt", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_shortcut_set($m;1;\"Q\";512+2048)\n$k:=menu_item_key_get($m;1)\n$o:=menu_item_modifiers_get($m;1)\n$s:=0\nmenu_item_property_get($m;1;\"Qz_modifiers\";$s)", { "$k=81", "$o=2560", "$s=3" } },
		{ "a named key reads as 0 with its accelerator", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_shortcut_set($m;1;\"[F1]\";256)\n$k:=menu_item_key_get($m;1)\n$o:=menu_item_modifiers_get($m;1)", { "$k=0", "$o=256" } },
		{ "item 0 sets every item", "$m:=menu_create\nmenu_items_append($m;\"a;b\")\nmenu_item_shortcut_set($m;0;\"Z\";0)\n$k:=menu_item_key_get($m;2)", { "$k=90" } },
	});
}

// The value a variable holds before menu_item_property_get decides the form of the answer, so the
// assignments ahead of each call are needed.
TEST(MenuCommands, PropertiesActionsAndIcons)
{
	// Qz_standard_action set to "quit" reads as 27 into a variable holding 0 and as "quit" into
	// one holding a text; set as 27, its name is found through Qz_standard_action_name. In the
	// icon case $r and $n start as "kept?" and 7 to show that a missing icon overwrites them with
	// an empty text and 0.
	qztest::RunMethodCases({
		{ "properties by the variable's kind", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_property_set($m;1;\"my_real\";2.5)\nmenu_item_property_set($m;1;\"my_text\";\"hello\")\nmenu_item_property_set($m;1;\"Qz_custom_data_long\";42)\n$r:=0.0\nmenu_item_property_get($m;1;\"my_real\";$r)\n$t:=\"\"\nmenu_item_property_get($m;1;\"my_text\";$t)\n$l:=0\nmenu_item_property_get($m;1;\"Qz_custom_data_long\";$l)", { "$r=2.5", "$t=hello", "$l=42" } },
		{ "an action name is kept with its code", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_property_set($m;1;\"Qz_standard_action\";\"quit\")\n$c:=0\nmenu_item_property_get($m;1;\"Qz_standard_action\";$c)\n$n:=\"\"\nmenu_item_property_get($m;1;\"Qz_standard_action\";$n)", { "$c=27", "$n=quit" } },
		{ "an action code is kept with its name", "$m:=menu_create\nmenu_items_append($m;\"a\")\nmenu_item_property_set($m;1;\"Qz_standard_action\";27)\n$n:=\"\"\nmenu_item_property_get($m;1;\"Qz_standard_action_name\";$n)", { "$n=quit" } },
		// A run of qzlang has no database folder and no 'PICT' resources: neither resolves.
		{ "an icon naming no picture of the database is no icon", "$m:=menu_create\nmenu_items_append($m;\"a;b\")\nmenu_item_icon_set($m;1;\"#logo.png\")\nmenu_item_icon_set($m;2;128)\n$r:=\"kept?\"\nmenu_item_icon_get($m;1;$r)\n$n:=7\nmenu_item_icon_get($m;2;$n)\n$a:=\"\"\nmenu_item_property_get($m;1;\"Qz_ItemIcon\";$a)\n$l:=text_length($a)", { "$r=", "$n=0", "$l=0" } },
	});
}

// menu_bar_menus_get is given an ordinary menu here, which lets submenus be examined without a
// menu bar. It lists every item, with an empty reference for those that open nothing.
TEST(MenuCommands, SubmenusAndTheMenusOfABar)
{
	// Appending "Sub;After" with $s attaches the submenu to Sub alone, so of the three references
	// only the second is filled. Counting through that reference gives the 2 items of $s, which
	// shows that it can be used as a menu.
	qztest::RunMethodCases({
		{ "the submenu reference goes to the first new item", "$s:=menu_create\nmenu_items_append($s;\"x;y\")\n$m:=menu_create\nmenu_items_append($m;\"Plain\")\nmenu_items_append($m;\"Sub;After\";$s)\nmenu_bar_menus_get($m;$titles;$refs)\n$n:=array_size($titles)\n$t:=$titles{2}\n$r1:=$refs{1}\n$same:=($refs{2}=$s)\n$r3:=$refs{3}\n$c:=menu_item_count($refs{2})", { "$n=3", "$t=Sub", "$r1=", "$same=True", "$r3=", "$c=2" } },
		{ "an item that opens a submenu is counted and titled", "$s:=menu_create\n$m:=menu_create\nmenu_items_insert($m;0;\"Top\";$s)\n$t:=menu_item_text_get($m;1)", { "$t=Top" } },
	});
}

// Asking about a bar that isn't there gives zeros and empty texts; installing one that can't be
// found is the call expected to raise an error.
TEST(MenuCommands, WithoutABarOrAChoice)
{
	// $v starts as "x" to show that menu_choice_last clears its parameter when there is no choice.
	// The dump case checks that the answered object has no "Unsupported command" property, so it
	// tests that the command is carried out, not what it reports.
	qztest::RunMethodCases({
		{ "no bar: no menus, no reference, nothing beyond", "$c:=menu_bar_menu_count\n$r:=menu_bar_reference\n$n:=menu_item_count(5)\n$t:=menu_title(1)", { "$c=0", "$r=", "$n=0", "$t=" } },
		{ "outside a menu choice the last choice is 0", "$v:=\"x\"\n$l:=menu_choice_last($v)\n$r:=menu_choice_reference", { "$l=0", "$v=", "$r=" } },
		{ "a bar that cannot be installed raises 31", "menu_bar_set(77)", { "<>err=31" } },
		{ "the internal menu commands", "$o:=_Qz_Dump menu bar\n$u:=object_property_get($o;\"Unsupported command\")\n$n:=_Qz Count VMenuBar", { "$u=False", "$n=0" } },
	});
}
