/*
 * Maps single-byte codes of simple fonts to glyph names and, for two predefined encodings, to
 * Unicode values. Four 256-entry name tables are indexed by code, with nullptr where an encoding
 * leaves a code undefined. Two char16_t tables hold Unicode values, with 0 for none.
 * simple_font_encoding reads a font's Encoding entry into a SimpleFontEncoding, a base encoding
 * plus a Differences map. Its glyph_name consults the differences first and the base table second,
 * and type3_glyph_names uses that lookup to collect the distinct names a byte string reaches.
 */
#include "vellox_validation/document/font_encodings.hpp"

#include <array>
#include <limits>

#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/object_resolution.hpp"

namespace vellox {

namespace {

// ISO 32000-1 Annex D, tables D.1 and D.2 (code -> glyph name).
constexpr std::array<const char*, 256> standard_names = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x18
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",  // 0x20
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",  // 0x28
    "zero", "one", "two", "three", "four", "five", "six", "seven",  // 0x30
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",  // 0x38
    "at", "A", "B", "C", "D", "E", "F", "G",  // 0x40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 0x48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 0x50
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",  // 0x58
    "quoteleft", "a", "b", "c", "d", "e", "f", "g",  // 0x60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 0x68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 0x70
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", nullptr,  // 0x78
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x80
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x88
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x90
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x98
    nullptr, "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section",  // 0xA0
    "currency", "quotesingle", "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl",  // 0xA8
    nullptr, "endash", "dagger", "daggerdbl", "periodcentered", nullptr, "paragraph", "bullet",  // 0xB0
    "quotesinglbase", "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand", nullptr, "questiondown",  // 0xB8
    nullptr, "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent",  // 0xC0
    "dieresis", nullptr, "ring", "cedilla", nullptr, "hungarumlaut", "ogonek", "caron",  // 0xC8
    "emdash", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0xD0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0xD8
    nullptr, "AE", nullptr, "ordfeminine", nullptr, nullptr, nullptr, nullptr,  // 0xE0
    "Lslash", "Oslash", "OE", "ordmasculine", nullptr, nullptr, nullptr, nullptr,  // 0xE8
    nullptr, "ae", nullptr, nullptr, nullptr, "dotlessi", nullptr, nullptr,  // 0xF0
    "lslash", "oslash", "oe", "germandbls", nullptr, nullptr, nullptr, nullptr,  // 0xF8
};
// Indexed directly by the byte code, so any std::uint8_t is a valid index. A nullptr entry becomes
// nullopt in glyph_name.
constexpr std::array<const char*, 256> mac_roman_names = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x18
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",  // 0x20
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",  // 0x28
    "zero", "one", "two", "three", "four", "five", "six", "seven",  // 0x30
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",  // 0x38
    "at", "A", "B", "C", "D", "E", "F", "G",  // 0x40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 0x48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 0x50
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",  // 0x58
    "grave", "a", "b", "c", "d", "e", "f", "g",  // 0x60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 0x68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 0x70
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", nullptr,  // 0x78
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute",  // 0x80
    "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave",  // 0x88
    "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",  // 0x90
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis",  // 0x98
    "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls",  // 0xA0
    "registered", "copyright", "trademark", "acute", "dieresis", nullptr, "AE", "Oslash",  // 0xA8
    nullptr, "plusminus", nullptr, nullptr, "yen", "mu", nullptr, nullptr,  // 0xB0
    nullptr, nullptr, nullptr, "ordfeminine", "ordmasculine", nullptr, "ae", "oslash",  // 0xB8
    "questiondown", "exclamdown", "logicalnot", nullptr, "florin", nullptr, nullptr, "guillemotleft",  // 0xC0
    "guillemotright", "ellipsis", "space", "Agrave", "Atilde", "Otilde", "OE", "oe",  // 0xC8
    "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide", nullptr,  // 0xD0
    "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright", "fi", "fl",  // 0xD8
    "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute",  // 0xE0
    "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex",  // 0xE8
    nullptr, "Ograve", "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde",  // 0xF0
    "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron",  // 0xF8
};
// Only names_of reaches this table. predefined_unicode has no Unicode table for this encoding, so
// its codes never yield a Unicode value.
constexpr std::array<const char*, 256> mac_expert_names = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x18
    "space", "exclamsmall", "Hungarumlautsmall", "centoldstyle", "dollaroldstyle", "dollarsuperior", "ampersandsmall", "Acutesmall",  // 0x20
    "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader", "comma", "hyphen", "period", "fraction",  // 0x28
    "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle", "sevenoldstyle",  // 0x30
    "eightoldstyle", "nineoldstyle", "colon", "semicolon", nullptr, "threequartersemdash", nullptr, "questionsmall",  // 0x38
    nullptr, nullptr, nullptr, nullptr, "Ethsmall", nullptr, nullptr, "onequarter",  // 0x40
    "onehalf", "threequarters", "oneeighth", "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds",  // 0x48
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "ff", "fi",  // 0x50
    "fl", "ffi", "ffl", "parenleftinferior", nullptr, "parenrightinferior", "Circumflexsmall", "hypheninferior",  // 0x58
    "Gravesmall", "Asmall", "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall",  // 0x60
    "Hsmall", "Ismall", "Jsmall", "Ksmall", "Lsmall", "Msmall", "Nsmall", "Osmall",  // 0x68
    "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall", "Wsmall",  // 0x70
    "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah", "Tildesmall", nullptr,  // 0x78
    nullptr, "asuperior", "centsuperior", nullptr, nullptr, nullptr, nullptr, "Aacutesmall",  // 0x80
    "Agravesmall", "Acircumflexsmall", "Adieresissmall", "Atildesmall", "Aringsmall", "Ccedillasmall", "Eacutesmall", "Egravesmall",  // 0x88
    "Ecircumflexsmall", "Edieresissmall", "Iacutesmall", "Igravesmall", "Icircumflexsmall", "Idieresissmall", "Ntildesmall", "Oacutesmall",  // 0x90
    "Ogravesmall", "Ocircumflexsmall", "Odieresissmall", "Otildesmall", "Uacutesmall", "Ugravesmall", "Ucircumflexsmall", "Udieresissmall",  // 0x98
    nullptr, "eightsuperior", "fourinferior", "threeinferior", "sixinferior", "eightinferior", "seveninferior", "Scaronsmall",  // 0xA0
    nullptr, "centinferior", "twoinferior", nullptr, "Dieresissmall", nullptr, "Caronsmall", "osuperior",  // 0xA8
    "fiveinferior", nullptr, "commainferior", "periodinferior", "Yacutesmall", nullptr, "dollarinferior", nullptr,  // 0xB0
    nullptr, "Thornsmall", nullptr, "nineinferior", "zeroinferior", "Zcaronsmall", "AEsmall", "Oslashsmall",  // 0xB8
    "questiondownsmall", "oneinferior", "Lslashsmall", nullptr, nullptr, nullptr, nullptr, nullptr,  // 0xC0
    nullptr, "Cedillasmall", nullptr, nullptr, nullptr, nullptr, nullptr, "OEsmall",  // 0xC8
    "figuredash", "hyphensuperior", nullptr, nullptr, nullptr, nullptr, "exclamdownsmall", nullptr,  // 0xD0
    "Ydieresissmall", nullptr, "onesuperior", "twosuperior", "threesuperior", "foursuperior", "fivesuperior", "sixsuperior",  // 0xD8
    "sevensuperior", "ninesuperior", "zerosuperior", nullptr, "esuperior", "rsuperior", "tsuperior", nullptr,  // 0xE0
    nullptr, "isuperior", "ssuperior", "dsuperior", nullptr, nullptr, nullptr, nullptr,  // 0xE8
    nullptr, "lsuperior", "Ogoneksmall", "Brevesmall", "Macronsmall", "bsuperior", "nsuperior", "msuperior",  // 0xF0
    "commasuperior", "periodsuperior", "Dotaccentsmall", "Ringsmall", nullptr, nullptr, nullptr, nullptr,  // 0xF8
};
// This table is also what names_of falls back to. Several codes here carry the same name, for
// example "bullet", so distinct codes can collapse into one glyph name.
constexpr std::array<const char*, 256> win_ansi_names = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x18
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",  // 0x20
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",  // 0x28
    "zero", "one", "two", "three", "four", "five", "six", "seven",  // 0x30
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",  // 0x38
    "at", "A", "B", "C", "D", "E", "F", "G",  // 0x40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 0x48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 0x50
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",  // 0x58
    "grave", "a", "b", "c", "d", "e", "f", "g",  // 0x60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 0x68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 0x70
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "bullet",  // 0x78
    "Euro", "bullet", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",  // 0x80
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "bullet", "Zcaron", "bullet",  // 0x88
    "bullet", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",  // 0x90
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "bullet", "zcaron", "Ydieresis",  // 0x98
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",  // 0xA0
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",  // 0xA8
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",  // 0xB0
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",  // 0xB8
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",  // 0xC0
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",  // 0xC8
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",  // 0xD0
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",  // 0xD8
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",  // 0xE0
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",  // 0xE8
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",  // 0xF0
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",  // 0xF8
};
// Code-indexed UTF-16 values for MacRoman. 0x0000 means no mapping, so no code can map to U+0000
// through this table, and every entry fits in a single char16_t.
constexpr std::array<char16_t, 256> mac_roman_unicode = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x00
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x08
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x10
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x0000,  // 0x78
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x0000, 0x00C6, 0x00D8,  // 0xA8
    0x0000, 0x00B1, 0x0000, 0x0000, 0x00A5, 0x00B5, 0x0000, 0x0000,  // 0xB0
    0x0000, 0x0000, 0x0000, 0x00AA, 0x00BA, 0x0000, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x0000, 0x0192, 0x0000, 0x0000, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x0020, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x0000,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0x0000, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};
