// Interactive features on large generated documents: many annotations and
// form fields with a large ParentTree, and embedded PDF files nested three
// levels deep whose specs share streams. Prints wall times and the
// ratio of each size to the one before it: about 2 for work linear in the
// size. No time is asserted.
//
//   build/release/bench/interactive_bench   (configure with -DVELLOX_BUILD_BENCH=ON)
//
// "actions again" repeats the action walk once every object is loaded: the
// walk itself, without the reader's first parse of each object.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "vellox_validation/interactive/actions.hpp"
#include "vellox_validation/interactive/annotations.hpp"
#include "vellox_validation/interactive/forms.hpp"
#include "vellox_validation/structure/document_features.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace {

// Writes object i as number i + 1 with one xref subsection from 0. The trailer has /Root 1 0 R and
// a fixed /ID.
std::string write_pdf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the "N 0 obj" header, where the xref entry must point.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The count includes free entry 0, so three objects give "0 4".
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>] >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// An indirect reference to `number`, generation 0.
std::string ref(std::size_t number) { return std::to_string(number) + " 0 R"; }

// `widgets` widget annotations that are also fields, spread over pages of
// 100, and a ParentTree of `parent_tree_entries` entries in kids of 1000.
std::string forms_document(std::size_t widgets, std::size_t parent_tree_entries) {
  // Rounds up. For example, 5000 widgets give 50 pages and 5001 give 51.
  const std::size_t pages = (widgets + 99) / 100;
  // 1 catalog, 2 page tree, 3 struct tree root, 4 Form element, 5 appearance,
  // then the pages, the widgets and the ParentTree kids.
  std::vector<std::string> objects(5);
  // write_pdf numbers objects by position, so pages, widgets and ParentTree kids must be pushed in
  // that order after the five fixed ones.
  const std::size_t first_page = 6;
  const std::size_t first_widget = first_page + pages;
  const std::size_t first_kid = first_widget + widgets;
  // ParentTree kids round up as well: 50,000 entries give 50 kids.
  const std::size_t kids = (parent_tree_entries + 999) / 1000;
  std::string page_refs;
  std::string field_refs;
  for (std::size_t p = 0; p < pages; ++p) {
    std::string annots;
    // Page p lists widgets p × 100 up to the smaller of `widgets` and (p + 1) × 100.
    for (std::size_t w = p * 100; w < std::min(widgets, (p + 1) * 100); ++w) annots += ref(first_widget + w) + " ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Tabs /S /Annots [" + annots + "] >>");
    page_refs += ref(first_page + p) + " ";
  }
  for (std::size_t w = 0; w < widgets; ++w) {
    // Each widget is also its own field. Each has its own StructParent, shares appearance 5 and
    // carries a JavaScript action in /AA.
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(w) +
                      ") /TU (Field) /F 4 /Rect [10 10 100 30] /StructParent " + std::to_string(w) +
                      " /AP << /N 5 0 R >> /AA << /K << /S /JavaScript /JS (1) >> >> >>");
    field_refs += ref(first_widget + w) + " ";
  }
  std::string kid_refs;
  for (std::size_t k = 0; k < kids; ++k) {
    std::string nums;
    for (std::size_t key = k * 1000; key < std::min(parent_tree_entries, (k + 1) * 1000); ++key) {
      // Every key points to structure element 4. Keys run from 0 to the entry count, so the
      // widgets' StructParents 0…widgets − 1 fall inside the tree.
      nums += std::to_string(key) + " 4 0 R ";
    }
    objects.push_back("<< /Nums [" + nums + "] >>");
    kid_refs += ref(first_kid + k) + " ";
  }
  // The catalog is written last because it needs the field references gathered above.
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Lang (en) /StructTreeRoot 3 0 R /MarkInfo << /Marked true >> "
               "/AcroForm << /Fields [" + field_refs + "] >> >>";
  objects[1] = "<< /Type /Pages /Kids [" + page_refs + "] /Count " + std::to_string(pages) + " >>";
  objects[2] = "<< /Type /StructTreeRoot /RoleMap << /Field /Form >> /ParentTree << /Kids [" + kid_refs + "] >> >>";
  objects[3] = "<< /Type /StructElem /S /Field >>";
  objects[4] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream";
  return write_pdf(objects);
}

// A document embedding `inner` through `specs` file
// specs that all name one stream under /F and /UF.
std::string embedding(const std::string& inner, std::size_t specs) {
  // Object 4 is the embedded file holding `inner`. The specs are numbers 5 onward.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                      "<< /Type /EmbeddedFile /Subtype /application#2Fpdf /Length " +
                                          std::to_string(inner.size()) + " >>\nstream\n" + inner + "\nendstream"};
  for (std::size_t i = 0; i < specs; ++i) {
    // Every spec names stream 4 under both /F and /UF, so K specs share one stream rather than K
    // copies.
    objects.push_back("<< /Type /Filespec /F (a.pdf) /UF (a.pdf) /AFRelationship /Data /EF << /F 4 0 R /UF 4 0 R >> >>");
  }
  return write_pdf(objects);
}

