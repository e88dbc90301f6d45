// The numbers by which the filter, the font data and a writer name glyphs to one another. Code 0 is no glyph.
//
// Each list calls G(name, code) for its glyphs in the byte order of their names, so a table made from it can be
// searched by halves. A code never changes: a new glyph takes the next free one.
#ifndef VEK_GLYPH_CODES_H
#define VEK_GLYPH_CODES_H

// Gives the glyph numbering as two list macros, which a caller expands with a macro of its own,
// and three bounds for sizing what is built from them. An expansion puts only spaces between its
// entries, so the macro passed in must bring its own comma, semicolon or operator; one that yields
// + 1 counts the entries. Base codes end at 528 and further codes start at 529, so no code is in
// both. Each list is sorted by itself: the base list ends with zeta and the further one begins
// again at AEacute, so the two laid end to end need a fresh sort or a search each.
enum {
  // The entries of the base list, not its highest code. Its codes run from 1 for a to 528 for
  // Zsmall and skip eight numbers, 132, 277 and 522 to 527, and 528 - 8 = 520. This many rows hold
  // the list, but an array indexed by code would be too short with it. A row does not tell the
  // code either: capitals sort before small letters, so the rows begin A, AE, AEsmall, Aacute with
  // the codes 2, 14, 16, 3, and the code has to be kept beside the name. The number is written by
  // hand, so it must change with the list.
  VEK_BASE_GLYPH_COUNT = 520,
  // The entries of the further list, whose codes fill 529 to 873 without a gap: 873 - 529 + 1 =
  // 345. Names and codes rise together here, so row n, counted from 0, has the code 529 + n: a1 is
  // row 67 and 596. That ends once a glyph with a higher code is put in its place by name, so the
  // code is better read from the entry. Digits sort as characters: a11 comes after a109, and a2
  // after a199. A name placed by its numeric value instead would make a search by halves miss
  // entries.
  VEK_FURTHER_GLYPH_COUNT = 345,
  // One above the highest code, 873 for zerosuperior, so an array of this length can be indexed by
  // every code of both lists and by 0. It is not the sum of the counts: 520 + 345 = 865, and the
  // other nine are 0 and the eight numbers that the base list skips. A number below the limit may
  // therefore still have no name, such as 132 or 277, and a lookup by code needs an answer for
  // that. Adding a glyph with the code 874 takes a limit of 875, and a count one higher for its
  // list; with the old limit its code would lie just past the end of such an array.
  VEK_GLYPH_CODE_LIMIT = 874  // every code is below this
};

// clang-format off

