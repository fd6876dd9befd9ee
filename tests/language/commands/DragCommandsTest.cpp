// The drag commands outside a drag event: no drop position (-1, the parameter left alone), no
// source (a nil pointer, -1 and 0), and a drag image goes nowhere. During onDragOver and onDrop they read the form's drag
// context; qzform_tree_checks plays a drop that moves a list's row with them.

#include "MethodRun.h"

namespace {

TEST(DragCommandsTest, OutsideADragEventThereIsNoSourceAndNoDropPosition)
{
	qztest::RunMethodCases({
		{ "the drop position is -1 and its parameter stays", "$c:=5\n$r:=drop_position_get($c)\n$p:=drop_position_get", { "$r=-1", "$c=5", "$p=-1" }, { "<>err=33" } },
		{ "the source is a nil pointer, -1 and 0", "$e:=4\n$n:=7\ndrag_source_get($s;$e;$n)\n$v:=pointer_is_valid($s)", { "$e=-1", "$n=0", "$v=False" }, { "<>err=33" } },
		{ "a drag image outside a drag's start does nothing", "variable_declare_picture($p)\ndrag_image_set($p;3;4)\ndrag_image_set($p)\n$d:=1", { "$d=1" }, { "<>err=33" } },
	});
}

} // namespace
