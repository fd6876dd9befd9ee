#pragma once

// The objects of a form context in its memorized geometry: what they write into the file,
// and how they take their members back.

class VFormContext;
class VFormGeometry;

namespace ulmo {
class VJSONObject;
}

// A new object (the caller releases it) with "objects" (every object's member, in the
// context's object order), "subforms" (when not empty) and "page" (the current page); a null
// context gives an empty object.
ulmo::VJSONObject* BuildObjectsGeometryJSON(const VFormContext* inContext);
// Every object of the context, in its order, keeps the geometry's member of its name (its
// value loads with it), then applies it: "bounds" become its current rectangle.
void ApplyGeometryToObjects(VFormGeometry& inGeometry, VFormContext& ioContext);
