// Sampled images. Nothing is rasterised here: each row of samples is read, turned into a row of the form that the
// device takes, and handed over before the next one is read. For a device that cannot take the image, the rows are
// drawn as small filled quadrilaterals.
#pragma once

enum class ImageKind { kImage, kMask, kColorImage };

// `image`, `imagemask` and `colorimage`, in the operand forms of both language levels.
int psimage(ImageKind kind);
