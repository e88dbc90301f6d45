// The compressor of the embedded PNGs, ISA-L's igzip, loaded when the first image needs it.
//
// Its library binds all of its many symbols as it loads, which would be a few per cent of every import; and most
// documents have no image. So the writer does not link it, but looks up the three functions that it uses.
#pragma once

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

struct Igzip {
  decltype(&isal_deflate_init) deflate_init;
  decltype(&isal_deflate) deflate;
  decltype(&crc32_gzip_refl) crc32;  // the CRC of zlib and PNG
};

// The functions of the loaded library. The build has found it, so it fails to load only for want of memory, and then
// this throws std::bad_alloc; the next call tries again.
const Igzip& igzip();
