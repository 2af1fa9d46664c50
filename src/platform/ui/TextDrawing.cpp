#include "platform/ui/TextDrawing.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui::text_drawing {
namespace {

// The font every text is drawn with: the CJK font has the ideographs as well as Latin letters and digits. The colour
// emoji font is deliberately not listed beside it: fontconfig would then take it for every character it has,
// digits, "#" and "*" included, and draw them grey and twice as wide as measured. Pango itself gives characters of
// emoji presentation (emoji, keycaps, sequences with U+FE0F) to the "emoji" family, which fontconfig maps to the
// colour emoji font, and anything the CJK font lacks falls back to whatever else is installed (Thai, Devanagari and
// the other scripts from the Noto fonts).
constexpr const char* kTextFontFamily = "WenQuanYi Micro Hei";

// Where the characters that the CJK font claims but draws nothing for are taken from instead.
constexpr const char* kStandInFamilies = "Noto Sans,DejaVu Sans";

constexpr std::string_view kNulPicture = "\u2400";

PangoFontDescription* textFontDescription(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, kTextFontFamily);
  pango_font_description_set_weight(description,
                                    font.weight == FontWeight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(description, font.pointSize * PANGO_SCALE);
  return description;
}

PangoLayout* textLayout(cairo_t* cr, const Font& font) {
  PangoLayout* pango = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(pango), options);
  cairo_font_options_destroy(options);
  PangoFontDescription* description = textFontDescription(font);
  pango_layout_set_font_description(pango, description);
  pango_font_description_free(description);
  return pango;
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
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* description = textFontDescription(Font::systemFont(16));
    PangoFont* font = pango_font_map_load_font(map, context, description);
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
    g_object_unref(map);
    return found;
  }();
  return blank;
}

// Gives the characters of `shown` that the CJK font draws blank to the stand-in families.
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

