#include "platform/ui/TextDrawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui::text_drawing {
namespace {

constexpr std::string_view kNulPicture = "\u2400";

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

// The room the text model gives a cluster of the line pango is given: where it starts in that text, and how wide.
struct ShownRoom {
  size_t at = 0;
  double advance = 0;
};

// The rooms of the clusters that start in bytes [from, to) of pango's text, together, in points.
double roomOf(const std::vector<ShownRoom>& rooms, size_t from, size_t to) {
  auto it = std::lower_bound(rooms.begin(), rooms.end(), from, [](const ShownRoom& r, size_t at) { return r.at < at; });
  double width = 0;
  for (; it != rooms.end() && it->at < to; ++it) width += it->advance;
  return width;
}

// Glyphs [from, to) of a run, drawn together from `x` (in the run's units, from its start), narrowed across by
// `across` about that point.
struct GlyphPiece {
  int from = 0;
  int to = 0;
  double x = 0;
  double across = 1;
};

// One of pango's clusters in a run: its glyphs [from, to), and the room the model gives the characters it draws
// and the width pango shaped it at, both in the run's pango units.
struct ShapedCluster {
  int from = 0;
  int to = 0;
  int room = 0;
  int natural = 0;
};

// The clusters of `glyphs` (a run's, drawn at `scale`) in their order.
std::vector<ShapedCluster> clustersOf(const PangoGlyphString* glyphs, const PangoItem* item,
                                      const std::vector<ShownRoom>& rooms, double scale) {
  const int n = glyphs->num_glyphs;
  std::vector<int> starts(glyphs->log_clusters, glyphs->log_clusters + n);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // Pango's units are ints; a room past what they hold (a line millions of points long) is drawn at their limit.
  auto units = [](double v) { return static_cast<int>(std::lround(std::clamp(v * PANGO_SCALE, -1e9, 1e9))); };
  std::vector<ShapedCluster> clusters;
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && glyphs->log_clusters[j] == glyphs->log_clusters[i]) ++j;
    const int start = glyphs->log_clusters[i];
    const auto next = std::upper_bound(starts.begin(), starts.end(), start);
    const int end = next == starts.end() ? item->length : *next;
    ShapedCluster cluster{i, j, 0, 0};
    cluster.room = units(
        roomOf(rooms, static_cast<size_t>(item->offset + start), static_cast<size_t>(item->offset + end)) / scale);
    for (int k = i; k < j; ++k) cluster.natural += glyphs->glyphs[k].geometry.width;
    clusters.push_back(cluster);
    i = j;
  }
  return clusters;
}

// Whether each cluster is shaped at the width of its room, as the model measured it, to a few thousandths of a
// point and without drifting from the rooms along the run: then the run is drawn as pango shaped it, in one go.
bool agreesWithTheModel(const std::vector<ShapedCluster>& clusters) {
  constexpr int kAgree = 4;  // pango units, about 0.004 points
  int drift = 0;
  for (const ShapedCluster& c : clusters) {
    drift += c.room - c.natural;
    if (std::abs(c.room - c.natural) > kAgree || std::abs(drift) > kAgree) return false;
  }
  return true;
}

