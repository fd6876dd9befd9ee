#pragma once

// Shared by the themed painter's sources: the visual-styles classes it opens and the theme
// properties it reads.

#include "platform/base/VTypes.h"

namespace ThemeClasses {

inline constexpr const char* kButton = "BUTTON";
inline constexpr const char* kToolbar = "TOOLBAR";
inline constexpr const char* kHeader = "HEADER"; // bevel style 1970
inline constexpr const char* kTab = "TAB";
inline constexpr const char* kScrollBar = "SCROLLBAR";
inline constexpr const char* kTrackBar = "TRACKBAR";
inline constexpr const char* kProgress = "PROGRESS"; // also the moving overlay (part 8)
inline constexpr const char* kEdit = "EDIT";
inline constexpr const char* kComboBox = "COMBOBOX";
inline constexpr const char* kEdgeClass = "WINDOW"; // raised and sunken field borders
inline constexpr const char* kTreeView = "TREEVIEW"; // its part 2 is the expand glyph
inline constexpr const char* kExplorerBar = "EXPLORERBAR";
inline constexpr const char* kSpin = "SPIN";
inline constexpr const char* kTextStyle = "TEXTSTYLE";
inline constexpr const char* kTaskDialog = "TASKDIALOG";

inline constexpr ulmo::sLONG kTextColorProperty = 3803;
inline constexpr ulmo::sLONG kBorderColorProperty = 3801;
inline constexpr ulmo::sLONG kContentMarginsProperty = 3602;
inline constexpr ulmo::sLONG kChunkSizeProperty = 2411;
inline constexpr ulmo::sLONG kSpaceSizeProperty = 2412;
inline constexpr ulmo::sLONG kFontProperty = 210;
inline constexpr ulmo::sLONG kMessageBoxFontProperty = 805;

} // namespace ThemeClasses