// Returns the best wall time of `runs` exhaustive validations. A failed run prints its error and
// its time still counts.
double seconds(const std::string& pdf, vellox::ValidationProfile profile, int runs) {
  std::vector<std::uint8_t> bytes(pdf.begin(), pdf.end());
  vellox::ValidationOptions options;
  options.profile = profile;
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    auto report = vellox::validate_bytes_with_mode(bytes, profile, options, vellox::ValidationMode::Exhaustive);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!report) std::printf("  error: %s\n", report.error().to_string().c_str());
    best = std::min(best, elapsed);
  }
  return best;
}

// Wall time of one call of `f`.
template <class F>
double timed(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each stage on its own: preparation, and the four inspectors of the
// interactive features on one prepared document.
void stage_figures(const std::string& pdf) {
  std::vector<std::uint8_t> bytes(pdf.begin(), pdf.end());
  vellox::SafetyLimits limits;
  std::optional<vellox::ValidationPreparation> preparation;
  // Only preparation is inside the timer. On failure `preparation` stays empty and nothing is
  // printed.
  const double prepare = timed([&] {
    auto prepared = vellox::prepare_for_validation_with_font_summary(bytes, limits);
    if (prepared) preparation.emplace(std::move(*prepared));
  });
  if (!preparation) return;
  vellox::RunState run{limits};
  vellox::InspectionContext context{*preparation, limits, vellox::ValidationProfile::PdfUa1, run};
  // Actions run first and again after features and forms. The second figure is the walk without
  // each object's first parse.
  const double actions = timed([&] { (void)vellox::actions::inspect(context, vellox::InspectionNeed::Required); });
  const double features = timed([&] {
    (void)vellox::document_features::inspect(context,
                                             vellox::FeatureDemand::for_profile(vellox::ValidationProfile::PdfUa1));
  });
  const double forms = timed([&] { (void)vellox::forms::inspect(context, vellox::InspectionNeed::Required); });
  const double actions_again =
      timed([&] { (void)vellox::actions::inspect(context, vellox::InspectionNeed::Required); });
  // Annotations run last, after the second actions walk, although the printout lists them before
  // it.
  const double annotations =
      timed([&] { (void)vellox::annotations::inspect(context, true, vellox::InspectionNeed::Required); });
  std::printf("    prepare %.3f s, document features %.3f s, actions %.3f s, forms %.3f s, annotations %.3f s, "
              "actions again %.3f s\n",
              prepare, features, actions, forms, annotations, actions_again);
}

}  // namespace

int main() {
  std::printf("widgets+fields, ParentTree entries: one run each, exhaustive PDF/UA-1 and PDF/A-2b\n");
  double previous_ua = 0, previous_a = 0;
  // Each size doubles the previous one, so a ratio near 2 means linear cost.
  for (std::size_t widgets : {5000, 10000, 20000}) {
    // The ParentTree gets ten entries per widget.
    const std::string pdf = forms_document(widgets, widgets * 10);
    const double ua = seconds(pdf, vellox::ValidationProfile::PdfUa1, 1);
    const double a = seconds(pdf, vellox::ValidationProfile::PdfA2b, 1);
    std::printf("  %6zu widgets, %7zu entries, %8zu bytes: ua1 %.3f s (x%.2f), 2b %.3f s (x%.2f)\n", widgets,
                widgets * 10, pdf.size(), ua, previous_ua > 0 ? ua / previous_ua : 0.0, a,
                previous_a > 0 ? a / previous_a : 0.0);
    stage_figures(pdf);
    previous_ua = ua;
    previous_a = a;
  }

  std::printf("embedded PDF files three levels deep, each level naming the next through K specs\n");
  double previous = 0;
  for (std::size_t specs : {1, 4, 16}) {
    // The innermost level is a catalog with an empty page tree. Each of the three levels wraps the
    // previous document as an embedded stream named by K specs.
    std::string level = write_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
    for (int depth = 0; depth < 3; ++depth) level = embedding(level, specs);
    // Best of three exhaustive PDF/A-2b runs for each K.
    const double a = seconds(level, vellox::ValidationProfile::PdfA2b, 3);
    std::printf("  K=%2zu, %7zu bytes: 2b %.4f s (x%.2f of the previous K)\n", specs, level.size(), a,
                previous > 0 ? a / previous : 0.0);
    previous = a;
  }
  return 0;
}
