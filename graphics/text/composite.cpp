#include "graphics/text/composite.h"

#include "base/scope_exit.h"
#include "graphics/gstate.h"
#include "graphics/text/font.h"
#include "runtime/numeric.h"

namespace {

enum MapType : int32_t {
  kMap8And8 = 2,
  kMapEscape,
  kMap1And7,
  kMap9And7,
  kMapSubsVector,
  kMapDoubleEscape,
  kMapShift,
};

constexpr size_t kMaxCodeSize = 4;

// Setting a font costs about as much as executing so many objects.
constexpr int kWorkOfRun = 32;

class Mapper {
 public:
  Mapper(const PSObject& font, MappedString* mapped) : font_(font), mapped_(mapped) {}

  int map(Bytes string) {
    const PSObject* type = font_entry(font_, "FMapType", kInteger);
    encoding_ = font_entry(font_, "Encoding", kArray);
    descendants_ = font_entry(font_, "FDepVector", kArray);
    if (!type || !encoding_ || !descendants_) return fail(PSERR_INVALIDFONT);
    poll_steps(string.size());
    switch (type->integer()) {
      case kMap8And8: return map_bits(string, 2, 8);
      case kMap1And7: return map_bits(string, 1, 7);
      case kMap9And7: return map_bits(string, 2, 7);
      case kMapEscape: return map_escapes(string, false);
      case kMapDoubleEscape: return map_escapes(string, true);
      case kMapSubsVector: return map_ranges(string);
      case kMapShift: return map_shifts(string);
      default: return 0;
    }
  }

 private:
  int emit(int32_t font_number, uint32_t code) {
    if (!encoding_->holds_range(font_number, 1)) return fail(PSERR_INVALIDFONT);
    const PSObject& index = encoding_->elements()[font_number];
    if (index.type != PSTYPE_INTEGER || !descendants_->holds_range(index.integer(), 1)) return fail(PSERR_INVALIDFONT);
    const PSObject& descendant = descendants_->elements()[index.integer()];
    if (descendant.type != PSTYPE_DICT) return fail(PSERR_INVALIDFONT);
    mapped_->codes.push_back(static_cast<uint8_t>(code));
    mapped_->fonts.push_back(descendant);
    return 0;
  }

  // In each group of `size` bytes the low bits are the code, and the others the font number.
  int map_bits(Bytes string, size_t size, int code_bits) {
    if (string.size() % size != 0) return fail(PSERR_RANGECHECK);
    for (; !string.empty(); string = string.subspan(size)) {
      const uint32_t group = t0bytes(string.first(size));
      if (emit(static_cast<int32_t>(group >> code_bits), group % (1u << code_bits))) return 1;
    }
    return 0;
  }

  int map_escapes(Bytes string, bool may_double) {
    const PSObject* escape = font_entry(font_, "EscChar", kInteger);
    if (!escape) return fail(PSERR_INVALIDFONT);
    int32_t font_number = 0;
    for (size_t i = 0; i < string.size(); ++i) {
      if (string[i] != escape->integer()) {
        if (emit(font_number, string[i])) return 1;
        continue;
      }
      const bool doubled = may_double && i + 1 < string.size() && string[i + 1] == escape->integer();
      i += 1 + doubled;
      if (i >= string.size()) return fail(PSERR_RANGECHECK);
      font_number = string[i] + (doubled ? kEncodingSize : 0);
    }
    return 0;
  }

  // SubsVector holds the size of a code less one, and then how many codes each font but the last one takes.
  int map_ranges(Bytes string) {
    const PSObject* vector = font_entry(font_, "SubsVector", kString);
    if (!vector || vector->length == 0) return fail(PSERR_INVALIDFONT);
    const size_t size = vector->bytes().front() + 1;
    const Bytes ranges = vector->bytes().subspan(1);
    if (size > kMaxCodeSize || ranges.size() % size != 0) return fail(PSERR_INVALIDFONT);
    if (string.size() % size != 0) return fail(PSERR_RANGECHECK);
    for (; !string.empty(); string = string.subspan(size)) {
      uint32_t code = t0bytes(string.first(size));
      int32_t font_number = 0;
      for (Bytes rest = ranges; !rest.empty() && code >= t0bytes(rest.first(size)); rest = rest.subspan(size)) {
        code -= t0bytes(rest.first(size));
        ++font_number;
      }
      poll_steps(font_number);
      if (emit(font_number, code)) return 1;
    }
    return 0;
  }

  int map_shifts(Bytes string) {
    const PSObject* shift_in = font_entry(font_, "ShiftIn", kInteger);
    const PSObject* shift_out = font_entry(font_, "ShiftOut", kInteger);
    if (!shift_in || !shift_out) return fail(PSERR_INVALIDFONT);
    int32_t font_number = 0;
    for (const uint8_t byte : string) {
      if (byte == shift_in->integer()) {
        font_number = 0;
      } else if (byte == shift_out->integer()) {
        font_number = 1;
      } else if (emit(font_number, byte)) {
        return 1;
      }
    }
    return 0;
  }

  PSObject font_;
  MappedString* mapped_;
  const PSObject* encoding_ = nullptr;
  const PSObject* descendants_ = nullptr;
};

// Calls `action` with the codes of each run and the position of the first, while the run's font is current.
template <class Action>
int for_each_run(Bytes string, Action action) {
  const FontState composite = t0save();
  MappedString mapped;
  if (t0map(composite, string, &mapped)) return 1;
  const ScopeExit restore([&] { t0restore(composite); });
  for (size_t first = 0, end = 0; first < mapped.codes.size(); first = end) {
    poll_work(kWorkOfRun);
    const PSObject& font = mapped.fonts[first];
    while (end < mapped.codes.size() && mapped.fonts[end].dictionary() == font.dictionary()) ++end;
    if (set_descendant_font(font, composite) || action(Bytes(mapped.codes).subspan(first, end - first), first))
      return 1;
  }
  return 0;
}

}  // namespace

FontState t0save() { return gxs->font; }

void t0restore(const FontState& font) { gxs->font = font; }

uint32_t t0bytes(Bytes bytes) {
  return load_unsigned(bytes.data(), static_cast<int>(bytes.size()), ByteOrder::kHighFirst);
}

int t0map(const FontState& font, Bytes string, MappedString* mapped) {
  return Mapper(font.dictionary, mapped).map(string);
}

int t0show(const std::optional<Spacing>& spacing, Bytes string) {
  return for_each_run(string, [&](Bytes run, size_t) { return psshow(spacing, run); });
}

int t0xyshow(std::span<const Point> steps, Bytes string) {
  return for_each_run(
      string, [&](Bytes run, size_t first) { return psxyshow(steps.subspan(std::min(first, steps.size())), run); });
}

int t0cshow(const PSObject& procedure, Bytes string) {
  return for_each_run(string, [&](Bytes run, size_t) { return pscshow(procedure, run); });
}

int t0kshow(const PSObject& procedure, Bytes string) {
  return for_each_run(string, [&](Bytes run, size_t) { return pskshow(procedure, run); });
}

int t0stringwidth(Bytes string, Point* width) {
  *width = {};
  return for_each_run(string, [&](Bytes run, size_t) {
    Point run_width;
    if (psstringwidth(nullptr, run, &run_width)) return 1;
    *width = *width + run_width;
    return 0;
  });
}

int t0charpath(Bytes string) {
  return for_each_run(string, [](Bytes run, size_t) { return pscharpath(run); });
}
