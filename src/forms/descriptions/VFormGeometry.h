#pragma once

// A form's memorized geometry: the JSON object of its per-user geometry file (or of one
// subform level inside it) with the geometries of its subforms by name, and the readers and
// writers of the file's keys. The file itself is found, loaded (stamp checked) and saved by
// FormGeometryFile.h.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "resources/MacGeometry.h"

#include <cstdint>
#include <unordered_map>

namespace ulmo {
class VJSONObject;
class VValueBag;
} // namespace ulmo
struct FormHeaderRecord;

// A rectangle as the file keeps it.
struct GeometryRect {
	int32_t fLeft = 0;
	int32_t fTop = 0;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	bool operator==(const GeometryRect&) const = default;
};

class VFormGeometry : public ulmo::IRefCountable {
public:
	VFormGeometry();
	~VFormGeometry() override;

	// The object becomes this level's description (retained; null allowed); each object
	// member of its "subforms" becomes a child geometry under its name.
	void SetJSON(ulmo::VJSONObject* inObject);
	ulmo::VJSONObject* GetJSON() const { return fDescription; }
	// The child (retained) under the name, replacing a previous one; null removes the name.
	void SetSubformGeometry(const ulmo::VString& inName, VFormGeometry* inChild);
	// Not retained for the caller; null without one.
	VFormGeometry* GetSubformGeometry(const ulmo::VString& inName) const;
	// The member of "objects" of that name; null without one. Not retained for the caller.
	ulmo::VJSONObject* GetObjectJSON(const ulmo::VString& inObjectName) const;
	bool ReadPage(int32_t& outPage) const;
	bool ReadScreen(GeometryRect& outRect) const;
	// "bounds" into the rectangle (false, nothing touched, when it is no object); the
	// maximized state and point; a maximized window's constraints into the bag.
	bool ReadBoundsAndMaximized(GeometryRect& outRect, bool* outMaximized, int32_t* outX, int32_t* outY, ulmo::VValueBag* ioConstraints) const;
	// The path of the geometry file it was read from; empty when it came from none.
	const ulmo::VString& GetSourcePath() const { return fSourcePath; }
	void SetSourcePath(const ulmo::VString& inPath) { fSourcePath = inPath; }

private:
	struct NameHash {
		size_t operator()(const ulmo::VString& inName) const;
	};
	ulmo::VJSONObject* fDescription = nullptr; // retained
	ulmo::VString fSourcePath;
	std::unordered_map<ulmo::VString, ulmo::VRefPtr<VFormGeometry>, NameHash> fSubforms{ 10 };
};

// --- The single keys.
// The size rules ("sizeX" ... "resizeY", "sizeObjectAnchor") to and from a form header.
void ReadFormSizeProperties(const ulmo::VJSONObject& inObject, FormHeaderRecord& ioHeader);
void WriteFormSizeProperties(ulmo::VJSONObject& ioObject, const FormHeaderRecord& inHeader);
// "bounds" and "screen": false when the member is no object (missing numbers read 0).
bool ReadGeometryBounds(const ulmo::VJSONObject& inObject, GeometryRect& outRect);
void WriteGeometryBounds(ulmo::VJSONObject& ioObject, const GeometryRect& inRect);
bool ReadGeometryScreen(const ulmo::VJSONObject& inObject, GeometryRect& outRect);
void WriteGeometryScreen(ulmo::VJSONObject& ioObject, const GeometryRect& inRect);
// "maximizedConstraints" (missing numbers 0); false when it is no object.
bool ReadMaximizedConstraints(const ulmo::VJSONObject& inObject, int32_t& outMinWidth, int32_t& outMaxWidth, int32_t& outMinHeight, int32_t& outMaxHeight);
// "bounds", and for a maximized window "maximized", "maximizedX" and "maximizedY".
void WriteBoundsAndMaximized(ulmo::VJSONObject& ioObject, const GeometryRect& inRect, bool inMaximized, int32_t inX, int32_t inY);
