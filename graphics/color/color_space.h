// Colour spaces, each with the current colour in it, and the conversions to the three device models.
//
// A conversion may run the document's tint, lookup, black-generation or undercolor-removal procedure, which may replace
// the current colour space. So the caller holds a reference of its own, and no conversion changes the space. CIE-based
// colours are taken as RGB or gray as they stand. All functions answer 0, or 1 with an error code.
#pragma once

#include <array>
#include <span>

#include "base/counted.h"
#include "interp/object.h"

enum CSpaceFamily {
  CSPACE_TYPE_CIEBASEDABC = 1,
  CSPACE_TYPE_CIEBASEDA,
  CSPACE_TYPE_DEVICERGB,
  CSPACE_TYPE_DEVICECMYK,
  CSPACE_TYPE_DEVICEGRAY,
  CSPACE_TYPE_SEPARATION,
  CSPACE_TYPE_INDEXED,
  CSPACE_TYPE_PATTERN,
};

constexpr int kMaxComponents = 4;

// A colour's components; those beyond its model's are unused.
using Color = std::array<float, kMaxComponents>;

// Brings a component into its range; NaN becomes 0.
constexpr float clamp_to_unit(float value) { return value > 1 ? 1 : value > 0 ? value : 0; }

constexpr int kColoredPattern = 1;
constexpr int kUncoloredPattern = 2;

struct CSpace {
  CSpaceFamily family = CSPACE_TYPE_DEVICEGRAY;
  Ref<CSpace> base;    // the alternate, base or underlying space; shared between copies, and so never changed
  PSObject parameter;  // the dictionary of a CIE-based space, or the colorant's name
  PSObject to_base;    // the tint transform, or the lookup string or procedure
  int32_t hival = 0;   // the highest index
  int component_count = 1;
  Color components{};
  PSObject pattern;  // the dictionary given to `setcolor`, or null
  int paint_type = 0;
};

// The space of a name or array, or null with an error code. Separation, Indexed and Pattern need `allow_special`.
Ref<CSpace> CSPACE_New(const PSObject& description, bool allow_special);

// One of the three device spaces.
Ref<CSpace> make_device_space(CSpaceFamily family);

// The destructor of colour spaces.
void CSPACE_Delete(ObjHeader* object);

// A copy whose colour can be set.
Ref<CSpace> CSPACE_Clone(const CSpace& space);

// How many numbers `setcolor` takes.
int CSPACE_GetNComponents(const CSpace& space);

// The space as a new array.
int CSPACE_GetCSpace(const CSpace& space, PSObject* array);

inline CSpaceFamily CSPACE_GetCSpaceType(const CSpace& space) { return space.family; }

// Sets the first components from operands, which must be numbers.
int CSPACE_SetColor(CSpace& space, std::span<const PSObject> operands);

// A component as an object: an integer where it is whole.
PSObject CSPACE_GetColor(const CSpace& space, int component);

// The current colour in each of the device models.
int CSPACE_GetRGB(const CSpace& space, Color* rgb);
int CSPACE_GetCMYK(const CSpace& space, Color* cmyk);
int CSPACE_GetGray(const CSpace& space, Color* gray);

// Sets the pattern of a Pattern space, with its PaintType.
int CSPACE_SetPatternDict(CSpace& space, const PSObject& pattern);

// The pattern dictionary or null, and its PaintType.
inline const PSObject& CSPACE_GetPatternDict(const CSpace& space) { return space.pattern; }
inline int CSPACE_GetPaintType(const CSpace& space) { return space.paint_type; }

// A copy of the underlying space of a Pattern space, in the pattern's colour; null when there is none.
Ref<CSpace> CSPACE_GetSubCSpace(const CSpace& space);

// Runs one of the document's functions from a number to a number.
int apply_function(const PSObject& procedure, float argument, float* result);