// The standard, expert and symbol sets, which every writer knows.
#define VEK_BASE_GLYPHS(G) \
  G("A", 2) G("AE", 14) G("AEsmall", 16) G("Aacute", 3) G("Aacutesmall", 5) G("Acircumflex", 6) \
  G("Acircumflexsmall", 8) G("Acutesmall", 10) G("Adieresis", 11) G("Adieresissmall", 13) G("Agrave", 18) \
  G("Agravesmall", 19) G("Alpha", 21) G("Aring", 29) G("Aringsmall", 31) G("Asmall", 46) G("Atilde", 52) \
  G("Atildesmall", 53) G("B", 55) G("Beta", 58) G("Brevesmall", 78) G("Bsmall", 80) G("C", 84) G("Caronsmall", 86) \
  G("Ccedilla", 89) G("Ccedillasmall", 90) G("Cedillasmall", 92) G("Chi", 97) G("Circumflexsmall", 102) \
  G("Csmall", 114) G("D", 116) G("Delta", 120) G("Dieresissmall", 124) G("Dotaccentsmall", 131) G("Dsmall", 135) \
  G("E", 138) G("Eacute", 140) G("Eacutesmall", 141) G("Ecircumflex", 143) G("Ecircumflexsmall", 144) \
  G("Edieresis", 146) G("Edieresissmall", 147) G("Egrave", 149) G("Egravesmall", 150) G("Epsilon", 160) \
  G("Esmall", 164) G("Eta", 166) G("Eth", 168) G("Ethsmall", 170) G("F", 178) G("Fsmall", 196) G("G", 198) \
  G("Gamma", 199) G("Gravesmall", 204) G("Gsmall", 207) G("H", 213) G("Hsmall", 215) G("Hungarumlautsmall", 217) \
  G("I", 222) G("Iacute", 224) G("Iacutesmall", 225) G("Icircumflex", 227) G("Icircumflexsmall", 228) \
  G("Idieresis", 230) G("Idieresissmall", 231) G("Ifraktur", 232) G("Igrave", 234) G("Igravesmall", 235) \
  G("Iota", 242) G("Ismall", 244) G("J", 247) G("Jsmall", 248) G("K", 250) G("Kappa", 251) G("Ksmall", 253) \
  G("L", 255) G("Lambda", 256) G("Lslash", 264) G("Lslashsmall", 266) G("Lsmall", 267) G("M", 270) \
  G("Macronsmall", 272) G("Msmall", 275) G("Mu", 278) G("N", 280) G("Nsmall", 289) G("Ntilde", 292) \
  G("Ntildesmall", 293) G("Nu", 294) G("O", 298) G("OE", 308) G("OEsmall", 310) G("Oacute", 300) G("Oacutesmall", 301) \
  G("Ocircumflex", 303) G("Ocircumflexsmall", 304) G("Odieresis", 306) G("Odieresissmall", 307) G("Ogoneksmall", 312) \
  G("Ograve", 314) G("Ogravesmall", 315) G("Omega", 316) G("Omicron", 319) G("Oslash", 332) G("Oslashsmall", 334) \
  G("Osmall", 335) G("Otilde", 338) G("Otildesmall", 339) G("P", 341) G("Phi", 363) G("Pi", 366) G("Psi", 374) \
  G("Psmall", 376) G("Q", 378) G("Qsmall", 379) G("R", 393) G("Rfraktur", 401) G("Rho", 402) G("Ringsmall", 405) \
  G("Rsmall", 406) G("S", 410) G("Scaron", 411) G("Scaronsmall", 413) G("Sigma", 422) G("Ssmall", 433) G("T", 439) \
  G("Tau", 440) G("Theta", 443) G("Thorn", 446) G("Thornsmall", 448) G("Tildesmall", 457) G("Tsmall", 461) G("U", 470) \
  G("Uacute", 472) G("Uacutesmall", 473) G("Ucircumflex", 475) G("Ucircumflexsmall", 476) G("Udieresis", 478) \
  G("Udieresissmall", 479) G("Ugrave", 481) G("Ugravesmall", 482) G("Upsilon", 486) G("Upsilon1", 488) \
  G("Usmall", 489) G("V", 491) G("Vsmall", 492) G("W", 494) G("Wsmall", 496) G("X", 498) G("Xi", 499) G("Xsmall", 501) \
  G("Y", 503) G("Yacute", 505) G("Yacutesmall", 506) G("Ydieresis", 508) G("Ydieresissmall", 509) G("Ysmall", 511) \
  G("Z", 513) G("Zcaron", 515) G("Zcaronsmall", 516) G("Zeta", 521) G("Zsmall", 528) G("a", 1) G("aacute", 4) \
  G("acircumflex", 7) G("acute", 9) G("adieresis", 12) G("ae", 15) G("agrave", 17) G("aleph", 20) G("alpha", 22) \
  G("ampersand", 23) G("ampersandsmall", 24) G("angle", 25) G("angleleft", 26) G("angleright", 27) \
  G("approxequal", 28) G("aring", 30) G("arrowboth", 32) G("arrowdblboth", 33) G("arrowdbldown", 34) \
  G("arrowdblleft", 35) G("arrowdblright", 36) G("arrowdblup", 37) G("arrowdown", 38) G("arrowhorizex", 39) \
  G("arrowleft", 40) G("arrowright", 41) G("arrowup", 42) G("arrowvertex", 43) G("asciicircum", 44) \
  G("asciitilde", 45) G("asterisk", 47) G("asteriskmath", 48) G("asuperior", 49) G("at", 50) G("atilde", 51) \
  G("b", 54) G("backslash", 56) G("bar", 57) G("beta", 59) G("braceex", 60) G("braceleft", 61) G("braceleftbt", 62) \
  G("braceleftmid", 63) G("bracelefttp", 64) G("braceright", 65) G("bracerightbt", 66) G("bracerightmid", 67) \
  G("bracerighttp", 68) G("bracketleft", 69) G("bracketleftbt", 70) G("bracketleftex", 71) G("bracketlefttp", 72) \
  G("bracketrghtex", 73) G("bracketright", 74) G("bracketrightbt", 75) G("bracketrighttp", 76) G("breve", 77) \
  G("brokenbar", 79) G("bsuperior", 81) G("bullet", 82) G("c", 83) G("caron", 85) G("carriagereturn", 87) \
  G("ccedilla", 88) G("cedilla", 91) G("cent", 93) G("centinferior", 94) G("centoldstyle", 95) G("centsuperior", 96) \
  G("chi", 98) G("circlemultiply", 99) G("circleplus", 100) G("circumflex", 101) G("club", 103) G("colon", 104) \
  G("colonmonetary", 105) G("comma", 106) G("commaaccent", 107) G("commainferior", 108) G("commasuperior", 109) \
  G("congruent", 110) G("copyright", 111) G("copyrightsans", 112) G("copyrightserif", 113) G("d", 115) \
  G("dagger", 117) G("daggerdbl", 118) G("degree", 119) G("delta", 121) G("diamond", 122) G("dieresis", 123) \
  G("divide", 125) G("dollar", 126) G("dollarinferior", 127) G("dollaroldstyle", 128) G("dollarsuperior", 129) \
  G("dotaccent", 130) G("dotlessi", 133) G("dotmath", 134) G("dsuperior", 136) G("e", 137) G("eacute", 139) \
  G("ecircumflex", 142) G("edieresis", 145) G("egrave", 148) G("eight", 151) G("eightinferior", 152) \
  G("eightoldstyle", 153) G("eightsuperior", 154) G("element", 155) G("ellipsis", 156) G("emdash", 157) \
  G("emptyset", 158) G("endash", 159) G("epsilon", 161) G("equal", 162) G("equivalence", 163) G("esuperior", 165) \
  G("eta", 167) G("eth", 169) G("exclam", 171) G("exclamdbl", 172) G("exclamdown", 173) G("exclamdownsmall", 174) \
  G("exclamsmall", 175) G("existential", 176) G("f", 177) G("ff", 179) G("ffi", 180) G("ffl", 181) G("fi", 182) \
  G("figuredash", 183) G("five", 184) G("fiveeighths", 185) G("fiveinferior", 186) G("fiveoldstyle", 187) \
  G("fivesuperior", 188) G("fl", 189) G("florin", 190) G("four", 191) G("fourinferior", 192) G("fouroldstyle", 193) \
  G("foursuperior", 194) G("fraction", 195) G("g", 197) G("gamma", 200) G("germandbls", 201) G("gradient", 202) \
  G("grave", 203) G("greater", 205) G("greaterequal", 206) G("guillemotleft", 208) G("guillemotright", 209) \
  G("guilsinglleft", 210) G("guilsinglright", 211) G("h", 212) G("heart", 214) G("hungarumlaut", 216) G("hyphen", 218) \
  G("hypheninferior", 219) G("hyphensuperior", 220) G("i", 221) G("iacute", 223) G("icircumflex", 226) \
  G("idieresis", 229) G("igrave", 233) G("infinity", 236) G("integral", 237) G("integralbt", 238) G("integralex", 239) \
  G("integraltp", 240) G("intersection", 241) G("iota", 243) G("isuperior", 245) G("j", 246) G("k", 249) \
  G("kappa", 252) G("l", 254) G("lambda", 257) G("less", 258) G("lessequal", 259) G("logicaland", 260) \
  G("logicalnot", 261) G("logicalor", 262) G("lozenge", 263) G("lslash", 265) G("lsuperior", 268) G("m", 269) \
  G("macron", 271) G("minus", 273) G("minute", 274) G("mu", 276) G("multiply", 279) G("n", 281) G("nine", 282) \
  G("nineinferior", 283) G("nineoldstyle", 284) G("ninesuperior", 285) G("notelement", 286) G("notequal", 287) \
  G("notsubset", 288) G("nsuperior", 290) G("ntilde", 291) G("nu", 295) G("numbersign", 296) G("o", 297) \
  G("oacute", 299) G("ocircumflex", 302) G("odieresis", 305) G("oe", 309) G("ogonek", 311) G("ograve", 313) \
  G("omega", 317) G("omega1", 318) G("omicron", 320) G("one", 321) G("onedotenleader", 322) G("oneeighth", 323) \
  G("onefitted", 324) G("onehalf", 325) G("oneinferior", 326) G("oneoldstyle", 327) G("onequarter", 328) \
  G("onesuperior", 329) G("ordfeminine", 330) G("ordmasculine", 331) G("oslash", 333) G("osuperior", 336) \
  G("otilde", 337) G("p", 340) G("paragraph", 342) G("parenleft", 343) G("parenleftbt", 344) G("parenleftex", 345) \
  G("parenleftinferior", 346) G("parenleftsuperior", 347) G("parenlefttp", 348) G("parenright", 349) \
  G("parenrightbt", 350) G("parenrightex", 351) G("parenrightinferior", 352) G("parenrightsuperior", 353) \
  G("parenrighttp", 354) G("partialdiff", 355) G("percent", 356) G("period", 357) G("periodcentered", 358) \
  G("periodinferior", 359) G("periodsuperior", 360) G("perpendicular", 361) G("perthousand", 362) G("phi", 364) \
  G("phi1", 365) G("pi", 367) G("plus", 368) G("plusminus", 369) G("product", 370) G("propersubset", 371) \
  G("propersuperset", 372) G("proportional", 373) G("psi", 375) G("q", 377) G("question", 380) G("questiondown", 381) \
  G("questiondownsmall", 382) G("questionsmall", 383) G("quotedbl", 384) G("quotedblbase", 385) G("quotedblleft", 386) \
  G("quotedblright", 387) G("quoteleft", 388) G("quoteright", 389) G("quotesinglbase", 390) G("quotesingle", 391) \
  G("r", 392) G("radical", 394) G("radicalex", 395) G("reflexsubset", 396) G("reflexsuperset", 397) \
  G("registered", 398) G("registersans", 399) G("registerserif", 400) G("rho", 403) G("ring", 404) G("rsuperior", 407) \
  G("rupiah", 408) G("s", 409) G("scaron", 412) G("second", 414) G("section", 415) G("semicolon", 416) G("seven", 417) \
  G("seveneighths", 418) G("seveninferior", 419) G("sevenoldstyle", 420) G("sevensuperior", 421) G("sigma", 423) \
  G("sigma1", 424) G("similar", 425) G("six", 426) G("sixinferior", 427) G("sixoldstyle", 428) G("sixsuperior", 429) \
  G("slash", 430) G("space", 431) G("spade", 432) G("ssuperior", 434) G("sterling", 435) G("suchthat", 436) \
  G("summation", 437) G("t", 438) G("tau", 441) G("therefore", 442) G("theta", 444) G("theta1", 445) G("thorn", 447) \
  G("three", 449) G("threeeighths", 450) G("threeinferior", 451) G("threeoldstyle", 452) G("threequarters", 453) \
  G("threequartersemdash", 454) G("threesuperior", 455) G("tilde", 456) G("trademark", 458) G("trademarksans", 459) \
  G("trademarkserif", 460) G("tsuperior", 462) G("two", 463) G("twodotenleader", 464) G("twoinferior", 465) \
  G("twooldstyle", 466) G("twosuperior", 467) G("twothirds", 468) G("u", 469) G("uacute", 471) G("ucircumflex", 474) \
  G("udieresis", 477) G("ugrave", 480) G("underscore", 483) G("union", 484) G("universal", 485) G("upsilon", 487) \
  G("v", 490) G("w", 493) G("weierstrass", 495) G("x", 497) G("xi", 500) G("y", 502) G("yacute", 504) \
  G("ydieresis", 507) G("yen", 510) G("z", 512) G("zcaron", 514) G("zero", 517) G("zeroinferior", 518) \
  G("zerooldstyle", 519) G("zeta", 520)