// Same layout and zero convention as mac_roman_unicode; predefined_unicode reads it only for
// WinAnsi.
constexpr std::array<char16_t, 256> win_ansi_unicode = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x00
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x08
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x10
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2022,  // 0x78
    0x20AC, 0x2022, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x2022, 0x017D, 0x2022,  // 0x88
    0x2022, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x2022, 0x017E, 0x0178,  // 0x98
    0x0020, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x002D, 0x00AE, 0x00AF,  // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // 0xB8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // 0xC0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // 0xC8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // 0xD0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // 0xD8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // 0xE8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // 0xF0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // 0xF8
};

// Returns a reference to one of the static tables, so callers may keep it. WinAnsi breaks out of
// the switch, which makes the final return cover it and also any enumerator value the cases do not
// list.
const std::array<const char*, 256>& names_of(PredefinedEncoding encoding) {
  switch (encoding) {
    case PredefinedEncoding::Standard: return standard_names;
    case PredefinedEncoding::MacRoman: return mac_roman_names;
    case PredefinedEncoding::MacExpert: return mac_expert_names;
    case PredefinedEncoding::WinAnsi: break;
  }
  return win_ansi_names;
}

}  // namespace

// Matches the exact PDF name, case-sensitively. Any other name gives nullopt, which
// simple_font_encoding stores as "no base encoding" rather than treating as an error.
std::optional<PredefinedEncoding> predefined_encoding_from_pdf_name(std::string_view name) {
  if (name == "StandardEncoding") return PredefinedEncoding::Standard;
  if (name == "MacRomanEncoding") return PredefinedEncoding::MacRoman;
  if (name == "MacExpertEncoding") return PredefinedEncoding::MacExpert;
  if (name == "WinAnsiEncoding") return PredefinedEncoding::WinAnsi;
  return std::nullopt;
}

