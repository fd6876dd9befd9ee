#pragma once

// Shared by the themed painter's sources: the visual-styles classes it opens and the theme
// properties it reads.

#include "platform/base/VTypes.h"
#include "platform/panes/XWinUxTheme.h"

namespace ThemeClasses {

inline constexpr ulmo::eUxThemeName kButton = ulmo::eUxThemeButton;
inline constexpr ulmo::eUxThemeName kToolbar = ulmo::eUxThemeToolbar;
inline constexpr ulmo::eUxThemeName kHeader = ulmo::eUxThemeHeader; // bevel style 1970
inline constexpr ulmo::eUxThemeName kTab = ulmo::eUxThemeTab;
inline constexpr ulmo::eUxThemeName kScrollBar = ulmo::eUxThemeScrollBar;
inline constexpr ulmo::eUxThemeName kTrackBar = ulmo::eUxThemeTrackBar;
inline constexpr ulmo::eUxThemeName kProgress = ulmo::eUxThemeProgress; // also the moving overlay (part 8)
inline constexpr ulmo::eUxThemeName kEdit = ulmo::eUxThemeEdit;
inline constexpr ulmo::eUxThemeName kComboBox = ulmo::eUxThemeComboBox;
inline constexpr ulmo::eUxThemeName kEdgeClass = ulmo::eUxThemeWindow; // raised and sunken field borders
inline constexpr ulmo::eUxThemeName kTreeView = ulmo::eUxThemeTreeView; // its part 2 is the expand glyph
inline constexpr ulmo::eUxThemeName kExplorerBar = ulmo::eUxThemeExplorerBar;
inline constexpr ulmo::eUxThemeName kSpin = ulmo::eUxThemeSpin;
inline constexpr ulmo::eUxThemeName kTextStyle = ulmo::eUxThemeTextStyle;
inline constexpr ulmo::eUxThemeName kTaskDialog = ulmo::eUxThemeTaskDialog;

inline constexpr ulmo::sLONG kTextColorProperty = 3803;
inline constexpr ulmo::sLONG kBorderColorProperty = 3801;
inline constexpr ulmo::sLONG kContentMarginsProperty = 3602;
inline constexpr ulmo::sLONG kChunkSizeProperty = 2411;
inline constexpr ulmo::sLONG kSpaceSizeProperty = 2412;
inline constexpr ulmo::sLONG kFontProperty = 210;
inline constexpr ulmo::sLONG kMessageBoxFontProperty = 805;

} // namespace ThemeClasses