bool isColourFont(PangoFont* font) {
  hb_font_t* shaper = font ? pango_font_get_hb_font(font) : nullptr;
  if (!shaper) return false;
  hb_face_t* face = hb_font_get_face(shaper);
  return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

// The scale that makes the widest picture of a run from a colour font one em, as the text model measures an emoji
// (the colour font's pictures are about 1.25 em); 1 for other runs.
double colourRunScale(const PangoLayoutRun* run) {
  if (!isColourFont(run->item->analysis.font)) return 1;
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

// The colour a run is drawn in: its own foreground where its text sets one, else `color`.
Color runColour(const PangoLayoutRun* run, const Color& color) {
  Color chosen = color;
  bool ownColour = false;
  for (const GSList* item = run->item->analysis.extra_attrs; item; item = item->next) {
    const auto* attribute = static_cast<const PangoAttribute*>(item->data);
    if (attribute->klass->type == PANGO_ATTR_FOREGROUND) {
      const PangoColor& c = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
      chosen = Color{c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, ownColour ? chosen.alpha : 1};
      ownColour = true;
    } else if (attribute->klass->type == PANGO_ATTR_FOREGROUND_ALPHA) {
      chosen.alpha = reinterpret_cast<const PangoAttrInt*>(attribute)->value / 65535.0;
      ownColour = true;
    }
  }
  return chosen;
}

struct PlacedRun {
  PangoLayoutRun* run = nullptr;
  double x = 0;  // where it starts and where its baseline lies, in points from the layout's origin
  double baseline = 0;
  double scale = 1;
};

// Draws `pango`, laid out once, with its first baseline at (x, baseline). Runs from a colour font are drawn at the
// one em per picture the model gives them, and what follows them on their line moves left by the room they give
// up. The drawn glyphs may still run a little wider than the model measured the line (the CJK font's Latin
// letters, "#", "*" and "…" are wider than the model's); such a line is drawn narrowed to its measured `width`, so
// the view sized by the measurement shows all of it rather than cutting its end off.
void drawLine(cairo_t* cr, PangoLayout* pango, double x, double baseline, double width, const Color& color) {
  std::vector<PlacedRun> placed;
  double shift = 0;
  double drawnEnd = 0;
  PangoLayoutIter* runs = pango_layout_get_iter(pango);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
    if (!run) {  // the end of one of pango's lines (a text may hold a paragraph separator)
      shift = 0;
      continue;
    }
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(runs, &ink, &logical);
    PlacedRun one{run, logical.x / static_cast<double>(PANGO_SCALE) - shift,
                  pango_layout_iter_get_baseline(runs) / static_cast<double>(PANGO_SCALE), colourRunScale(run)};
    const double runWidth = logical.width / static_cast<double>(PANGO_SCALE);
    drawnEnd = std::max(drawnEnd, one.x + runWidth * one.scale);
    if (ink.width > 0) {
      const double inkEnd = (ink.x + ink.width - logical.x) / static_cast<double>(PANGO_SCALE);
      drawnEnd = std::max(drawnEnd, one.x + inkEnd * one.scale);
    }
    shift += runWidth * (1 - one.scale);
    placed.push_back(one);
  } while (pango_layout_iter_next_run(runs));
  pango_layout_iter_free(runs);

  cairo_save(cr);
  cairo_translate(cr, x, baseline - pango_layout_get_baseline(pango) / static_cast<double>(PANGO_SCALE));
  if (width > 0 && drawnEnd > width) cairo_scale(cr, width / drawnEnd, 1);
  for (const PlacedRun& one : placed) {
    const Color c = runColour(one.run, color);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_save(cr);
    cairo_translate(cr, one.x, one.baseline);
    if (one.scale != 1) cairo_scale(cr, one.scale, one.scale);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_glyph_string(cr, one.run->item->analysis.font, one.run->glyphs);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

guint16 colourChannel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

}  // namespace

void drawLines(cairo_t* cr, const platform::AttributedString& text, const TextLayout& layout, const Rect& box,
               TextAlignment alignment, const Font& font, const Color& color) {
  if (layout.lines.empty()) return;
  PangoLayout* pango = textLayout(cr, font);
  const std::string& s = text.string();
  double top = box.y();
  for (const TextLine& line : layout.lines) {
    // Pango ends a text at a NUL byte, and a text may hold one (a peer's message): it is drawn as the control
    // picture U+2400, a mark as other control characters get, and what follows it is drawn too. `at` says where
    // each byte of the line lies in what pango is given.
    std::string shown;
    std::vector<size_t> at;
    at.reserve(line.end - line.begin + 1);
    for (size_t i = line.begin; i < line.end; ++i) {
      at.push_back(shown.size());
      if (s[i] == '\0') {
        shown += kNulPicture;
      } else {
        shown += s[i];
      }
    }
    at.push_back(shown.size());
    if (line.truncated) shown += "\u2026";
    PangoAttrList* attributes = pango_attr_list_new();
    auto clampIndex = [&](size_t index) {
      return static_cast<guint>(at[std::clamp(index, line.begin, line.end) - line.begin]);
    };
    for (const auto& run : text.runs()) {
      guint start = clampIndex(run.location);
      guint end = clampIndex(run.location + run.length);
      if (run.location + run.length >= line.end && line.truncated) end = static_cast<guint>(shown.size());
      if (start >= end) continue;
      const auto& a = run.attributes;
      if (a.foregroundColor) {
        PangoAttribute* fg =
            pango_attr_foreground_new(colourChannel(a.foregroundColor->red), colourChannel(a.foregroundColor->green),
                                      colourChannel(a.foregroundColor->blue));
        fg->start_index = start;
        fg->end_index = end;
        pango_attr_list_insert(attributes, fg);
        PangoAttribute* alpha = pango_attr_foreground_alpha_new(colourChannel(a.foregroundColor->alpha));
        alpha->start_index = start;
        alpha->end_index = end;
        pango_attr_list_insert(attributes, alpha);
      }
      if (a.font && a.font->pointSize > 0) {
        PangoAttribute* size = pango_attr_size_new_absolute(static_cast<int>(a.font->pointSize * PANGO_SCALE));
        size->start_index = start;
        size->end_index = end;
        pango_attr_list_insert(attributes, size);
      }
    }
    addStandIns(shown, attributes);
    pango_layout_set_text(pango, shown.c_str(), static_cast<int>(shown.size()));
    pango_layout_set_attributes(pango, attributes);
    pango_attr_list_unref(attributes);

    double x = box.x();
    if (alignment == TextAlignment::Center) x = box.x() + (box.width() - line.width) / 2;
    if (alignment == TextAlignment::Right) x = box.maxX() - line.width;
    drawLine(cr, pango, x, top + line.ascender, line.width, color);
    top += line.height + layout.lineSpacing;
  }
  g_object_unref(pango);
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