// Places the glyphs of `glyphs` (a run's) so that each of its `clusters` fills the room the model gives the
// characters it draws, and says in which pieces to draw them. A cluster whose advance differs from its room is
// moved to the room's middle, its ink kept inside the room, and one whose ink is wider than its room is narrowed to
// it and drawn on its own (what takes no room, a control character's box, is only centred). `clear` (run units) is
// kept free at the room's sides where the ink comes near them: the picture places each glyph on a whole pixel.
std::vector<GlyphPiece> placeClusters(PangoGlyphString* glyphs, const PangoItem* item,
                                      const std::vector<ShapedCluster>& clusters, double clear) {
  std::vector<GlyphPiece> pieces;
  double pen = 0;  // where the cluster starts, in pango units
  const int clearUnits = static_cast<int>(std::lround(std::clamp(clear * PANGO_SCALE, -1e9, 1e9)));
  for (const ShapedCluster& c : clusters) {
    const int i = c.from;
    const int j = c.to;
    const int room = c.room;
    const int spare = room - c.natural;
    double across = 1;
    double drawnAt = 0;
    if (spare != 0) {
      PangoRectangle ink;
      pango_glyph_string_extents_range(glyphs, i, j, item->analysis.font, &ink, nullptr);
      const int margin = std::min(clearUnits, room / 4);
      int shift = spare / 2;
      if (room > 2 * margin && ink.width > room - 2 * margin) {
        across = (room - 2 * margin) / static_cast<double>(ink.width);
        // The ink's middle at the room's middle.
        drawnAt = (pen + room / 2.0 - across * (ink.x + ink.width / 2.0)) / PANGO_SCALE;
      } else if (ink.width > 0 && ink.width <= room - 2 * margin) {
        shift = std::clamp(shift, margin - ink.x, room - margin - (ink.x + ink.width));
      }
      if (across == 1) {
        for (int k = i; k < j; ++k) glyphs->glyphs[k].geometry.x_offset += shift;
      }
      glyphs->glyphs[j - 1].geometry.width += spare;
    }
    if (across != 1) {
      pieces.push_back({i, j, drawnAt, across});
    } else if (!pieces.empty() && pieces.back().across == 1 && pieces.back().to == i) {
      pieces.back().to = j;
    } else {
      pieces.push_back({i, j, pen / PANGO_SCALE, 1});
    }
    pen += room;
  }
  return pieces;
}

struct PlacedRun {
  const PangoItem* item = nullptr;
  PangoGlyphString* glyphs = nullptr;  // pango's, or a copy placed in the model's rooms (`placed`)
  bool placed = false;
  Color colour;
  double x = 0;  // where it starts and where its baseline lies, in points from the layout's origin
  double baseline = 0;
  double scale = 1;   // both ways: a colour picture made one em
  double across = 1;  // a run of another font shaped wider than its room, narrowed to it
  std::vector<GlyphPiece> pieces;
};