// The index cannot go out of range, since code is a byte and each table has 256 entries. The
// returned view points into static string literals, so it stays valid for the whole program.
std::optional<std::string_view> glyph_name(PredefinedEncoding encoding, std::uint8_t code) {
  const char* name = names_of(encoding)[code];
  if (!name) return std::nullopt;
  return std::string_view(name);
}

// Only MacRoman and WinAnsi have Unicode tables. Standard and MacExpert leave value at 0 and
// return nullopt, as does any table entry of 0. A nonzero entry is widened to char32_t unchanged.
std::optional<char32_t> predefined_unicode(PredefinedEncoding encoding, std::uint8_t code) {
  char16_t value = 0;
  if (encoding == PredefinedEncoding::MacRoman) value = mac_roman_unicode[code];
  if (encoding == PredefinedEncoding::WinAnsi) value = win_ansi_unicode[code];
  if (value == 0) return std::nullopt;
  return static_cast<char32_t>(value);
}

// A Differences entry overrides the base for its code even where the base already names a glyph.
// With no difference and no base, the code has no name. The call below is qualified because,
// inside this member, the unqualified name glyph_name would find the member itself.
std::optional<std::string_view> SimpleFontEncoding::glyph_name(std::uint8_t code) const {
  if (auto found = differences.find(code); found != differences.end()) return std::string_view(found->second);
  if (base) return vellox::glyph_name(*base, code);
  return std::nullopt;
}

