/*
 * The tests run short PostScript programs through a TestHost and compare the lines recorded for
 * the device calls they name, such as "Text 10,20 (a b) 1". draw returns the lines of the listed
 * kinds in the order they went out, while import returns a status. Programs that check a value
 * themselves run an undefined name such as wrong_number when it is off, so the import fails.
 * Settings made on a host, such as an escape or a profile, hold for its later draws, which makes
 * the order of statements within a test matter.
 */
#include "tests/filter/test_host.h"
#include "tests/support/fonts.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

// /key /font code /glyph reencode
const std::string kReencode =
    "/reencode { 3 -1 roll findfont dup length dict copy begin /Encoding Encoding 256 array copy def "
    "Encoding 3 1 roll put currentdict end definefont pop } def ";

// Fails the import unless the two numbers on the stack are close.
const std::string kExpect = "/expect { sub abs .01 gt { wrong_number } if } def ";

// The count is capped at the number of lines, so a list that is too short comes back whole and
// fails the comparison, instead of being read from before its start.
Lines last(size_t count, const Lines& lines) { return {lines.end() - std::min(count, lines.size()), lines.end()}; }

// Checks how a font matrix is split into a whole height, a horizontal stretch and two directions.
// The orientation gives the up direction first and the baseline second, each scaled to a length of
// 1000. Only the last three lines are compared, so attributes sent earlier in the draw do not
// matter.
TEST(Text, FontMatricesBecomeHeightExpansionAndOrientation) {
  TestHost host;
  const auto attributes = [&](const std::string& matrix) {
    return last(
        3, host.draw("/Courier [" + matrix + " 0 0] selectfont", {"CharExpansion", "CharHeight", "CharOrientation"}));
  };
  // A height of 8 stands for a size of 11.27, which the expansion stretches to 12.
  EXPECT_THAT(attributes("12 0 0 12"),
              ElementsAre("CharExpansion 1.065", "CharHeight 8", "CharOrientation 0,1000 1000,0"));
  // The height follows the vertical size alone: it stays 8, and the doubled width shows in the
  // expansion, 24 / 11.27 = 2.13.
  EXPECT_THAT(attributes("24 0 0 12"),
              ElementsAre("CharExpansion 2.13", "CharHeight 8", "CharOrientation 0,1000 1000,0"));
  // A quarter turn: the baseline (0, 12) becomes 0,1000 and the up direction (-12, 0) becomes
  // -1000,0.
  EXPECT_THAT(attributes("0 12 -12 0"), Contains("CharOrientation -1000,0 0,1000"));
  EXPECT_THAT(attributes("12 0 0 -12"), Contains("CharOrientation 0,-1000 1000,0"));
  // In a slanted matrix the height comes from the length of the up vector: (12, 12) is 16.97 long,
  // which gives height 12. That height stands for a size of about 16.9, so the expansion is 12 /
  // 16.9 = 0.71. The up direction leans to 707,707 while the baseline stays level.
  EXPECT_THAT(attributes("12 0 12 12"),
              ElementsAre("CharExpansion 0.71", "CharHeight 12", "CharOrientation 707,707 1000,0"));
}