// The dingbats, and the text glyphs that re-encoded fonts commonly use and the base list lacks.
#define VEK_FURTHER_GLYPHS(G) \
  G("AEacute", 529) G("Abreve", 530) G("Amacron", 531) G("Aogonek", 532) G("Aringacute", 533) G("Cacute", 534) \
  G("Ccaron", 535) G("Ccircumflex", 536) G("Cdotaccent", 537) G("Dcaron", 538) G("Dcroat", 539) G("Ebreve", 540) \
  G("Ecaron", 541) G("Edotaccent", 542) G("Emacron", 543) G("Eng", 544) G("Eogonek", 545) G("Euro", 546) \
  G("Gbreve", 547) G("Gcircumflex", 548) G("Gcommaaccent", 549) G("Gdotaccent", 550) G("Hbar", 551) \
  G("Hcircumflex", 552) G("IJ", 553) G("Ibreve", 554) G("Idotaccent", 555) G("Imacron", 556) G("Iogonek", 557) \
  G("Itilde", 558) G("Jcircumflex", 559) G("Kcommaaccent", 560) G("Lacute", 561) G("Lcaron", 562) \
  G("Lcommaaccent", 563) G("Ldot", 564) G("Nacute", 565) G("Ncaron", 566) G("Ncommaaccent", 567) G("Obreve", 568) \
  G("Ohungarumlaut", 569) G("Omacron", 570) G("Oslashacute", 571) G("Racute", 572) G("Rcaron", 573) \
  G("Rcommaaccent", 574) G("Sacute", 575) G("Scedilla", 576) G("Scircumflex", 577) G("Scommaaccent", 578) \
  G("Tbar", 579) G("Tcaron", 580) G("Tcommaaccent", 581) G("Ubreve", 582) G("Uhungarumlaut", 583) G("Umacron", 584) \
  G("Uogonek", 585) G("Uring", 586) G("Utilde", 587) G("Wacute", 588) G("Wcircumflex", 589) G("Wdieresis", 590) \
  G("Wgrave", 591) G("Ycircumflex", 592) G("Ygrave", 593) G("Zacute", 594) G("Zdotaccent", 595) G("a1", 596) \
  G("a10", 597) G("a100", 598) G("a101", 599) G("a102", 600) G("a103", 601) G("a104", 602) G("a105", 603) \
  G("a106", 604) G("a107", 605) G("a108", 606) G("a109", 607) G("a11", 608) G("a110", 609) G("a111", 610) \
  G("a112", 611) G("a117", 612) G("a118", 613) G("a119", 614) G("a12", 615) G("a120", 616) G("a121", 617) \
  G("a122", 618) G("a123", 619) G("a124", 620) G("a125", 621) G("a126", 622) G("a127", 623) G("a128", 624) \
  G("a129", 625) G("a13", 626) G("a130", 627) G("a131", 628) G("a132", 629) G("a133", 630) G("a134", 631) \
  G("a135", 632) G("a136", 633) G("a137", 634) G("a138", 635) G("a139", 636) G("a14", 637) G("a140", 638) \
  G("a141", 639) G("a142", 640) G("a143", 641) G("a144", 642) G("a145", 643) G("a146", 644) G("a147", 645) \
  G("a148", 646) G("a149", 647) G("a15", 648) G("a150", 649) G("a151", 650) G("a152", 651) G("a153", 652) \
  G("a154", 653) G("a155", 654) G("a156", 655) G("a157", 656) G("a158", 657) G("a159", 658) G("a16", 659) \
  G("a160", 660) G("a161", 661) G("a162", 662) G("a163", 663) G("a164", 664) G("a165", 665) G("a166", 666) \
  G("a167", 667) G("a168", 668) G("a169", 669) G("a17", 670) G("a170", 671) G("a171", 672) G("a172", 673) \
  G("a173", 674) G("a174", 675) G("a175", 676) G("a176", 677) G("a177", 678) G("a178", 679) G("a179", 680) \
  G("a18", 681) G("a180", 682) G("a181", 683) G("a182", 684) G("a183", 685) G("a184", 686) G("a185", 687) \
  G("a186", 688) G("a187", 689) G("a188", 690) G("a189", 691) G("a19", 692) G("a190", 693) G("a191", 694) \
  G("a192", 695) G("a193", 696) G("a194", 697) G("a195", 698) G("a196", 699) G("a197", 700) G("a198", 701) \
  G("a199", 702) G("a2", 703) G("a20", 704) G("a200", 705) G("a201", 706) G("a202", 707) G("a203", 708) G("a204", 709) \
  G("a205", 710) G("a206", 711) G("a21", 712) G("a22", 713) G("a23", 714) G("a24", 715) G("a25", 716) G("a26", 717) \
  G("a27", 718) G("a28", 719) G("a29", 720) G("a3", 721) G("a30", 722) G("a31", 723) G("a32", 724) G("a33", 725) \
  G("a34", 726) G("a35", 727) G("a36", 728) G("a37", 729) G("a38", 730) G("a39", 731) G("a4", 732) G("a40", 733) \
  G("a41", 734) G("a42", 735) G("a43", 736) G("a44", 737) G("a45", 738) G("a46", 739) G("a47", 740) G("a48", 741) \
  G("a49", 742) G("a5", 743) G("a50", 744) G("a51", 745) G("a52", 746) G("a53", 747) G("a54", 748) G("a55", 749) \
  G("a56", 750) G("a57", 751) G("a58", 752) G("a59", 753) G("a6", 754) G("a60", 755) G("a61", 756) G("a62", 757) \
  G("a63", 758) G("a64", 759) G("a65", 760) G("a66", 761) G("a67", 762) G("a68", 763) G("a69", 764) G("a7", 765) \
  G("a70", 766) G("a71", 767) G("a72", 768) G("a73", 769) G("a74", 770) G("a75", 771) G("a76", 772) G("a77", 773) \
  G("a78", 774) G("a79", 775) G("a8", 776) G("a81", 777) G("a82", 778) G("a83", 779) G("a84", 780) G("a85", 781) \
  G("a86", 782) G("a87", 783) G("a88", 784) G("a89", 785) G("a9", 786) G("a90", 787) G("a91", 788) G("a92", 789) \
  G("a93", 790) G("a94", 791) G("a95", 792) G("a96", 793) G("a97", 794) G("a98", 795) G("a99", 796) G("abreve", 797) \
  G("aeacute", 798) G("amacron", 799) G("aogonek", 800) G("aringacute", 801) G("bracketrightex", 802) G("cacute", 803) \
  G("ccaron", 804) G("ccircumflex", 805) G("cdotaccent", 806) G("currency", 807) G("dcaron", 808) G("dcroat", 809) \
  G("ebreve", 810) G("ecaron", 811) G("edotaccent", 812) G("emacron", 813) G("eng", 814) G("eogonek", 815) \
  G("estimated", 816) G("franc", 817) G("gbreve", 818) G("gcircumflex", 819) G("gcommaaccent", 820) \
  G("gdotaccent", 821) G("hbar", 822) G("hcircumflex", 823) G("ibreve", 824) G("ij", 825) G("imacron", 826) \
  G("iogonek", 827) G("itilde", 828) G("jcircumflex", 829) G("kcommaaccent", 830) G("kgreenlandic", 831) \
  G("lacute", 832) G("lcaron", 833) G("lcommaaccent", 834) G("ldot", 835) G("lira", 836) G("longs", 837) \
  G("msuperior", 838) G("nacute", 839) G("napostrophe", 840) G("ncaron", 841) G("ncommaaccent", 842) G("obreve", 843) \
  G("ohungarumlaut", 844) G("omacron", 845) G("oslashacute", 846) G("peseta", 847) G("quotereversed", 848) \
  G("racute", 849) G("rcaron", 850) G("rcommaaccent", 851) G("sacute", 852) G("scedilla", 853) G("scircumflex", 854) \
  G("scommaaccent", 855) G("tbar", 856) G("tcaron", 857) G("tcommaaccent", 858) G("ubreve", 859) \
  G("uhungarumlaut", 860) G("umacron", 861) G("uogonek", 862) G("uring", 863) G("utilde", 864) G("wacute", 865) \
  G("wcircumflex", 866) G("wdieresis", 867) G("wgrave", 868) G("ycircumflex", 869) G("ygrave", 870) G("zacute", 871) \
  G("zdotaccent", 872) G("zerosuperior", 873)

// clang-format on

#endif
