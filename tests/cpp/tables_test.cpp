#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/model/model.hpp"
#include "vellox_validation/structure/document_features.hpp"

namespace vellox {
namespace {

// A tagged document whose root holds one Table. Each row is a list of cell
// entries ("/S /TD /A << /O /Table /RowSpan 2 >>"); `table_kids` may wrap
// or add kids around the rows ("{rows}" stands for them).
struct TableFixture {
  std::vector<std::vector<std::string>> rows;
  std::string table_kids = "{rows}";
  std::string table_type = "Table";
  int table_number = 0;
  std::vector<std::vector<int>> cell_numbers;

  std::vector<std::uint8_t> bytes() {
    test::PdfBuilder builder = test::minimal_document();
    builder.set(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> >>");
    builder.add("<< /Type /StructTreeRoot /K 5 0 R >>");
    table_number = builder.add("null");
    std::string row_refs;
    cell_numbers.clear();
    for (const auto& row : rows) {
      std::vector<int> numbers;
      std::string cells;
      for (const auto& cell : row) {
        numbers.push_back(builder.add("<< /P 4 0 R " + cell + " >>"));
        cells += std::to_string(numbers.back()) + " 0 R ";
      }
      cell_numbers.push_back(numbers);
      row_refs += std::to_string(builder.add("<< /S /TR /P 5 0 R /K [" + cells + "] >>")) + " 0 R ";
    }
    std::string kids = table_kids;
    kids.replace(kids.find("{rows}"), 6, row_refs);
    builder.set(table_number, "<< /S /" + table_type + " /P 4 0 R /K [" + kids + "] >>");
    return builder.bytes();
  }
  PdfObjectId cell(std::size_t row, std::size_t column) const {
    return PdfObjectId{static_cast<std::uint32_t>(cell_numbers[row][column]), 0};
  }
  PdfObjectId table() const { return PdfObjectId{static_cast<std::uint32_t>(table_number), 0}; }
};

Result<DocumentFeatureSummary> inspect(const std::vector<std::uint8_t>& bytes,
                                       ValidationProfile profile = ValidationProfile::PdfUa1,
                                       SafetyLimits limits = {}) {
  auto prepared = prepare_for_validation_with_font_summary(bytes, limits);
  if (!prepared) return std::unexpected(prepared.error());
  RunState run{limits};
  InspectionContext context{*prepared, limits, profile, run};
  return document_features::inspect(context, FeatureDemand::for_profile(profile));
}

DocumentFeatureSummary inspect_ok(TableFixture& fixture, SafetyLimits limits = {}) {
  auto summary = inspect(fixture.bytes(), ValidationProfile::PdfUa1, limits);
  EXPECT_TRUE(summary) << summary.error().to_string();
  return summary ? *summary : DocumentFeatureSummary{};
}

std::vector<std::optional<PdfObjectId>> ids(const std::vector<RuleFailure>& findings) {
  std::vector<std::optional<PdfObjectId>> out;
  for (const auto& finding : findings) out.push_back(finding.object_id);
  return out;
}

const std::string td = "/S /TD";
const std::string th = "/S /TH";

TEST(Tables, Composition) {
  struct Case {
    std::string kids;
    std::vector<RuleFailure> StructureFindings::*list;
    bool fails;
  };
  const std::string caption = "<< /S /Caption >>";
  const Case cases[] = {
      {"{rows} " + caption, &StructureFindings::table_elements_with_invalid_children, false},
      {"{rows} << /S /P >>", &StructureFindings::table_elements_with_invalid_children, true},
      {caption + " {rows} " + caption, &StructureFindings::table_elements_with_multiple_captions, true},
      {"{rows} " + caption, &StructureFindings::table_elements_with_caption_not_first_or_last, false},
      {"{rows} " + caption + " << /S /TR >>", &StructureFindings::table_elements_with_caption_not_first_or_last, true},
      {"<< /S /THead >> << /S /TFoot >> {rows}", &StructureFindings::table_elements_with_thead_without_tbody, true},
      {"<< /S /THead >> << /S /TFoot >> {rows}", &StructureFindings::table_elements_with_tfoot_without_tbody, true},
      {"<< /S /THead >> << /S /TBody >> {rows}", &StructureFindings::table_elements_with_thead_without_tbody, false},
      {"<< /S /THead >> << /S /THead >> << /S /TBody >> {rows}", &StructureFindings::table_elements_with_multiple_theads, true},
  };
  for (const auto& c : cases) {
    TableFixture fixture;
    fixture.rows = {{td}};
    fixture.table_kids = c.kids;
    auto summary = inspect_ok(fixture);
    EXPECT_EQ(ids(summary.*c.list), c.fails ? std::vector<std::optional<PdfObjectId>>{fixture.table()}
                                            : std::vector<std::optional<PdfObjectId>>{})
        << c.kids;
  }
}

TEST(Tables, GridSpansAndIntersections) {
  const std::string row_span_2 = "/S /TD /A << /O /Table /RowSpan 2 >>";
  const std::string col_span_2 = "/S /TD /A [<< /O /Layout >> << /O /Table /ColSpan 2 >>]";
  // RowSpan 2 in the last row: the column reaches one row further than the other.
  TableFixture last;
  last.rows = {{td, td}, {td, row_span_2}};
  auto summary = inspect_ok(last);
  EXPECT_EQ(ids(summary.table_elements_with_unequal_column_row_spans), (std::vector<std::optional<PdfObjectId>>{last.table()}));
  EXPECT_TRUE(summary.table_elements_with_unequal_row_column_spans.empty());
  EXPECT_TRUE(summary.table_cells_with_intersections.empty());

  // A second row with one more cell than the first row's columns: no
  // intersection (the check stops quietly) but unequal rows.
  TableFixture wide;
  wide.rows = {{td, td}, {td, td, td}};
  summary = inspect_ok(wide);
  EXPECT_EQ(ids(summary.table_elements_with_unequal_row_column_spans), (std::vector<std::optional<PdfObjectId>>{wide.table()}));
  EXPECT_TRUE(summary.table_cells_with_intersections.empty());

  // Row 1 starts after the slot a row span holds, and its wide cell fits.
  TableFixture overlap;
  overlap.rows = {{row_span_2, td, td}, {col_span_2, td}};
  summary = inspect_ok(overlap);
  EXPECT_TRUE(summary.table_cells_with_intersections.empty());
  // A ColSpan that covers the slot below a RowSpan: both cells are named.
  overlap.rows = {{td, row_span_2}, {col_span_2}};
  summary = inspect_ok(overlap);
  EXPECT_EQ(ids(summary.table_cells_with_intersections),
            (std::vector<std::optional<PdfObjectId>>{overlap.cell(0, 1), overlap.cell(1, 0)}));
}

TEST(Tables, Headers) {
  const std::string th_column = "/S /TH /A << /O /Table /Scope /Column >>";
  // Scoped headers in the first row: nothing to report whatever the TDs say.
  TableFixture scoped;
  scoped.rows = {{th_column, th_column}, {td, "/S /TD /A << /O /Table /Headers [(nowhere)] >>"}};
  auto summary = inspect_ok(scoped);
  EXPECT_TRUE(summary.table_cells_with_undetermined_headers.empty());
  EXPECT_TRUE(summary.table_cells_with_undefined_headers.empty());

  // No TH at all: vacuously scoped.
  TableFixture plain;
  plain.rows = {{td, td}, {td, td}};
  EXPECT_TRUE(inspect_ok(plain).table_cells_with_undetermined_headers.empty());

  // A TH row without /Scope above TDs: every TD below row 0 without
  // /Headers is undetermined; the TD at (0, 0) never is.
  TableFixture unscoped;
  unscoped.rows = {{td, th}, {td, td}, {td, "/S /TD /A << /O /Table /Headers [(h1) (x) 5] >>"}};
  unscoped.rows[0][1] = "/S /TH /ID (h1)";
  summary = inspect_ok(unscoped);
  EXPECT_EQ(ids(summary.table_cells_with_undetermined_headers),
            (std::vector<std::optional<PdfObjectId>>{unscoped.cell(1, 0), unscoped.cell(1, 1), unscoped.cell(2, 0)}));
  ASSERT_EQ(summary.table_cells_with_undefined_headers.size(), 1u);
  EXPECT_EQ(summary.table_cells_with_undefined_headers[0].description,
            "a TD references undefined header(s) x and its headers cannot be determined algorithmically");

  // A column-scoped header up the column, past a TD, connects; a run of
  // unscoped TH cells above does not.
  TableFixture connected;
  connected.rows = {{th, th_column}, {th, td}, {td, td}};
  summary = inspect_ok(connected);
  EXPECT_EQ(ids(summary.table_cells_with_undetermined_headers), (std::vector<std::optional<PdfObjectId>>{connected.cell(2, 0)}));
}

TEST(Tables, Limits) {
  // A span above the limit ends the run.
  TableFixture span;
  span.rows = {{"/S /TD /A << /O /Table /RowSpan 1025 >>"}};
  auto result = inspect(span.bytes());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), PdfErrorKind::TableSpanLimit);
  EXPECT_EQ(result.error().value(0), 1025u);
  EXPECT_EQ(result.error().value(1), 1024u);