// One text call can carry spacing that is the same after each character, but not a vertical shift,
// extra room after one character code, or character code 0. At those places the string is cut and
// the next piece gets its own position.
TEST(Text, IsCutOnlyWhereOneCallCannotPlaceIt) {
  // Courier at 100 advances 60 a character. In the widthshow case "a " takes 60 + 60 + 30 = 150,
  // so the next piece starts at 160; with awidthshow's further 5 a character it takes 160 and the
  // next starts at 170. Positions lose their fraction (13.5,24.5 becomes 13,24), and characters
  // left of the 16-bit range are dropped: from -32880 only the c, at -32760, is sent. The closing
  // number depends on the piece's first glyph: 1 for a, 54 for b, 83 for c.
  const std::pair<std::string, Lines> cases[] = {
      {"(a b) show", {"Text 10,20 (a b) 1"}},
      {"-7 0 (a b) ashow", {"Text 10,20 (a b) 1"}},
      {"0 7 (ab) ashow", {"Text 10,20 (a) 1", "Text 70,27 (b) 54"}},
      {"30 0 32 (a b c) widthshow", {"Text 10,20 (a ) 1", "Text 160,20 (b ) 54", "Text 310,20 (c) 83"}},
      {"30 0 32 5 0 (a bc) awidthshow", {"Text 10,20 (a ) 1", "Text 170,20 (bc) 54"}},
      {"(a\\000b) show", {"Text 10,20 (a) 1", "Text 130,20 (b) 54"}},
      {"/Z /Courier 0 /eacute reencode /Z 100 selectfont (\\000\\001) show",
       {"Text 10,20 (\1) 139", "Text 70,20 (\1) 0"}},
      {"/eacute glyphshow /b glyphshow", {"Text 10,20 (\1) 139", "Text 70,20 (b) 54"}},
      {"/Courier [100 0 0 100 3.5 4.5] selectfont (a) show", {"Text 13,24 (a) 1"}},
      {"-32880 20 moveto (abc) show", {"Text -32760,20 (c) 83"}},
      {"/Symbol 100 selectfont (a) show /ZapfDingbats 100 selectfont (!) show",
       {"Text 10,20 (a) 22", "Text 70,20 (!) 596"}},
  };
  TestHost host;
  // The cases share one host, so each program has to set its font and position anew. A moveto
  // within a case overrides the common one.
  for (const auto& [program, texts] : cases) {
    EXPECT_EQ(host.draw(kReencode + "/Courier 100 selectfont 10 20 moveto " + program, {"Text"}), texts) << program;
  }
  // Spacing is a share of the size that the whole height stands for, not of the size asked for:
  // 2.2535 / 11.27 = 0.2, whereas 2.2535 / 12 would be 0.188.
  EXPECT_THAT(last(1, host.draw("/Courier 12 selectfont 0 0 moveto -2.2535 0 (ab) ashow", {"CharSpacing"})),
              ElementsAre("CharSpacing -0.2"));
}

// "Text" is among the recorded kinds although none is expected, so a text call sent beside the
// outline would fail the test.
TEST(Text, TooLargeForTheWriterIsFilledAsOutlines) {
  TestHost host;
  EXPECT_THAT(host.draw("/Helvetica 1e5 selectfont -10000 -10000 moveto (l) show", {"Text", "BeginFigure", "Polyline"}),
              ElementsAre("BeginFigure", StartsWith("Polyline")));
}

// Page 2 alone is selected and the checks run once on each of two pages, so widths are measured on
// a skipped page as well as on a drawn one.
TEST(Text, HasItsTrueWidthsInBothPassesAndOnUnselectedPages) {
  TestHost host(SVG_WRITER);
  host.setup().options.box_mode = VEK_BOX_COMPUTE_ALWAYS;
  host.select_pages({2});
  // The expected sums are the fonts' own widths: W 944 + i 278 = 1222 in Times-Roman, 2 * 774 =
  // 1548 for the stretched narrow W, and eacute 444 + i 278 = 722 in the reencoded font. Because
  // show starts at 0, the current point's x must equal what stringwidth reports.
  const std::string checks =
      "/Times-Roman 1000 selectfont (Wi) stringwidth pop 1222 expect 0 0 moveto (Wi) show currentpoint pop 1222 expect "
      "/Helvetica-Narrow [2000 0 0 1000 0 0] selectfont (W) stringwidth pop 1548 expect "
      "/Symbol 1000 selectfont (a) stringwidth pop 631 expect "
      "/R 1000 selectfont (\\000i) stringwidth pop 722 expect showpage ";
  EXPECT_EQ(host.import(kReencode + kExpect + "/R /Times-Roman 0 /eacute reencode " + checks + checks), VEK_OK);
  EXPECT_THAT(host.errors, IsEmpty());
}

// box takes a font and a string and leaves the right and top edges of the outline. The accented
// letter, put at code 101 in place of e, must be at least 100 units taller than the plain e. The
// narrow W must end by 780, which an outline at the full Helvetica width of 944 would overrun.
TEST(Text, OutlinesFollowTheEncodingAndTheFontsWidths) {
  TestHost host;
  host.draw(kReencode + kExpect +
                "/box { newpath 0 0 moveto exch 1000 selectfont true charpath pathbbox 4 2 roll pop pop } def "
                "/R /Helvetica 101 /eacute reencode "
                "/R (e) box exch pop /Helvetica (e) box exch pop sub 100 lt { no_accent } if "
                "/Helvetica-Narrow (W) box pop 780 gt { too_wide } if",
            {});
}

