#pragma once
// A Table structure element read into rows and cells, and the grid checks
// run on it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox::structure_walk {

struct StructureWalk;

// One TH or TD cell, stored once however many grid slots it covers.
struct TableCell {
  bool header = false;  // TH (else TD)
  std::vector<std::string> headers;  // /Headers strings of its Table attributes
  std::optional<std::string> id;     // its /ID string
  std::optional<std::string> scope;  // the first /Scope name of its Table attributes
  std::uint64_t row_span = 1;
  std::uint64_t column_span = 1;
  std::uint64_t row = 0;     // anchor, set when the cell is placed in a grid
  std::uint64_t column = 0;
  std::optional<PdfObjectId> object_id;
};

struct TableModel {
  // The standard type of every dictionary kid with a name /S (absent when it
  // does not resolve), in /K order.
  std::vector<std::optional<std::string_view>> kid_types;
  // The kids that have a standard type, in order.
  std::vector<std::string_view> typed_kid_types;
  std::vector<TableCell> cells;
  // Each row's cells, as indexes into `cells`.
  std::vector<std::vector<std::uint32_t>> rows;
};

struct TableGridSpans {
  std::vector<std::uint64_t> row_widths;
  std::vector<std::uint64_t> column_extents;  // per column, the row at which it ends
};

struct TableHeaderFailures {
  std::vector<RuleFailure> undetermined;
  std::vector<RuleFailure> undefined;
};

// Reads the table's kids, rows (directly or inside THead, TBody, TFoot) and
// cells once. More rows than the row limit, or more kids in a row than the
// column limit, end with TableGridLimit; a span above the span limit with
// TableSpanLimit.
Result<TableModel> read_table(const StructureWalk& walk, const reader::Object& table);

// Row widths and column extents of the grid the cells fill when each is put
// at the lowest columns free in its row.
Result<TableGridSpans> table_grid_spans(const TableModel& model, const SafetyLimits& limits);

// One finding per distinct cell of the first pair of overlapping cells.
Result<std::vector<RuleFailure>> table_cell_intersection_failures(TableModel& model, const SafetyLimits& limits);

// Data cells whose headers can be found neither through /Headers nor by
// scoped header cells above or to the left.
Result<TableHeaderFailures> table_header_failures(TableModel& model, const SafetyLimits& limits);

}  // namespace vellox::structure_walk
