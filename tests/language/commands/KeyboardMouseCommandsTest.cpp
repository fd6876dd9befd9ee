// The keyboard and mouse commands in a run without a form or a display: no key is held, no press
// is being handled (click count 0, no right or contextual click), the colour picker no one can
// answer cancels, and posting clicks and keys with no window to take them does nothing. The
// form's side runs under qz in keyboard_mouse_checks.

#include "MethodRun.h"

namespace {

TEST(KeyboardMouseCommandsTest, WithoutAFormNothingIsHeldOrHandled)
{
	qztest::RunMethodCases({
		{ "no modifier key is down, the control key the same under both numbers",
			"$s:=key_shift_is_down\n$c:=key_control_is_down=key_command_is_down\n$a:=key_alt_is_down=key_option_is_down\n$k:=key_caps_lock_is_down\n$x:=key_secondary_control_is_down",
			{ "$s=False", "$c=True", "$a=True", "$k=False", "$x=False" } },
		{ "no press is handled", "$n:=mouse_click_count\n$r:=mouse_is_right_click\n$m:=mouse_is_contextual_click",
			{ "$n=0", "$r=False", "$m=False" } },
		{ "the buttons are up", "$b:=7\nmouse_state_get($x;$y;$b;*)", { "$b=0" } },
		{ "the legacy command answers 1", "$o:=legacy_one_value", { "$o=1" } },
		{ "the colour picker cancels: -1 and OK 0", "OK:=1\n$c:=color_select(0x00FF00;\"Pick\")\n$ok:=OK", { "$c=-1", "$ok=0" } },
		{ "clicks, keys and events go nowhere", "event_post_click(10;10)\nevent_post_click(10;10;*)\nevent_post_key(97;512)\nevent_post(1;0;0;10;10)\nevent_post(3;-122;0;0;0;0;0)\ncursor_set(9000)\n$d:=1",
			{ "$d=1" }, { "<>err=" } },
	});
}

} // namespace