TEST(Text, DingbatsHaveOutlinesToo) {
  EXPECT_THAT(
      TestHost().draw("/ZapfDingbats 99 selectfont 0 0 moveto (H) true charpath fill", {"BeginFigure", "Polyline"}),
      Contains(StartsWith("Polyline")));
}

// Element 1 of the box is its lower edge, which must reach at least 200 units below the baseline.
TEST(Text, DeviceFontsHaveTheirTrueBox) {
  EXPECT_EQ(TestHost().import("/Helvetica findfont /FontBBox get 1 get -200 gt { no_descent } if"), VEK_OK);
}

// The first name of a map entry is what programs ask for, the second is what the device gets.
// House therefore selects index 2 and goes out as Palatino-Roman.
TEST(Text, TheFontMapNamesTheDevicesFonts) {
  const std::string map = "Font[001]=\"Times-Roman\", \"Roman:Times Roman\"\nFont[002]=\"House\", \"Palatino-Roman\"\n";
  {
    TestHost host;
    host.use_profile(map);
    EXPECT_THAT(host.draw("/Helvetica fontcheck { not_in_map } if /House 9 selectfont", {"FontList", "TextFontIndex"}),
                ElementsAre("FontList 2 (Palatino-Roman)", "FontList 2 (Palatino-Roman)", "TextFontIndex 1", testing::_,
                            "TextFontIndex 2"));
  }
  // Widths come from the device's name too: the W of Palatino-Roman is 1000 wide, that of the
  // other mapped font, Times-Roman, 944.
  TestHost host(SVG_WRITER);
  host.use_profile(map + "BoundingBox=Always\n");
  EXPECT_EQ(host.import(kExpect + "/House 1000 selectfont (W) stringwidth pop 1000 expect"), VEK_OK);
}

// The embedded font draws nothing and only sets widths, so a Text line shows that the device's
// font took its place.
TEST(Text, DeviceFontsReplaceEmbeddedOnesButKeepTheirWidths) {
  const auto program = [](const std::string& encoding) {
    return "/Helvetica << /FontType 3 /FontMatrix [.001 0 0 .001 0 0] /FontBBox [0 0 1 1] /Encoding " + encoding +
           " /BuildChar { pop pop 404 0 setcharwidth } >> definefont pop "
           "/Helvetica findfont 100 scalefont setfont 0 0 moveto (AAAA) show";
  };
  TestHost host;
  EXPECT_THAT(host.draw(program("StandardEncoding"), {"WidthTable", "Text"}), IsEmpty());
  host.escape(VEK_ESCAPE_DEVICE_FONTS);
  // Each glyph is 404 * .001 * 100 = 40.4 wide, but the width table holds whole numbers. After
  // three glyphs the true position is 121.2 and the table's is 120, so the fourth glyph is placed
  // by a call of its own at 121.
  EXPECT_THAT(host.draw(program("StandardEncoding"), {"WidthTable", "Text"}),
              ElementsAre("WidthTable 40", "Text 0,0 (AAA) 2", "Text 121,0 (A) 2"));
  // The escape is still in force, yet with this encoding the embedded font is kept and no text
  // goes out.
  EXPECT_THAT(host.draw(program("SymbolEncoding"), {"WidthTable", "Text"}), IsEmpty());
}

