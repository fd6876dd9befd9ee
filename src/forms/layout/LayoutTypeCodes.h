#pragma once

// The form editor's object type codes: what a layout object's GetObjectType answers (the
// index of the kinds' names and property tables of the property list). A variable answers the
// code of its variable kind (the table of form-object kinds gives it).

#include <cstdint>

enum LayoutTypeCode : int16_t {
	kLayoutTypeNone = 0,
	kLayoutTypeRectangle = 1,
	kLayoutTypeRoundRectangle = 2,
	kLayoutTypeOval = 3,
	kLayoutTypeLine = 4,
	kLayoutTypeStaticPicture = 5,
	kLayoutTypeLibraryPicture = 6,
	kLayoutTypeStaticText = 7,
	kLayoutTypeGroupBox = 8,
	kLayoutTypeMatrix = 9,
	kLayoutTypeGroup = 10,
	kLayoutTypeSubform = 11,
	kLayoutTypeField = 12,
	kLayoutTypeInput = 13,
	kLayoutTypeButton = 14,
	kLayoutTypeHighlightButton = 15,
	kLayoutTypeInvisibleButton = 16,
	kLayoutTypeThreeDButton = 17,
	kLayoutTypePictureButton = 18,
	kLayoutTypeButtonGrid = 19,
	kLayoutTypeCheckBox = 20,
	kLayoutTypeThreeDCheckBox = 21,
	kLayoutTypeRadioButton = 22,
	kLayoutTypeThreeDRadioButton = 23,
	kLayoutTypeRadioPicture = 24,
	kLayoutTypeScrollableArea = 25,
	kLayoutTypeHierarchicalList = 26,
	kLayoutTypeComboBox = 27,
	kLayoutTypePopUpMenu = 28,
	kLayoutTypePicturePopUpMenu = 29,
	kLayoutTypeDropDownList = 30,
	kLayoutTypeTabControl = 31,
	kLayoutTypeThermometer = 32,
	kLayoutTypeProgressIndicator = 33,
	kLayoutTypeRuler = 34,
	kLayoutTypeDial = 35,
	kLayoutTypeSplitter = 36,
	kLayoutTypeListBox = 37,
	kLayoutTypeHierarchicalPopUpMenu = 38,
	kLayoutTypeStepper = 40,
	kLayoutTypeWebArea = 41,
	kLayoutTypeStyledDocumentArea = 42,
	kLayoutTypeSpreadsheetArea = 43,
	kLayoutTypePluginArea = 100
};
