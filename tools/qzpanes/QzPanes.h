#pragma once

// qzpanes: a developer tool that draws scenes through the drawing library and shows them as
// windows of the window server.
//
// A scene is a JSON object: "width" and "height" of its page, "background" (a colour, white by
// default) and "draw", a list of drawing steps, each an object with "op":
//   fill_rect / frame_rect / fill_oval / frame_oval  "rect": [left, top, right, bottom]
//   line  "from": [x, y], "to": [x, y]
//   fill_polygon / frame_polygon  "points": [[x, y], ...], "closed" (frame only)
//   text  "at": [x, y] (baseline), "text", "font", "size", "bold", "italic"
//   picture  "file" (PNG or JPEG, beside the scene), "rect"
//   save / restore, clip "rect", clip_region "rects", translate "x" "y", rotate "degrees",
//   scale "x" "y"
// with "color" (line, fill or text as the step draws) and "width" (line width) where they
// apply. For `show`, "windows" lists windows ("id", "title", "frame", "title_bar" height,
// "visible", "draw" in content coordinates) and "steps" what happens to them in order
// ({"do": "show"|"hide"|"select"|"close"|"move"|"resize", "window": id, "to"/"size": [x, y],
// the frame's place and size). `show` opens them through the window layer as emulated
// document windows, runs the steps, writes --capture PATH (the screen, and each window's
// content beside it as PATH-stem "-" id ".png"), prints --dump (the window lists), prints
// {"ready": true, ...}, then prints each mouse-down, mouse-up, key-down and wheel event as a
// JSON line (window reference, local point) until --events N were printed or --wait-ms ran out.
// `tree LIST.json` shows a list (its JSON description) in a tree view and plays --steps, a
// list of {"click": ROW, "part": "box"|"text"|"row", "shift", "control", "alt", "double",
// "button": "right"}, {"move": ROW, "part"}, {"rest": ROW, "part"} (a move, then the tip there
// shows), {"drag_over": ROW} and {"drop": ROW} (a drag passing over, and its drop: the drop
// row is printed; a row past the last drops below the rows), {"drag": ROW, "to": ROW} (a press
// on the row's text dragged to the other row and released there: the view's drag, the drop
// calls the owner passes on and the drag source it carried are printed; --draggable lets the
// owner be dragged from on a display too), {"key": NAME or a character},
// {"wait_ticks": N}
// and {"scroll": ROWS}; it prints each form event and, after each step, the selection (texts
// and rows) and the expanded items as JSON lines; --capture writes the view as a PNG.

#include "platform/paint/VGraphicContext.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace qzpanes {

// Reads a scene file; false with the reason.
bool LoadScene(const std::string& inPath, nlohmann::json& outScene, std::string& outWhy);
// Runs drawing steps on a context; pictures are read from the folder. False with the reason
// at the first step that cannot be drawn.
bool DrawSteps(const nlohmann::json& inSteps, ulmo::VGraphicContext& inContext, const std::filesystem::path& inFolder, std::string& outWhy);

// Tells why on stderr; answers the exit status 1.
int Fail(const std::string& inWhy);

int Render(int argc, char** argv);
int Record(int argc, char** argv);
int Measure(int argc, char** argv);
int Show(int argc, char** argv);
int Tree(int argc, char** argv);

} // namespace qzpanes