// Documents made where the free fonts are installed name the standard faces after them.
TEST(Text, TheFreeFontsNamesSelectTheStandardFaces) {
  const std::pair<std::string, std::string> faces[] = {
      {"NimbusMonoPS-Regular", "Courier"},
      {"NimbusMonoPS-BoldItalic", "Courier-BoldOblique"},
      {"NimbusSans-Regular", "Helvetica"},
      {"NimbusSans-Bold", "Helvetica-Bold"},
      {"NimbusSans-Italic", "Helvetica-Oblique"},
      {"NimbusSans-BoldItalic", "Helvetica-BoldOblique"},
      {"NimbusRoman-Regular", "Times-Roman"},
      {"NimbusRoman-Bold", "Times-Bold"},
      {"StandardSymbolsPS", "Symbol"},
      {"URWGothic-Book", "AvantGarde-Book"},
      {"URWGothic-DemiOblique", "AvantGarde-DemiOblique"},
      {"URWBookman-Light", "Bookman-Light"},
      {"URWBookman-DemiItalic", "Bookman-DemiItalic"},
      {"NimbusSansNarrow-Regular", "Helvetica-Narrow"},
      {"NimbusSansNarrow-BoldOblique", "Helvetica-Narrow-BoldOblique"},
      {"C059-Roman", "NewCenturySchlbk-Roman"},
      {"C059-BdIta", "NewCenturySchlbk-BoldItalic"},
      {"P052-Roman", "Palatino-Roman"},
      {"P052-Italic", "Palatino-Italic"},  // which is not built in, and so is Courier
      {"Z003-MediumItalic", "ZapfChancery-MediumItalic"},
      {"D050000L", "ZapfDingbats"},
  };
  TestHost host;
  // Keeps the font index beside the text, because the text line alone would be alike for many
  // faces.
  const auto shown = [&](const std::string& face) {
    return last(2, host.draw("/" + face + " 100 selectfont 10 20 moveto (a!) show", {"TextFontIndex", "Text"}));
  };
  for (const auto& [free_name, standard_name] : faces) {
    const Lines standard = shown(standard_name);
    // Without this check, two draws that both sent no text would count as equal.
    EXPECT_THAT(standard, Contains(StartsWith("Text"))) << standard_name;
    EXPECT_EQ(shown(free_name), standard) << free_name;
  }
  // Fixed indices make sure that the pairs above do not agree merely by falling back to the same
  // font. A name outside the table, such as NimbusSans-Light, does fall back to index 1.
  EXPECT_THAT(shown("NimbusSans-Regular"), ElementsAre("TextFontIndex 5", "Text 10,20 (a!) 1"));
  EXPECT_THAT(shown("StandardSymbolsPS"), ElementsAre("TextFontIndex 13", "Text 10,20 (a!) 22"));
  EXPECT_THAT(shown("NimbusSans-Light"), ElementsAre("TextFontIndex 1", "Text 10,20 (a!) 1"));
  // The alias chooses the face but does not rename it: the font dictionary still carries the name
  // that was asked for.
  EXPECT_EQ(host.import("/NimbusSans-Bold findfont /FontName get /NimbusSans-Bold ne { renamed } if"), VEK_OK);
  // Stays in force for the rest of the test, so it comes after the comparisons. An embedded font
  // under a free name is now replaced by the same device font, index 5, as the standard name would
  // select.
  host.escape(VEK_ESCAPE_DEVICE_FONTS);
  const std::string copy =
      "/NimbusSans-Regular << /FontType 3 /FontMatrix [.001 0 0 .001 0 0] /FontBBox [0 0 1 1] "
      "/Encoding StandardEncoding /BuildChar { pop pop 404 0 setcharwidth } >> definefont pop ";
  EXPECT_THAT(
      last(2, host.draw(copy + "/NimbusSans-Regular 100 selectfont 0 0 moveto (A) show", {"TextFontIndex", "Text"})),
      ElementsAre("TextFontIndex 5", "Text 0,0 (A) 2"));
}

}  // namespace

