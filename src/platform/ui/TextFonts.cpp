#include "platform/ui/TextFonts.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "platform/ui/AppFonts.h"

namespace ui::text_drawing {
namespace {

// The font every text is drawn with: the CJK font has the ideographs as well as Latin letters and digits. The colour
// emoji font is deliberately not listed beside it: fontconfig would then take it for every character it has,
// digits, "#" and "*" included, and draw them grey and twice as wide as measured. Pango itself gives characters of
// emoji presentation (emoji, keycaps, sequences with U+FE0F) to the "emoji" family, which the app's font
// configuration maps to the colour emoji font, and anything the CJK font lacks falls back to the other fonts of
// that configuration (Thai, Devanagari and the other scripts from the Noto fonts), never to another of the
// machine's.
constexpr const char* kTextFontFamily = "WenQuanYi Micro Hei";

// Where the characters that the CJK font claims but draws nothing for are taken from instead.
constexpr const char* kStandInFamilies = "Noto Sans,DejaVu Sans";

// The language pango shapes and picks fonts for: the phone's, not the environment's locale.
constexpr const char* kTextLanguage = "zh-cn";

PangoFontDescription* textFontDescription(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, kTextFontFamily);
  pango_font_description_set_weight(description,
                                    font.weight == FontWeight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(description, font.pointSize * PANGO_SCALE);
  return description;
}

// The code point at `at` of UTF-8 `text` and its length in bytes; a byte that starts no well-formed sequence is
// U+FFFD of one byte.
char32_t codePointAt(std::string_view text, size_t at, size_t& length) {
  UChar32 c = 0;
  int32_t next = static_cast<int32_t>(at);
  const auto size = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), next, size, c);
  length = std::max<size_t>(1, static_cast<size_t>(next) - at);
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

// Characters that show ink when drawn; spaces, controls, format characters and the ignorable fillers do not.
bool showsInk(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_isUWhiteSpace(code) || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
  const int8_t type = u_charType(code);
  return type != U_CONTROL_CHAR && type != U_FORMAT_CHAR;
}

bool glyphHasInk(hb_font_t* shaper, hb_codepoint_t glyph) {
  hb_glyph_extents_t extents{};
  return hb_font_get_glyph_extents(shaper, glyph, &extents) && extents.width != 0 && extents.height != 0;
}

// The characters the CJK font maps to a glyph without ink although they should show some: "℃", "℉", the pinyin
// vowels of the third tone ("ǎ", "ǜ") and a few more. Because the font claims them, fontconfig asks no other font,
// so they are handed to the stand-in families by name. Read from the font itself, once; sorted.
const std::vector<char32_t>& blankInTextFont() {
  static const std::vector<char32_t> blank = [] {
    std::vector<char32_t> found;
    PangoContext* context = pango_font_map_create_context(fontMap());
    pango_context_set_language(context, pango_language_from_string(kTextLanguage));
    PangoFontDescription* description = textFontDescription(Font::systemFont(16));
    PangoFont* font = pango_font_map_load_font(fontMap(), context, description);
    pango_font_description_free(description);
    PangoFontDescription* loaded = font ? pango_font_describe(font) : nullptr;
    // Where the CJK font is missing, another font stands in for it and nothing is known of its gaps.
    const char* family = loaded ? pango_font_description_get_family(loaded) : nullptr;
    hb_font_t* shaper =
        font && family && std::string_view(family) == kTextFontFamily ? pango_font_get_hb_font(font) : nullptr;
    if (shaper) {
      hb_set_t* characters = hb_set_create();
      hb_face_collect_unicodes(hb_font_get_face(shaper), characters);
      for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(characters, &c);) {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(shaper, c, &glyph) || glyphHasInk(shaper, glyph)) continue;
        if (showsInk(c)) found.push_back(c);
      }
      hb_set_destroy(characters);
    }
    if (loaded) pango_font_description_free(loaded);
    if (font) g_object_unref(font);
    g_object_unref(context);
    return found;
  }();
  return blank;
}

enum class FontKind { Text, Colour, Other };

// What a font is to drawing, found once for each font object and kept on it: every run of every line asks.
FontKind kindOf(PangoFont* font) {
  if (!font) return FontKind::Other;
  static const GQuark kKindKey = g_quark_from_static_string("velmo-font-kind");
  if (const gpointer kept = g_object_get_qdata(G_OBJECT(font), kKindKey)) {
    return static_cast<FontKind>(GPOINTER_TO_INT(kept) - 1);
  }
  FontKind kind = FontKind::Other;
  PangoFontDescription* description = pango_font_describe(font);
  const char* family = pango_font_description_get_family(description);
  hb_font_t* shaper = pango_font_get_hb_font(font);
  hb_face_t* face = shaper ? hb_font_get_face(shaper) : nullptr;
  if (family && std::string_view(family) == kTextFontFamily) {
    kind = FontKind::Text;
  } else if (face && (hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face))) {
    kind = FontKind::Colour;
  }
  pango_font_description_free(description);
  g_object_set_qdata(G_OBJECT(font), kKindKey, GINT_TO_POINTER(static_cast<int>(kind) + 1));
  return kind;
}

}  // namespace