  // More rows than the row limit.
  TableFixture tall;
  tall.rows.assign(1025, {td});
  result = inspect(tall.bytes());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), PdfErrorKind::TableGridLimit);
  EXPECT_EQ(result.error().value(0), 1025u);
  EXPECT_EQ(result.error().value(1), 1u);

  // The same table under PDF/A-2a: no rule reads table findings there, so
  // no table limit can end the run.
  EXPECT_TRUE(inspect(tall.bytes(), ValidationProfile::PdfA2a));

  // A row with more cells than rows are allowed, but within the columns.
  SafetyLimits limits;
  limits.max_table_grid_rows = 2;
  TableFixture row;
  row.rows = {{td, td, td, td}};
  EXPECT_TRUE(inspect(row.bytes(), ValidationProfile::PdfUa1, limits));
  limits.max_table_grid_columns = 3;
  result = inspect(row.bytes(), ValidationProfile::PdfUa1, limits);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), PdfErrorKind::TableGridLimit);

  // Negative, fractional and huge spans.
  TableFixture odd;
  odd.rows = {{"/S /TD /A << /O /Table /RowSpan -3 /ColSpan 1.5 >>", td}};
  EXPECT_TRUE(inspect_ok(odd).table_elements_with_unequal_row_column_spans.empty());
  odd.rows = {{"/S /TD /A << /O /Table /ColSpan 9223372036854775807 >>"}};
  result = inspect(odd.bytes(), ValidationProfile::PdfUa1, SafetyLimits::unlimited());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), PdfErrorKind::TableGridLimit);
}

TEST(Tables, WideSpanningCellIsStoredOnce) {
  // One cell covering the whole default grid, with a large /Headers array.
  std::string headers;
  for (int i = 0; i < 20000; ++i) headers += "(h" + std::to_string(i) + ") ";
  TableFixture fixture;
  fixture.rows = {{"/S /TH /ID (a) /A << /O /Table /ColSpan 1000 >>"},
                  {"/S /TD /A << /O /Table /RowSpan 900 /ColSpan 1000 /Headers [" + headers + "] >>"}};
  auto summary = inspect_ok(fixture);
  EXPECT_TRUE(summary.table_elements_with_unequal_row_column_spans.empty());
  EXPECT_TRUE(summary.table_cells_with_intersections.empty());
}

}  // namespace
}  // namespace vellox
