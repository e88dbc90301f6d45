/*
 * Turns the index of a system name into its text by plain array lookup. Two tables split the index
 * range at 256, and `PSCAN_SystemName` picks the table, checks the bound and answers a null
 * pointer for an index that has no name. An entry's position is its index, so order is the only
 * thing that ties a name to its number. The tables are constant and the function changes nothing,
 * so it may be called at any time, and the text it answers lasts as long as the program.
 */
#include <iterator>

#include "interp/binary_tokens.h"

namespace {

// Indexes below this fit the one byte of a name token; the last of them are unassigned.
constexpr int32_t kFirstLongIndex = 256;

// clang-format off
constexpr const char* kShortIndexNames[] = {
    /*   0 */ "abs", "add", "aload", "anchorsearch", "and", "arc", "arcn", "arct", "arcto", "array", "ashow", "astore",
    /*  12 */ "awidthshow", "begin", "bind", "bitshift", "ceiling", "charpath", "clear", "cleartomark", "clip",
    /*  21 */ "clippath", "closepath", "concat", "concatmatrix", "copy", "count", "counttomark", "currentcmykcolor",
    /*  29 */ "currentdash", "currentdict", "currentfile", "currentfont", "currentgray", "currentgstate",
    /*  35 */ "currenthsbcolor", "currentlinecap", "currentlinejoin", "currentlinewidth", "currentmatrix",
    /*  40 */ "currentpoint", "currentrgbcolor", "currentshared", "curveto", "cvi", "cvlit", "cvn", "cvr", "cvrs",
    /*  49 */ "cvs", "cvx", "def", "defineusername", "dict", "div", "dtransform", "dup", "end", "eoclip", "eofill",
    /*  60 */ "eoviewclip", "eq", "exch", "exec", "exit", "file", "fill", "findfont", "flattenpath", "floor", "flush",
    /*  71 */ "flushfile", "for", "forall", "ge", "get", "getinterval", "grestore", "gsave", "gstate", "gt",
    /*  81 */ "identmatrix", "idiv", "idtransform", "if", "ifelse", "image", "imagemask", "index", "ineofill", "infill",
    /*  91 */ "initviewclip", "inueofill", "inufill", "invertmatrix", "itransform", "known", "le", "length", "lineto",
    /* 100 */ "load", "loop", "lt", "makefont", "matrix", "maxlength", "mod", "moveto", "mul", "ne", "neg", "newpath",
    /* 112 */ "not", "null", "or", "pathbbox", "pathforall", "pop", "print", "printobject", "put", "putinterval",
    /* 122 */ "rcurveto", "read", "readhexstring", "readline", "readstring", "rectclip", "rectfill", "rectstroke",
    /* 130 */ "rectviewclip", "repeat", "restore", "rlineto", "rmoveto", "roll", "rotate", "round", "save", "scale",
    /* 140 */ "scalefont", "search", "selectfont", "setbbox", "setcachedevice", "setcachedevice2", "setcharwidth",
    /* 147 */ "setcmykcolor", "setdash", "setfont", "setgray", "setgstate", "sethsbcolor", "setlinecap", "setlinejoin",
    /* 155 */ "setlinewidth", "setmatrix", "setrgbcolor", "setshared", "shareddict", "show", "showpage", "stop",
    /* 163 */ "stopped", "store", "string", "stringwidth", "stroke", "strokepath", "sub", "systemdict", "token",
    /* 172 */ "transform", "translate", "truncate", "type", "uappend", "ucache", "ueofill", "ufill", "undef", "upath",
    /* 182 */ "userdict", "ustroke", "viewclip", "viewclippath", "where", "widthshow", "write", "writehexstring",
    /* 190 */ "writeobject", "writestring", "wtranslation", "xor", "xshow", "xyshow", "yshow", "FontDirectory",
    /* 198 */ "SharedFontDirectory", "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    /* 204 */ "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Symbol", "Times-Bold",
    /* 209 */ "Times-BoldItalic", "Times-Italic", "Times-Roman", "execuserobject", "currentcolor", "currentcolorspace",
    /* 215 */ "currentglobal", "execform", "filter", "findresource", "globaldict", "makepattern", "setcolor",
    /* 222 */ "setcolorspace", "setglobal", "setpagedevice", "setpattern",
};

// Position 0 here is index 256, so an entry's index is its position plus 256: "A" at position 120
// is 376, and "z" at position 171 is 427. The order is alphabetical only in stretches, so the
// table cannot be searched as a sorted one. An entry put in or taken out anywhere but at the end
// renumbers all that follow, and so does a forgotten comma, because the compiler joins
// neighbouring literals into one. The numbers in the row comments are not checked by anything.
constexpr const char* kLongIndexNames[] = {
    /* 256 */ "=", "==", "ISOLatin1Encoding", "StandardEncoding", "[", "]", "atan", "banddevice", "bytesavailable",
    /* 265 */ "cachestatus", "closefile", "colorimage", "condition", "copypage", "cos", "countdictstack",
    /* 272 */ "countexecstack", "cshow", "currentblackgeneration", "currentcacheparams", "currentcolorscreen",
    /* 277 */ "currentcolortransfer", "currentcontext", "currentflat", "currenthalftone", "currenthalftonephase",
    /* 282 */ "currentmiterlimit", "currentobjectformat", "currentpacking", "currentscreen", "currentstrokeadjust",
    /* 287 */ "currenttransfer", "currentundercolorremoval", "defaultmatrix", "definefont", "deletefile", "detach",
    /* 293 */ "deviceinfo", "dictstack", "echo", "erasepage", "errordict", "execstack", "executeonly", "exp", "false",
    /* 302 */ "filenameforall", "fileposition", "fork", "framedevice", "grestoreall", "handleerror", "initclip",
    /* 309 */ "initgraphics", "initmatrix", "instroke", "inustroke", "join", "kshow", "ln", "lock", "log", "mark",
    /* 319 */ "monitor", "noaccess", "notify", "nulldevice", "packedarray", "quit", "rand", "rcheck", "readonly",
    /* 328 */ "realtime", "renamefile", "renderbands", "resetfile", "reversepath", "rootfont", "rrand", "run", "scheck",
    /* 337 */ "setblackgeneration", "setcachelimit", "setcacheparams", "setcolorscreen", "setcolortransfer",
    /* 342 */ "setfileposition", "setflat", "sethalftone", "sethalftonephase", "setmiterlimit", "setobjectformat",
    /* 348 */ "setpacking", "setscreen", "setstrokeadjust", "settransfer", "setucacheparams", "setundercolorremoval",
    /* 354 */ "sin", "sqrt", "srand", "stack", "status", "statusdict", "true", "ucachestatus", "undefinefont",
    /* 363 */ "usertime", "ustrokepath", "version", "vmreclaim", "vmstatus", "wait", "wcheck", "xcheck", "yield",
    /* 372 */ "defineuserobject", "undefineuserobject", "UserObjects", "cleardictstack", "A", "B", "C", "D", "E", "F",
    /* 382 */ "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "a",
    /* 403 */ "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
    /* 424 */ "w", "x", "y", "z", "setvmthreshold", "<<", ">>", "currentcolorrendering", "currentdevparams",
    /* 433 */ "currentoverprint", "currentpagedevice", "currentsystemparams", "currentuserparams", "defineresource",
    /* 438 */ "findencoding", "gcheck", "glyphshow", "languagelevel", "product", "pstack", "resourceforall",
    /* 445 */ "resourcestatus", "revision", "serialnumber", "setcolorrendering", "setdevparams", "setoverprint",
    /* 451 */ "setsystemparams", "setuserparams", "startjob", "undefineresource", "GlobalFontDirectory",
    /* 456 */ "ASCII85Decode", "ASCII85Encode", "ASCIIHexDecode", "ASCIIHexEncode", "CCITTFaxDecode", "CCITTFaxEncode",
    /* 462 */ "DCTDecode", "DCTEncode", "LZWDecode", "LZWEncode", "NullEncode", "RunLengthDecode", "RunLengthEncode",
    /* 469 */ "SubFileDecode", "CIEBasedA", "CIEBasedABC", "DeviceCMYK", "DeviceGray", "DeviceRGB", "Indexed",
    /* 476 */ "Pattern", "Separation",
};
// clang-format on

}  // namespace

// Takes any 32-bit value, so a caller may pass an index straight from its input, but must be ready
// for a null pointer. The answer points at a NUL-terminated literal, which nobody frees. Three
// ranges give null: below 0, from 226 to 255, and from 478 up. For example, 225 gives
// "setpattern", 226 gives null, 256 gives "=" and 477 gives "Separation".
const char* PSCAN_SystemName(int32_t index) {
  // `std::ssize` is signed, so a negative index would pass the upper bound and read before the
  // table; the test against 0 has to stand beside it. The bound is the table's real length of 226
  // and not 256, which keeps the unassigned indexes from reading past its end.
  if (index < kFirstLongIndex)
    return index >= 0 && index < std::ssize(kShortIndexNames) ? kShortIndexNames[index] : nullptr;
  // Only indexes from 256 up come here, so the difference is never negative and cannot overflow,
  // and the next line needs no lower bound.
  index -= kFirstLongIndex;
  // The bound follows the table's length, so a name added at the end is found without a change
  // here. At present 477 becomes 221, the last entry, while 478 becomes 222 and gives null.
  return index < std::ssize(kLongIndexNames) ? kLongIndexNames[index] : nullptr;
}
