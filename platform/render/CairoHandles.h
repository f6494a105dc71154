/*
 * Gives each Cairo and Pango object type a std::unique_ptr alias sharing one deleter, whose
 * operator() overloads pick the matching release call from the pointer's type. Each handle holds
 * one reference or allocation and gives it up once, when it goes out of scope.
 */
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace render {

// Sole owners of Cairo and Pango objects, so every exit path releases them.
struct CairoDeleter {
  // std::unique_ptr calls its deleter only for a non-null pointer, so none of these overloads is
  // ever handed null.
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
  // Font descriptions are freed outright, while attribute lists and font metrics are reference
  // counted, so their handles drop only the reference they hold.
  void operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
  }
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
  void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
  void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
  // Pango layouts, contexts, font maps and fonts are GObjects.
  void operator()(PangoLayout* object) const { g_object_unref(object); }
  void operator()(PangoContext* object) const { g_object_unref(object); }
  void operator()(PangoFontMap* object) const { g_object_unref(object); }
  void operator()(PangoFont* object) const { g_object_unref(object); }
};

using CairoContextPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;
using CairoRegionPtr = std::unique_ptr<cairo_region_t, CairoDeleter>;
using CairoFontOptionsPtr = std::unique_ptr<cairo_font_options_t, CairoDeleter>;
using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, CairoDeleter>;
using PangoAttrListPtr = std::unique_ptr<PangoAttrList, CairoDeleter>;
using PangoLayoutIterPtr = std::unique_ptr<PangoLayoutIter, CairoDeleter>;
using PangoFontMetricsPtr = std::unique_ptr<PangoFontMetrics, CairoDeleter>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, CairoDeleter>;
using PangoContextPtr = std::unique_ptr<PangoContext, CairoDeleter>;
using PangoFontMapPtr = std::unique_ptr<PangoFontMap, CairoDeleter>;
using PangoFontPtr = std::unique_ptr<PangoFont, CairoDeleter>;

}  // namespace render
