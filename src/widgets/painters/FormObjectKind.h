#pragma once

// The kinds of a form's active objects (variables), numbered as a variable's description
// stores them (its object type) and as the painters receive them (a paint object's widget
// kind). The objects of a record kind of their own (shapes, texts, pictures, subforms, list
// boxes, web areas) keep their record kind instead. The form runtime's table of kinds
// (forms/objects/FormObjectKinds.h) gives each its name in form files, its class and its
// appearance.

#include <cstdint>

enum class FormObjectKind : uint8_t {
	kEnterableInput = 0,
	kNonEnterableInput = 1,
	kButton = 2,
	kRadioButton = 3,
	kCheckBox = 4,
	kPopUpMenu = 5,
	kScrollableArea = 6,
	kInvisibleButton = 7,
	kHighlightButton = 8,
	kRadioPicture = 9,
	kDial = 10,
	kPluginArea = 11,
	kProgressIndicator = 12,
	kRuler = 13,
	kThermometer = 14,
	kTabControl = 16,
	kPicturePopUpMenu = 17,
	kThreeDButton = 18,
	kThreeDCheckBox = 19,
	kThreeDRadioButton = 20,
	kDropDownList = 21,
	kButtonGrid = 22,
	kHierarchicalList = 23,
	kDropDownListOfNumbers = 24,
	kComboBox = 25,
	kDropDownListOfTexts = 26,
	kPictureButton = 27,
	kDefaultButton = 28,
	kSplitter = 29,
	kHierarchicalPopUpMenu = 30,
	kScrollBar = 32,
	kStyledDocumentArea = 39
};

// The stored number of a kind (what a description's object type and a widget kind hold).
constexpr int32_t StoredKind(FormObjectKind inKind) { return int32_t(inKind); }