namespace {

// A glyph's edge goes out with the runs of its own fill, whatever the colour procedures draw as the two take their
// colour.
TEST(Text, AGlyphsEdgeFollowsItsFill) {
  TestHost host;
  const std::string font =
      "/T " +
      type1_font("/a " + charstring("0 30 hsbw 0 0 rmoveto 20 0 rlineto 0 20 rlineto 0 10 -10 10 -20 0 rrcurveto "
                                    "closepath endchar")) +
      "definefont setfont 72 72 moveto (aa) show";
  // The charstring's relative steps from 72,72, written out: the curve's offsets 0 10, -10 10 and
  // -20 0 lead from 92,92 over 92,102 and 82,112 to 62,112. The second glyph lies 30 further
  // right, the width given to hsbw.
  const Lines glyph{"Polyline 72,72 92,72 92,92", "PolyBezier 92,92 92,102 82,112 62,112", "Polyline 62,112 72,72"};
  const Lines next{"Polyline 102,72 122,72 122,92", "PolyBezier 122,92 122,102 112,112 92,112",
                   "Polyline 92,112 102,72"};
  // For each glyph the runs come twice: between BeginFigure and EndFigure as the fill, then bare
  // as the edge.
  Lines both{"BeginFigure"};
  for (const Lines* runs : {&glyph, &next}) {
    if (runs == &next) both.push_back("BeginFigure");
    both.insert(both.end(), runs->begin(), runs->end());
    both.push_back("EndFigure");
    both.insert(both.end(), runs->begin(), runs->end());
  }
  // A shape of the same kinds as the glyph, which the glyph's edge must not take for its fill.
  const std::string other =
      "gsave newpath 0 0 moveto 5 0 lineto 5 5 lineto 4 6 3 7 2 8 curveto closepath fill grestore ";
  // The colour is taken without a transfer procedure, with an empty one, and with one that fills
  // another shape while the glyph's colour is being set. The busy flag keeps that inner fill from
  // starting the procedure again without end.
  for (const std::string& colour :
       {std::string(), "{ } settransfer " + std::string(),
        "/busy false def { busy not { /busy true def " + other + "/busy false def } if } settransfer "}) {
    Lines lines = host.draw(colour + font, {"BeginFigure", "EndFigure", "Polyline", "PolyBezier"});
    // The other shape's own figures.
    const Lines other_figure{"BeginFigure", "Polyline 0,0 5,0 5,5", "PolyBezier 5,5 4,6 3,7 2,8", "Polyline 2,8 0,0",
                             "EndFigure"};
    // Cuts out each complete five-line figure of the other shape. The length is tested before the
    // comparison so that it cannot read past the end, and erase returns the place to go on from.
    for (auto at = lines.begin(); at != lines.end();) {
      at = lines.end() - at >= 5 && std::equal(at, at + 5, other_figure.begin()) ? lines.erase(at, at + 5) : at + 1;
    }
    EXPECT_EQ(lines, both) << colour;
  }
}

// A stroke after a glyph goes out with its own points, though the last area that the device kept the points of was
// the same shape, and the glyph's fill has as many points of the same kinds.
TEST(Text, AStrokeAfterAGlyphKeepsItsOwnPoints) {
  TestHost host;
  const std::string font =
      "/T " + type1_font("/a " + charstring("0 30 hsbw 0 0 rmoveto 20 0 rlineto 0 20 rlineto closepath endchar")) +
      "definefont setfont ";
  const std::string shape = "0 0 moveto 9 0 lineto 9 9 lineto closepath ";
  const Lines lines =
      host.draw(font + shape + "gsave fill grestore stroke 72 72 moveto (a) show " + shape + "stroke", {"Polyline"});
  const std::string own = "Polyline 0,0 9,0 9,9 0,0", glyph = "Polyline 72,72 92,72 92,92 72,72";
  EXPECT_THAT(lines, ElementsAre(own, own, glyph, glyph, own));
}

// A glyph shown again goes out with its own runs, though the device planned other kinds where it planned the glyph's.
// The glyph's kinds (a moveto and six linetos) and those of the two fills between (72 and 77 linetos) take the same
// room for their plans, so the second fill is planned where the glyph's plan lay after the first.
TEST(Text, AGlyphShownAgainAfterOtherKindsKeepsItsRuns) {
  TestHost host;
  const std::string font =
      "/T " +
      type1_font("/a " + charstring("0 30 hsbw 0 0 rmoveto 10 0 rlineto 0 10 rlineto -5 5 rlineto -5 -5 rlineto "
                                    "-3 -3 rlineto closepath endchar")) +
      "definefont setfont ";
  // closepath adds the last lineto, so the loop draws one fewer: fill(72) loops 71 times.
  const auto fill = [](int linetos) {
    return "0 0 moveto 1 1 " + std::to_string(linetos - 1) + " { dup lineto } for closepath fill ";
  };
  const Lines lines = host.draw(font + "72 72 moveto (a) show " + fill(72) + fill(77) + "72 172 moveto (a) show",
                                {"BeginFigure", "Polyline"});
  const std::string first = "Polyline 72,72 82,72 82,82 77,87 72,82 69,79 72,72",
                    again = "Polyline 72,172 82,172 82,182 77,187 72,182 69,179 72,172";
  // Three lines for each glyph and two for each fill make ten. The assertion stops the test before
  // lines[1] is read from a shorter list.
  ASSERT_THAT(lines, SizeIs(10));
  EXPECT_THAT(last(3, lines), ElementsAre("BeginFigure", again, again));
  EXPECT_EQ(lines[1], first);
}

}  // namespace