PangoFontMap* fontMap() {
  // Pango's font maps are not to be shared between threads; the configuration under them is.
  struct Held {
    // The configuration first: the first font map would otherwise have pango load the system's.
    FcConfig* config = app_fonts::configuration();
    PangoFontMap* map = pango_cairo_font_map_new();
    Held() { pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config); }
    ~Held() { g_object_unref(map); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
  };
  thread_local const Held held;
  return held.map;
}

PangoLayout* textLayout(cairo_t* cr, const Font& font) {
  PangoContext* context = pango_font_map_create_context(fontMap());
  pango_cairo_update_context(cr, context);
  pango_context_set_language(context, pango_language_from_string(kTextLanguage));
  // Unhinted, so that widths scale with the size; made once for each thread that draws.
  struct Options {
    cairo_font_options_t* options = cairo_font_options_create();
    Options() {
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    }
    ~Options() { cairo_font_options_destroy(options); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
  };
  thread_local const Options unhinted;
  pango_cairo_context_set_font_options(context, unhinted.options);
  // The fonts' own advances, not rounded to whole pixels of the picture: a line's characters are placed in the
  // rooms the model measured, and the model's widths are the fonts'.
  pango_context_set_round_glyph_positions(context, FALSE);
  PangoLayout* pango = pango_layout_new(context);
  g_object_unref(context);
  PangoFontDescription* description = textFontDescription(font);
  pango_layout_set_font_description(pango, description);
  pango_font_description_free(description);
  return pango;
}

void addStandIns(std::string_view shown, PangoAttrList* attributes) {
  const std::vector<char32_t>& blank = blankInTextFont();
  if (blank.empty()) return;
  auto standIn = [&](size_t from, size_t to) {
    PangoAttribute* family = pango_attr_family_new(kStandInFamilies);
    family->start_index = static_cast<guint>(from);
    family->end_index = static_cast<guint>(to);
    pango_attr_list_insert(attributes, family);
  };
  size_t from = 0;
  bool open = false;
  for (size_t at = 0; at < shown.size();) {
    size_t length = 1;
    const bool isBlank = std::binary_search(blank.begin(), blank.end(), codePointAt(shown, at, length));
    if (isBlank && !open) from = at;
    if (!isBlank && open) standIn(from, at);
    open = isBlank;
    at += length;
  }
  if (open) standIn(from, shown.size());
}

double colourRunScale(const PangoLayoutRun* run) {
  if (kindOf(run->item->analysis.font) != FontKind::Colour) return 1;
  // In ems from the shaper's own scale: the font's described size is its bitmaps' size, not the size drawn.
  hb_font_t* shaper = pango_font_get_hb_font(run->item->analysis.font);
  int emX = 0;
  int emY = 0;
  hb_font_get_scale(shaper, &emX, &emY);
  if (emX <= 0) return 1;
  double widest = 0;
  for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
    const PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
    if (glyph >= PANGO_GLYPH_EMPTY) continue;  // nothing drawn, or an empty box
    widest = std::max(widest, hb_font_get_glyph_h_advance(shaper, glyph) / static_cast<double>(emX));
  }
  return widest > 1 ? 1 / widest : 1;
}

bool isTextFont(PangoFont* font) { return kindOf(font) == FontKind::Text; }

double naturalWidth(std::string_view text, const Font& font) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* pango = textLayout(cr, font);
  const std::string shown(text);
  PangoAttrList* attributes = pango_attr_list_new();
  addStandIns(shown, attributes);
  pango_layout_set_text(pango, shown.c_str(), static_cast<int>(shown.size()));
  pango_layout_set_attributes(pango, attributes);
  pango_attr_list_unref(attributes);
  double width = 0;
  if (pango_layout_get_unknown_glyphs_count(pango) > 0) width = -1;
  PangoLayoutIter* runs = pango_layout_get_iter(pango);
  do {
    const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
    if (run && width >= 0) {
      width += pango_glyph_string_get_width(run->glyphs) / static_cast<double>(PANGO_SCALE) * colourRunScale(run);
    }
  } while (pango_layout_iter_next_run(runs));
  pango_layout_iter_free(runs);
  g_object_unref(pango);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return width;
}

std::vector<std::string> charactersWithoutGlyph(std::string_view text, const Font& font) {
  std::vector<std::string> missing;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* pango = textLayout(cr, font);
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const char32_t c = codePointAt(text, at, length);
    const std::string character(text.substr(at, length));
    at += length;
    if (!showsInk(c) || std::find(missing.begin(), missing.end(), character) != missing.end()) continue;
    PangoAttrList* attributes = pango_attr_list_new();
    addStandIns(character, attributes);
    pango_layout_set_text(pango, character.c_str(), static_cast<int>(character.size()));
    pango_layout_set_attributes(pango, attributes);
    pango_attr_list_unref(attributes);
    // An empty box where no font has the character; nothing at all where the font that has it draws it blank.
    bool drawn = pango_layout_get_unknown_glyphs_count(pango) == 0;
    PangoLayoutIter* runs = pango_layout_get_iter(pango);
    do {
      const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
      hb_font_t* shaper = run ? pango_font_get_hb_font(run->item->analysis.font) : nullptr;
      for (int i = 0; drawn && shaper && i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
        drawn = glyph < PANGO_GLYPH_EMPTY && glyphHasInk(shaper, glyph);
      }
    } while (drawn && pango_layout_iter_next_run(runs));
    pango_layout_iter_free(runs);
    if (!drawn) missing.push_back(character);
  }
  g_object_unref(pango);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return missing;
}

}  // namespace ui::text_drawing
