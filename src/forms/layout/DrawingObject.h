#pragma once

// The layout objects that are pure graphics: rectangle, rounded rectangle, oval, line and
// matrix. Their look is their drawing spec and border style; their chunk holds the rectangle,
// the name, the painter code and border style, the layout flags, the level byte and the three
// layout bytes (a matrix puts its rows and columns after the layout flags).

#include "forms/layout/LayoutObject.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "platform/paint/VRect.h"

class DrawingObject : public LayoutObject {
public:
	using LayoutObject::LayoutObject;

	const VLayoutObjectDrawingSpec& GetDrawingSpec() const { return fDrawing; }
	VLayoutObjectDrawingSpec& GetDrawingSpec() { return fDrawing; }
	const VLayoutObjectDrawingSpec* FindDrawingSpec() const override { return &fDrawing; }
	virtual bool IsMatrix() const { return false; }
	virtual bool IsLine() const { return false; }

	// w 0: hairline (width 1); else that width (1 below 1), hairline off.
	void SetLineWidthValue(int16_t inWidth);
	// From another drawing object only: the rectangle's size kept at this top-left, the layout
	// part and the drawing spec (a matrix copies from a matrix only, with its counts).
	virtual bool CopyAttributesFrom(const LayoutObject& inOther);
	// A null model is the kind's default object: false, nothing taken, when it has none.
	bool CopyAttributesFrom(const LayoutObject* inModel);
	void CopyDrawingSpec(const LayoutObject& inOther) override;
	// What new objects of the kind start with, from the document's default drawing spec.
	virtual void ApplyNewObjectDefaults();

	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	// The compile-only reader of rectangles, rounded rectangles, ovals, lines and matrices: the record
	// the chunk's object would make, from the chunk's bytes (CompileObjectChunk).
	[[nodiscard]] static int32_t CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);
	void ResetForChunk() override;
	void TakeReadingState(const LayoutSpecReader& inSpecs) override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	// 34 bytes (38 for a matrix); a shorter record is answered its length and not read.
	int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining) override;
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	MemHandle BuildRuntimeObject() const override;

	// --- Properties (DrawingObject_properties.cpp).
	int32_t HasProperty(int32_t inNumber) const override;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

protected:
	void BorderChanged() override;
	// The run-time record kind of the shape.
	virtual uint8_t GetRecordKind() const = 0;
	virtual int32_t GetLegacyExtra() const { return 0; }
	virtual void ReadLegacyExtra(const uint8_t*) {}
	virtual void DrawShape(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inRect, bool inFill, bool inStroke, double inWidth) const;

private:
	VLayoutObjectDrawingSpec fDrawing;
};

class RectObject : public DrawingObject {
public:
	using DrawingObject::DrawingObject;

protected:
	uint8_t GetRecordKind() const override;
};

class RoundRectObject : public RectObject {
public:
	using RectObject::RectObject;

	int32_t HasProperty(int32_t inNumber) const override;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

protected:
	uint8_t GetRecordKind() const override;
	void DrawShape(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inRect, bool inFill, bool inStroke, double inWidth) const override;
};

class OvalObject : public DrawingObject {
public:
	using DrawingObject::DrawingObject;

protected:
	uint8_t GetRecordKind() const override;
	void DrawShape(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inRect, bool inFill, bool inStroke, double inWidth) const override;
};

// The rectangle holds the two end points unsorted: (top, left) first, (bottom, right) second.
class LineObject : public DrawingObject {
public:
	using DrawingObject::DrawingObject;

	bool IsLine() const override { return true; }
	void ApplyNewObjectDefaults() override;
	// The points unchanged, not ordered into a rectangle.
	void MakeRectFromPoints(int16_t inH1, int16_t inV1, int16_t inH2, int16_t inV2) { SetRect({ inV1, inH1, inV2, inH2 }); }
	// Exactly one coordinate of the second point runs backwards: drawn from bottom-left.
	bool StartsBottomLeft() const;
	// The two points' rectangle with left <= right and top <= bottom.
	MacRect GetNormalizedRect() const;
	bool HitTest(int16_t inH, int16_t inV) const;
	// 1 in the first end point's knob, 4 in the second's, else 0.
	int32_t HitTestKnob(int16_t inH, int16_t inV) const;
	// The direction flag; a line without a border grows by its width across itself.
	MemHandle BuildRuntimeObject() const override;

	int32_t HasProperty(int32_t inNumber) const override;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

protected:
	uint8_t GetRecordKind() const override;
	void DrawShape(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inRect, bool inFill, bool inStroke, double inWidth) const override;
};

class MatrixObject : public DrawingObject {
public:
	using DrawingObject::DrawingObject;

	bool IsMatrix() const override { return true; }
	int16_t GetRows() const { return fRows; }
	int16_t GetColumns() const { return fColumns; }
	void SetCounts(int16_t inRows, int16_t inColumns)
	{
		fRows = inRows;
		fColumns = inColumns;
	}
	using DrawingObject::CopyAttributesFrom;
	bool CopyAttributesFrom(const LayoutObject& inOther) override;
	void ApplyNewObjectDefaults() override;
	// The rectangle snapped to whole cells, plus the line width.
	void GetSize(int16_t& outWidth, int16_t& outHeight) const;
	MemHandle BuildRuntimeObject() const override;
	void ResetForChunk() override;

	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

protected:
	uint8_t GetRecordKind() const override;
	void AppendKindWords(std::vector<uint8_t>& ioData) const override;
	[[nodiscard]] int32_t ReadKindWords(IFFContext& ioContext) override;
	int32_t GetLegacyExtra() const override { return 4; }
	void ReadLegacyExtra(const uint8_t* inData) override;
	void DrawShape(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inRect, bool inFill, bool inStroke, double inWidth) const override;

private:
	int16_t fRows = 2;
	int16_t fColumns = 2;
};

// The run-time kind of a matrix record (no running object draws it yet).
constexpr uint8_t kRecordKindMatrix = 19;