// Draws `pango`, laid out once, with its first baseline at (x, baseline), each run in the room the model gave its
// characters (`rooms`), one after the other: no line is narrowed to fit what it draws. A run of the CJK font or of
// colour pictures whose clusters pango shapes at the widths the model measured (ideographs, a picture one em wide)
// is drawn as shaped, in one go; in any other, clusters are placed one by one, each character where the model
// measured it whatever pango's advance for it, and a glyph whose ink is wider than its character's room (a few of
// the CJK font's Latin signs, "#", "*", "/", "f", are wider than the model's Latin widths) is narrowed to that room,
// alone.
// A run of another font (another script, whose letters its font shapes together) is drawn whole from where its room
// starts, and only when its font draws it wider than that room is the run, alone, narrowed to it.
void drawLine(cairo_t* cr, PangoLayout* pango, double x, double baseline, const std::vector<ShownRoom>& rooms,
              const Color& color) {
  // Half a pixel of the picture, in points.
  double pixelX = 1;
  double pixelY = 0;
  cairo_device_to_user_distance(cr, &pixelX, &pixelY);
  const double halfPixel = std::abs(pixelX) / 2;
  std::vector<PlacedRun> placed;
  double pen = 0;
  PangoLayoutIter* runs = pango_layout_get_iter(pango);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
    if (!run) {  // the end of one of pango's lines (a text may hold a paragraph separator)
      pen = 0;
      continue;
    }
    const PangoItem* item = run->item;
    PlacedRun one;
    one.item = item;
    one.glyphs = run->glyphs;
    one.colour = runColour(run, color);
    one.x = pen;
    one.baseline = pango_layout_iter_get_baseline(runs) / static_cast<double>(PANGO_SCALE);
    one.scale = colourRunScale(run);
    const double room =
        roomOf(rooms, static_cast<size_t>(item->offset), static_cast<size_t>(item->offset + item->length));
    if (one.scale != 1 || isTextFont(item->analysis.font)) {
      const std::vector<ShapedCluster> clusters = clustersOf(run->glyphs, item, rooms, one.scale);
      if (agreesWithTheModel(clusters)) {
        one.pieces.push_back({0, one.glyphs->num_glyphs, 0, 1});
      } else {
        one.glyphs = pango_glyph_string_copy(run->glyphs);
        one.placed = true;
        one.pieces = placeClusters(one.glyphs, item, clusters, halfPixel / one.scale);
      }
    } else {
      PangoRectangle ink;
      PangoRectangle logical;
      pango_glyph_string_extents(one.glyphs, item->analysis.font, &ink, &logical);
      const double drawn = std::max(logical.width, ink.x + ink.width) / static_cast<double>(PANGO_SCALE);
      if (room > 0 && drawn > room) one.across = room / drawn;
      one.pieces.push_back({0, one.glyphs->num_glyphs, 0, 1});
    }
    placed.push_back(std::move(one));
    pen += room;
  } while (pango_layout_iter_next_run(runs));
  pango_layout_iter_free(runs);

  cairo_save(cr);
  cairo_translate(cr, x, baseline - pango_layout_get_baseline(pango) / static_cast<double>(PANGO_SCALE));
  for (const PlacedRun& one : placed) {
    cairo_set_source_rgba(cr, one.colour.red, one.colour.green, one.colour.blue, one.colour.alpha);
    for (const GlyphPiece& piece : one.pieces) {
      if (piece.to <= piece.from) continue;
      PangoGlyphString part = *one.glyphs;
      part.num_glyphs = piece.to - piece.from;
      part.glyphs += piece.from;
      part.log_clusters += piece.from;
      if (one.scale == 1 && one.across == 1 && piece.across == 1) {
        // Drawn at its size: the transform, and with it the font cairo draws with, stays as it is.
        cairo_move_to(cr, one.x + piece.x, one.baseline);
        pango_cairo_show_glyph_string(cr, one.item->analysis.font, &part);
        continue;
      }
      cairo_save(cr);
      cairo_translate(cr, one.x, one.baseline);
      cairo_scale(cr, one.scale * one.across, one.scale);
      cairo_translate(cr, piece.x, 0);
      cairo_scale(cr, piece.across, 1);
      cairo_move_to(cr, 0, 0);
      pango_cairo_show_glyph_string(cr, one.item->analysis.font, &part);
      cairo_restore(cr);
    }
    if (one.placed) pango_glyph_string_free(one.glyphs);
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
  // The layout's own rooms, measured when it was made; one put together from lines found elsewhere has none.
  const std::vector<ClusterRoom> measuredNow =
      layout.rooms.empty() ? clusterRooms(text, font) : std::vector<ClusterRoom>{};
  const std::vector<ClusterRoom>& measured = layout.rooms.empty() ? measuredNow : layout.rooms;
  auto cluster = measured.begin();
  std::vector<ShownRoom> rooms;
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
    // The rooms of the line's clusters, and the rest of its measured width for the "…" ending a truncated one.
    rooms.clear();
    double roomy = 0;
    cluster = std::lower_bound(cluster, measured.end(), line.begin,
                               [](const ClusterRoom& c, size_t begin) { return c.begin < begin; });
    for (auto it = cluster; it != measured.end() && it->begin < line.end; ++it) {
      rooms.push_back({at[it->begin - line.begin], it->advance});
      roomy += it->advance;
    }
    if (line.truncated) {
      rooms.push_back({shown.size(), std::max(0.0, line.width - roomy)});
      shown += "\u2026";
    }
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
    drawLine(cr, pango, x, top + line.ascender, rooms, color);
    top += line.height + layout.lineSpacing;
  }
  g_object_unref(pango);
}

}  // namespace ui::text_drawing