// Builds the encoding from the font's Encoding entry. A name sets only the base. A dictionary may
// set BaseEncoding and Differences. Anything else yields an encoding with no base and no
// differences, so every lookup returns nullopt. Only resolution errors are returned as errors.
Result<SimpleFontEncoding> simple_font_encoding(const reader::Document* document, const reader::Object& font,
                                                std::uint64_t max_depth) {
  SimpleFontEncoding encoding;
  auto entry = font.get("Encoding");
  // No Encoding entry: the empty encoding is returned, not an error.
  if (!entry) return encoding;
  auto resolved = resolve_optional(document, *entry, max_depth);
  if (!resolved) return std::unexpected(resolved.error());
  // A reference that resolves to nothing is treated like a missing entry.
  if (!resolved->has_value()) return encoding;
  const reader::Object& value = **resolved;
  if (value.is_name()) {
    // An unrecognised encoding name leaves base empty; the font then names no glyphs at all.
    encoding.base = predefined_encoding_from_pdf_name(value.name());
    return encoding;
  }
  // Any resolved value other than a name or dictionary is ignored.
  if (!value.is_dictionary()) return encoding;
  // BaseEncoding may be indirect. A depth failure is the outer error, and an empty inner optional
  // leaves base unset while Differences are still read.
  auto base = resolved_name(document, max_depth, value, "BaseEncoding");
  if (!base) return std::unexpected(base.error());
  if (*base) encoding.base = predefined_encoding_from_pdf_name(**base);

  auto differences_entry = value.get("Differences");
  // Without Differences, the base alone (possibly absent) decides every code.
  if (!differences_entry) return encoding;
  auto differences = resolve_optional(document, *differences_entry, max_depth);
  if (!differences) return std::unexpected(differences.error());
  // A Differences value that does not resolve to an array is ignored, keeping whatever base was
  // set above.
  if (!differences->has_value() || !(*differences)->is_array()) return encoding;
  const reader::Object& array = **differences;
  // The current code starts unknown; an integer sets it, each name takes it
  // and advances it by one. Codes outside a byte store nothing but advance.
  bool code_known = false;
  std::int64_t code = 0;
  const std::size_t count = array.array_size();
  for (std::size_t i = 0; i < count; ++i) {
    // Each element is resolved separately, so indirect integers and names count. An element that
    // resolves to nothing is skipped without changing code or code_known.
    auto element = resolve_optional(document, array.array_item(i), max_depth);
    if (!element) return std::unexpected(element.error());
    if (!element->has_value()) continue;
    const reader::Object& item = **element;
    // Example: [32 /a /b 65 /c] stores 32→a, 33→b and 65→c. A later integer restarts the
    // numbering. A repeated code keeps the last name, because the map entry is assigned, not
    // inserted.
    if (item.is_integer()) {
      code = item.integer_value();
      code_known = true;
    } else if (item.is_name() && code_known) {
      // Codes outside 0..255 store nothing but still advance. For example, [254 /x /y /z] stores
      // 254→x and 255→y, while z falls on 256 and is discarded.
      if (code >= 0 && code <= 255) encoding.differences[static_cast<std::uint8_t>(code)] = utf8_lossy(item.name());
      // Incrementing past the int64 maximum would be signed overflow. At that value the code
      // becomes unknown instead, so later names are dropped until a new integer arrives.
      if (code == std::numeric_limits<std::int64_t>::max()) {
        code_known = false;
      } else {
        ++code;
      }
    }
  }
  return encoding;
}

// Reads the font's encoding first, so a resolution error returns before any byte is examined. It
// then delegates to the overload that takes an encoding.
Result<std::set<std::string>> type3_glyph_names(const reader::Document* document, const reader::Object& font,
                                                std::string_view bytes, std::uint64_t max_depth) {
  auto encoding = simple_font_encoding(document, font, max_depth);
  if (!encoding) return std::unexpected(encoding.error());
  return type3_glyph_names(*encoding, bytes);
}

// Returns each distinct glyph name the bytes reach. The seen array limits lookups to one per code,
// at most 256 however long bytes is. Codes without a name add nothing, codes sharing a name give
// one entry, and empty bytes give an empty set.
std::set<std::string> type3_glyph_names(const SimpleFontEncoding& encoding, std::string_view bytes) {
  std::set<std::string> names;
  std::array<bool, 256> seen{};
  for (char c : bytes) {
    // Casting through std::uint8_t turns a negative char into its byte value (-1 becomes 255), so
    // the index stays within 0..255.
    auto code = static_cast<std::uint8_t>(c);
    if (seen[code]) continue;
    seen[code] = true;
    // emplace copies the viewed name into an owned std::string, so the set does not depend on the
    // encoding's map or the static tables.
    if (auto name = encoding.glyph_name(code)) names.emplace(*name);
  }
  return names;
}

}  // namespace vellox
