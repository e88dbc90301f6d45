// Operators that paint sampled images.

#include "graphics/image/image.h"
#include "operators/operator_table.h"

namespace {

// width height bits matrix source | dictionary ->
int op_image() { return psimage(ImageKind::kImage); }

// width height polarity matrix source | dictionary ->
int op_imagemask() { return psimage(ImageKind::kMask); }

// width height bits matrix source... multi components ->
int op_colorimage() { return psimage(ImageKind::kColorImage); }

constexpr OperatorEntry kEntries[] = {
    {OP_IMAGE, op_image},
    {OP_IMAGEMASK, op_imagemask},
    {OP_COLORIMAGE, op_colorimage},
};

}  // namespace

const OperatorFamily kImageOperators = kEntries;
