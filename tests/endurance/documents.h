// The documents that the endurance tests import. Whatever they compute shows in their pictures.
#pragma once

// Text, an image and a clip. It has no showpage, so its picture is complete only when the import is.
constexpr char kSmallDocument[] = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 100 100
10 10 moveto 90 10 lineto 90 60 50 110 10 90 curveto closepath clip newpath
/Times-Roman findfont 12 scalefont setfont
15 70 moveto (Swept ) show (clean) stringwidth pop 0 rmoveto (!) show
20 20 translate 40 40 scale
2 2 8 [2 0 0 2 0 0] { currentfile 4 string readhexstring pop } image
004080ff
%%EOF
)";

// More of the language, much of it under `stopped`, where a failure could be mistaken for the document's own error. The
// second page is blank, and gets its picture only because the header counts it.
constexpr char kVariedDocument[] = R"(%!PS-Adobe-3.0
%%BoundingBox: 0 0 100 100
%%Pages: 2
/try { stopped { clear } if } def
save
{ /Helvetica-Bold 20 selectfont 5 5 moveto (Ab) true charpath [2 1] 0 setdash stroke } try
{ /Unheard-Of /Font findresource 9 scalefont setfont 5 30 moveto (x) show } try
{ /Courier findfont dup length dict copy dup /FID undef dup /Encoding ISOLatin1Encoding put
  /Latin exch definefont 9 scalefont setfont 20 30 moveto 1 0 (\351t\351) ashow } try
{ /Boxes << /FontType 3 /FontMatrix matrix /FontBBox [0 0 1 1] /Encoding StandardEncoding
            /BuildChar { pop pop 2 0 setcharwidth 0 0 1 1 rectfill } >> definefont
  5 scalefont setfont 50 30 moveto (ab) show } try
{ << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 9 9] /XStep 9 /YStep 9 /PaintProc { pop 0 0 4 4 rectfill } >>
  matrix makepattern setpattern 70 10 8 0 360 arc fill } try
{ [/Indexed /DeviceRGB 1 { dup 0.5 }] setcolorspace 1 setcolor 5 45 5 5 rectfill } try
{ (%stdout) (w) file << /Columns 8 /Rows 8 /Colors 1 >> /DCTEncode filter dup 64 string writestring closefile
  0 90 2 2 rectfill } try
{ 8 8 8 [1 0 0 1 -10 -60] <
ffd8ffdb00430050373c463c32504641465a55505f78c882786e6e78f5afb991c8ffffffffffffffffffffffffffffffffffffffffffffff
ffffffffffffffffffffffffffffffffc0000b080008000801011100ffc40014000100000000000000000000000000000000ffc400171000
03010000000000000000000000000000010461ffda0008010100003f002970ffd9
> /DCTDecode filter image } try
{ 8 2 true [1 0 0 1 -30 -60] <c0040040> << /K -1 /Columns 8 >> /CCITTFaxDecode filter imagemask } try
{ 2 2 8 [1 0 0 1 -50 -60] currentfile /ASCII85Decode filter /RunLengthDecode filter image } try
!rtT:s*t~>
restore showpage showpage
%%EOF
)";
