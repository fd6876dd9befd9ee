#pragma once

// Label documents as the printing of labels reads them: the grid of a ".qzlb" file's 'Desc'
// and 'Bloc' chunks (a FORM 'ETIQ' of the IFF chunk stream), or of a 978 or 986-byte label
// settings record of older versions (big-endian). Both come from outside: every count, size
// and margin is checked before a label is placed, and a document that fails is refused with
// kLabelDocumentRefused. The label items are not read (their count stays 0): the labels of a
// document print its form.

#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t kLabelDocumentRefused = -9;
constexpr int32_t kLabelDocumentUnreadable = -1;
constexpr int16_t kMaxLabelsAcrossOrDown = 100;
constexpr int16_t kLabelDocumentVersion = 67;
constexpr size_t kLabelBlocSize = 490;
// Versions below 67 keep old-style print settings after the method name.
constexpr size_t kOldLabelBlocSize = kLabelBlocSize + 120;
constexpr size_t kLabelSettingsRecordSize = 986;
constexpr size_t kShortLabelSettingsRecordSize = 978;
// The byte-swap template of the label settings records.
constexpr int32_t kLabelSettingsTemplate = 59;

struct LabelRect {
	int16_t fTop = 0;
	int16_t fLeft = 0;
	int16_t fBottom = 0;
	int16_t fRight = 0;
};

struct LabelDocument {
	int16_t fVersion = kLabelDocumentVersion;
	int16_t fItemCount = 0;
	LabelRect fPaper;
	LabelRect fPage;
	LabelRect fDesignedLabel; // the label as designed: items lie relative to its top left
	bool fDownFirst = false; // fills each column downwards first
	bool fMethodPerLabel = false;
	int16_t fLabelWidth = 0;
	int16_t fLabelHeight = 0;
	int16_t fFirstPosition = 1; // of the first label on the first page, 1 = top left
	int16_t fDown = 1; // rows per page
	int16_t fAcross = 1; // columns per page
	int16_t fTopMargin = 0;
	int16_t fBottomMargin = 0;
	int16_t fLeftMargin = 0;
	int16_t fRightMargin = 0;
	int16_t fHorizontalGap = 0;
	int16_t fVerticalGap = 0;
	int16_t fLabelsPerRecord = 1;
	int16_t fFormNumber = 0; // 1-based in the table's form list; below 1: the label items
	ulmo::VString fFormName;
	ulmo::VString fMethodName;
	ulmo::VString fDocumentName;
};

// A document of one label per page over a US Letter page.
std::unique_ptr<LabelDocument> CreateLabelDocument();
// Reads a label document file's bytes into the document: the bytes' size, -1 for bytes that
// hold no label document, -9 for one whose grid fails the checks (the document is left as it
// was in both cases).
int32_t LoadLabelDocumentBytes(LabelDocument& ioDocument, const void* inBytes, size_t inSize);
// A 978 or 986-byte label settings record of Mac byte order: its margins, rows, columns and
// labels per record go into the document; -9 (nothing changed) for a record that fails the
// checks or has another size. outRecord receives the 986 bytes in native order.
int32_t ApplyLabelSettingsRecord(LabelDocument& ioDocument, const void* inBytes, size_t inSize, std::vector<uint8_t>* outRecord = nullptr);
// 0 when rows and columns lie in 1 to 100, the label sizes are above 0, the gaps and margins
// not negative, the first position inside the grid and the label area (the page inset by
// the margins) not empty; else -9.
int32_t CheckLabelGrid(const LabelDocument& inDocument);

// Where each label of a run goes: the page (from 1), the column and row (from 1) and the
// rectangle in page coordinates.
struct LabelPlace {
	int32_t fRecord; // from 0
	int32_t fPage;
	int16_t fColumn;
	int16_t fRow;
	LabelRect fRect;
};
// The labels of inRecords records, inLabelsPerRecord each, from the document's first position,
// in its order; the run ends after page inLastPage (0: none) is full. Nothing for a document
// that fails CheckLabelGrid.
std::vector<LabelPlace> PlaceLabels(const LabelDocument& inDocument, int32_t inRecords, int32_t inLastPage);
