// Table rules (ISO 14289-1, 7.5; ISO 32000-1, 14.8.4.3.4 and the Table
// attributes of 14.8.5.7): the composition of a Table's kids, the
// regularity of its grid, overlapping cells, and whether every data cell's
// headers can be determined.
//
// A table is read once into a model (its kids, rows and cells with their
// spans and header attributes); the checks then work on the model. Grids
// hold cell indexes, so a cell spanning many slots is stored once.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/structure/structure_walk.hpp"
#include "vellox_validation/structure/tables.hpp"

namespace vellox::structure_walk {

namespace {

// However high the limits are set, a grid beyond this many slots cannot be
// held in memory; such a table ends the run like one over the limits.
constexpr std::uint64_t addressable_grid_slots = std::uint64_t{1} << 28;

// Clamps at UINT64_MAX instead of wrapping, so an overflowing product still compares above every
// limit. With a = 2^40 and b = 2^30, b is above UINT64_MAX / a = 2^24, so the result is
// UINT64_MAX. A zero first factor gives 0 without dividing.
std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// Builds the limit error from the dimensions actually met together with all three grid limits, so
// the report shows the size that was refused.
PdfError grid_limit(const SafetyLimits& limits, std::uint64_t rows, std::uint64_t columns) {
  return PdfError::table_grid_limit(rows, columns, limits.max_table_grid_rows, limits.max_table_grid_columns,
                                    limits.max_table_grid_cells);
}

// A grid is refused when its rows or columns pass their own limits, or when its slot count passes
// either the cell limit or addressable_grid_slots. Because of the saturation, 2^40 rows by 2^30
// columns counts as UINT64_MAX slots, not as a wrapped small number.
bool exceeds_grid(const SafetyLimits& limits, std::uint64_t rows, std::uint64_t columns) {
  const std::uint64_t slots = saturating_multiply(rows, columns);
  return rows > limits.max_table_grid_rows || columns > limits.max_table_grid_columns ||
         slots > limits.max_table_grid_cells || slots > addressable_grid_slots;
}

// An absent key gives an empty optional rather than an error. A present value is resolved through
// references no deeper than max_reference_depth, and resolution errors are passed up.
Result<std::optional<reader::Object>> resolved_entry(const StructureWalk& walk, const reader::Object& dictionary,
                                                     std::string_view key) {
  auto value = dictionary.get(key);
  if (!value) return std::optional<reader::Object>();
  return resolve_walked_optional(walk.document, *value, walk.limits.max_reference_depth);
}

// A positive integer span, refused above the span limit.
Result<std::optional<std::uint64_t>> span_value(const StructureWalk& walk, const reader::Object& attributes,
                                                std::string_view key) {
  // An absent value, or a value of zero or below, gives no span, so the caller keeps the span it
  // already has. Only a positive value above max_table_span is an error, and the cast is applied
  // only to values known to be positive.
  auto value = resolved_integer(walk.document, walk.limits.max_reference_depth, attributes, key);
  if (!value) return std::unexpected(value.error());
  if (!*value || **value <= 0) return std::optional<std::uint64_t>();
  const auto span = static_cast<std::uint64_t>(**value);
  if (span > walk.limits.max_table_span) {
    return std::unexpected(PdfError::table_span_limit(span, walk.limits.max_table_span));
  }
  return std::optional<std::uint64_t>(span);
}

// The cell's spans and header attributes from its Table attribute
// dictionaries (/O /Table); later dictionaries override earlier spans.
Result<void> read_cell_attributes(const StructureWalk& walk, TableCell& cell, const reader::Object& dictionary) {
  const std::uint64_t depth = walk.limits.max_reference_depth;
  // Only /A is read here (with_classes is false), so classes named in /C add no spans, headers or
  // scope.
  auto attributes = attribute_dictionaries(walk, dictionary, false);
  if (!attributes) return std::unexpected(attributes.error());
  for (const auto& attribute : *attributes) {
    auto owner = resolved_name(walk.document, depth, attribute, "O");
    if (!owner) return std::unexpected(owner.error());
    // A dictionary whose /O is not the name Table is skipped entirely.
    if (*owner != std::optional<std::string>("Table")) continue;
    auto rows = span_value(walk, attribute, "RowSpan");
    if (!rows) return std::unexpected(rows.error());
    if (*rows) cell.row_span = **rows;
    auto columns = span_value(walk, attribute, "ColSpan");
    if (!columns) return std::unexpected(columns.error());
    if (*columns) cell.column_span = **columns;
    auto headers = resolved_entry(walk, attribute, "Headers");
    if (!headers) return std::unexpected(headers.error());
    // Header names from every Table dictionary add up. A /Headers that is not an array is ignored,
    // items that are not strings are dropped, and at most max_object_count items are read.
    if (headers->has_value() && (*headers)->is_array()) {
      const auto count = std::min<std::uint64_t>((*headers)->array_size(), walk.limits.max_object_count);
      for (std::size_t i = 0; i < count; ++i) {
        auto header = resolve_walked_optional(walk.document, (*headers)->array_item(i), depth);
        if (!header) return std::unexpected(header.error());
        if (header->has_value() && (*header)->is_string()) cell.headers.push_back((*header)->string_bytes());
      }
    }
    // The first Table dictionary that gives a /Scope name keeps it, and later dictionaries cannot
    // replace it.
    if (!cell.scope) {
      auto scope = resolved_name(walk.document, depth, attribute, "Scope");
      if (!scope) return std::unexpected(scope.error());
      cell.scope = std::move(*scope);
    }
  }
  // /ID is taken from the element dictionary itself, not from its attributes; a data cell's
  // /Headers names are matched against the non-empty /ID strings of header cells.
  auto id = resolved_entry(walk, dictionary, "ID");
  if (!id) return std::unexpected(id.error());
  if (id->has_value() && (*id)->is_string()) cell.id = (*id)->string_bytes();
  return {};
}

// The kids that carry a standard type, refused past `limit` of them.
Result<std::vector<StructureKid>> typed_kids(const StructureWalk& walk, const reader::Object& element,
                                             std::uint64_t limit, PdfError (*over)(const SafetyLimits&)) {
  // Kids without a standard type are dropped before counting, so they never trip the limit. The
  // error comes on the (limit + 1)th typed kid and is built by `over` from the walk's limits.
  auto kids = structure_kids(walk, element);
  if (!kids) return std::unexpected(kids.error());
  std::vector<StructureKid> typed;
  for (auto& kid : *kids) {
    if (!kid.standard_type) continue;
    if (typed.size() >= limit) return std::unexpected(over(walk.limits));
    typed.push_back(std::move(kid));
  }
  return typed;
}

PdfError too_many_rows(const SafetyLimits& limits) {
  // Reports one row past the row limit over a single column, and stays at UINT64_MAX when the
  // limit already has that value, so adding one cannot wrap to 0.
  return grid_limit(limits, limits.max_table_grid_rows == UINT64_MAX ? UINT64_MAX : limits.max_table_grid_rows + 1, 1);
}

}  // namespace

// Builds the model in two passes: first the rows, gathered in document order, then each row's TH
// and TD cells with their attributes. Cells are appended to model.cells, and each row keeps only
// their indexes.
Result<TableModel> read_table(const StructureWalk& walk, const reader::Object& table) {
  TableModel model;
  auto kids = structure_kids(walk, table);
  if (!kids) return std::unexpected(kids.error());
  // kid_types keeps every structure kid, with unresolved kids as empty optionals, so inspect_table
  // can report them as invalid children.
  for (const auto& kid : *kids) model.kid_types.push_back(kid.standard_type);

  // Rows in order: TR kids, and the TR kids of THead, TBody and TFoot at
  // their place (ISO 32000-1, 14.8.4.3.4).
  std::size_t typed = 0;
  std::vector<StructureKid> rows;
  auto add_row = [&](StructureKid row) -> Result<void> {
    if (rows.size() >= walk.limits.max_table_grid_rows) return std::unexpected(too_many_rows(walk.limits));
    rows.push_back(std::move(row));
    return {};
  };
  for (auto& kid : *kids) {
    if (!kid.standard_type) continue;
    // Every typed kid of the Table, a Caption included, counts against the row limit here. This is
    // in addition to the rows counted in add_row.
    if (++typed > walk.limits.max_table_grid_rows) return std::unexpected(too_many_rows(walk.limits));
    model.typed_kid_types.push_back(*kid.standard_type);
    if (kid.standard_type == "TR") {
      if (auto added = add_row(std::move(kid)); !added) return std::unexpected(added.error());
    } else if (kid.standard_type == "THead" || kid.standard_type == "TBody" || kid.standard_type == "TFoot") {
      // Within a section only TR kids become rows. Other typed kids of THead, TBody or TFoot still
      // count towards the section's limit but are otherwise ignored.
      auto section = typed_kids(walk, kid.dictionary, walk.limits.max_table_grid_rows, too_many_rows);
      if (!section) return std::unexpected(section.error());
      for (auto& row : *section) {
        if (row.standard_type != "TR") continue;
        if (auto added = add_row(std::move(row)); !added) return std::unexpected(added.error());
      }
    }
  }

  // The cells of a row are bounded by the column limit.
  for (const auto& row : rows) {
    // model.rows grows by one for each row, so its size is the index of the row being read. The
    // error for too many cells names row_index + 1 rows and one column past the column limit.
    const std::uint64_t row_index = model.rows.size();
    auto too_many_cells = [&](const SafetyLimits& limits) {
      return grid_limit(limits, row_index + 1,
                        limits.max_table_grid_columns == UINT64_MAX ? UINT64_MAX : limits.max_table_grid_columns + 1);
    };
    auto row_kids = structure_kids(walk, row.dictionary);
    if (!row_kids) return std::unexpected(row_kids.error());
    std::vector<std::uint32_t> cells;
    std::uint64_t kept = 0;
    for (auto& kid : *row_kids) {
      if (!kid.standard_type) continue;
      // Every typed kid of the row counts towards the column limit, not only TH and TD; the other
      // kids are then skipped without becoming cells.
      if (++kept > walk.limits.max_table_grid_columns) return std::unexpected(too_many_cells(walk.limits));
      if (kid.standard_type != "TH" && kid.standard_type != "TD") continue;
      TableCell cell;
      cell.header = kid.standard_type == "TH";
      cell.object_id = kid.object_id;
      if (auto read = read_cell_attributes(walk, cell, kid.dictionary); !read) return std::unexpected(read.error());
      cells.push_back(static_cast<std::uint32_t>(model.cells.size()));
      model.cells.push_back(std::move(cell));
    }
    model.rows.push_back(std::move(cells));
  }
  return model;
}

// Measures the grid without building it: free_from, which becomes column_extents, holds for each
// column the first row at which no cell above still covers it. Example: two rows, the first with
// two cells and the second with one, all spans 1. free_from ends as [2, 1] and row_widths as [2,
// 1], so both are unequal.
Result<TableGridSpans> table_grid_spans(const TableModel& model, const SafetyLimits& limits) {
  const std::uint64_t row_count = model.rows.size();
  // The row count must already fit both the row limit and the cell limit, and is reported as that
  // many rows by one column. A column limit of zero is refused before any cell is looked at.
  if (row_count > limits.max_table_grid_rows || row_count > limits.max_table_grid_cells ||
      limits.max_table_grid_columns == 0) {
    return std::unexpected(grid_limit(limits, row_count, 1));
  }
  TableGridSpans spans;
  // For each column, the first row at which it is free again.
  std::vector<std::uint64_t>& free_from = spans.column_extents;
  for (std::uint64_t r = 0; r < row_count; ++r) {
    std::uint64_t width = 0;
    // A row's width starts at the rightmost column still covered by a row span from an earlier
    // row. So a row whose own cells end left of such a span is still as wide as the span reaches.
    for (std::size_t c = free_from.size(); c > 0; --c) {
      if (free_from[c - 1] > r) {
        width = c;
        break;
      }
    }
    for (std::uint32_t index : model.rows[r]) {
      const TableCell& cell = model.cells[index];
      // The lowest column from which column_span columns are free at row r.
      std::uint64_t left = 0;
      // The window of column_span columns slides right past each column still covered at row r,
      // and columns beyond the end of free_from are free. Example: with free_from = [3, 0, 0], r =
      // 1 and span 1, column 0 is taken, so left becomes 1; column 1 is free.
      for (std::uint64_t c = left; c < left + cell.column_span && c < free_from.size(); ++c) {
        if (free_from[c] > r) left = c + 1;
      }
      const std::uint64_t row_end = r + cell.row_span;
      const std::uint64_t column_end = left + cell.column_span;
      // The limits are checked before resizing, so free_from never grows past a permitted grid.
      if (exceeds_grid(limits, row_end, column_end)) return std::unexpected(grid_limit(limits, row_end, column_end));
      if (free_from.size() < column_end) free_from.resize(column_end, 0);
      // Marking the cell's columns as covered until row_end also makes later cells of the same row
      // start to its right.
      for (std::uint64_t c = left; c < column_end; ++c) free_from[c] = std::max(free_from[c], row_end);
      width = std::max(width, column_end);
    }
    spans.row_widths.push_back(width);
  }
  return spans;
}

namespace {

// Empty and one-element vectors count as equal.
bool all_equal(const std::vector<std::uint64_t>& values) {
  return std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) == values.end();
}

// Marks a grid slot that no cell covers.
constexpr std::uint32_t empty_slot = UINT32_MAX;

// The columns of the first row and the limits on the grid built from them.
Result<std::uint64_t> first_row_columns(const TableModel& model, const SafetyLimits& limits) {
  // Requires at least one row, and callers return early on an empty model. The sum of the first
  // row's column spans sets the width of the whole grid. It is checked against the limits,
  // together with the full row count, after each addition.
  const std::uint64_t row_count = model.rows.size();
  std::uint64_t columns = 0;
  for (std::uint32_t index : model.rows.front()) {
    columns += model.cells[index].column_span;
    if (exceeds_grid(limits, row_count, columns)) return std::unexpected(grid_limit(limits, row_count, columns));
  }
  return columns;
}

struct Placement {
  // On Overlap, overlapping holds the cell being placed and the cell already in the slot it met;
  // the other outcomes leave both set to empty_slot.
  enum class Outcome : std::uint8_t { Placed, OutsideGrid, Overlap } outcome = Outcome::Placed;
  std::uint32_t overlapping[2] = {empty_slot, empty_slot};  // the placed cell and the one it met
};

// Lays the rows' cells into a grid of `grid_rows` x `columns` slots, each
// cell at the first free slot of its row, left to right.
Placement place_cells(TableModel& model, std::uint64_t grid_rows, std::uint64_t columns,
                      std::vector<std::uint32_t>& grid) {
  // Both callers have checked grid_rows by columns against the limits before this allocation.
  grid.assign(static_cast<std::size_t>(grid_rows * columns), empty_slot);
  for (std::uint64_t r = 0; r < model.rows.size(); ++r) {
    std::uint64_t cursor = 0;
    for (std::uint32_t index : model.rows[r]) {
      TableCell& cell = model.cells[index];
      while (cursor < columns && grid[r * columns + cursor] != empty_slot) ++cursor;
      // A cell reaching past the grid ends the placement at once: nothing after it is placed, and
      // the cells already placed keep their anchors.
      if (r + cell.row_span > grid_rows || cursor + cell.column_span > columns) {
        return Placement{Placement::Outcome::OutsideGrid, {}};
      }
      // All slots of the cell are checked before any is written, so an overlap never leaves part
      // of a cell in the grid. Example: row 0 holds X, then A with /RowSpan 2 at column 1. In row
      // 1, column 0 is free, but B with /ColSpan 2 meets A at slot (1, 1), which gives Overlap {B,
      // A}.
      for (std::uint64_t rr = r; rr < r + cell.row_span; ++rr) {
        for (std::uint64_t cc = cursor; cc < cursor + cell.column_span; ++cc) {
          if (grid[rr * columns + cc] != empty_slot) {
            return Placement{Placement::Outcome::Overlap, {index, grid[rr * columns + cc]}};
          }
        }
      }
      for (std::uint64_t rr = r; rr < r + cell.row_span; ++rr) {
        std::fill_n(grid.begin() + static_cast<std::ptrdiff_t>(rr * columns + cursor), cell.column_span, index);
      }
      // The anchors written here are read later by the header check, which is why the model is
      // taken by non-const reference.
      cell.row = r;
      cell.column = cursor;
      cursor += cell.column_span;
    }
  }
  return Placement{};
}

}  // namespace

// Only an overlap is reported. Empty tables, a first row of zero width and cells that fall outside
// the grid give no finding. Placement stops at the first overlap, so one table gives at most two
// findings.
Result<std::vector<RuleFailure>> table_cell_intersection_failures(TableModel& model, const SafetyLimits& limits) {
  std::vector<RuleFailure> findings;
  if (model.rows.empty()) return findings;
  auto columns = first_row_columns(model, limits);
  if (!columns) return std::unexpected(columns.error());
  if (*columns == 0) return findings;
  // Row spans may reach below the last row: the grid grows to hold them.
  std::uint64_t grid_rows = model.rows.size();
  // The grid keeps the first row's width, but its height grows to the deepest row span, so a span
  // running below the last row is not treated as outside the grid.
  for (std::uint64_t r = 0; r < model.rows.size(); ++r) {
    for (std::uint32_t index : model.rows[r]) {
      const std::uint64_t end = r + model.cells[index].row_span;
      if (exceeds_grid(limits, end, *columns)) return std::unexpected(grid_limit(limits, end, *columns));
      grid_rows = std::max(grid_rows, end);
    }
  }
  std::vector<std::uint32_t> grid;
  Placement placement = place_cells(model, grid_rows, *columns, grid);
  if (placement.outcome != Placement::Outcome::Overlap) return findings;
  // The set merges the two cells into one finding when they share an id or both lack one.
  std::set<std::optional<PdfObjectId>> ids;
  for (std::uint32_t index : placement.overlapping) ids.insert(model.cells[index].object_id);
  for (const auto& id : ids) {
    findings.push_back(RuleFailure{"a table cell has an intersection with another table cell", id});
  }
  return findings;
}

namespace {

// For every slot, whether walking from it towards the table's start (up a
// column, or left along a row) meets a run of header cells one of whose
// /Scope covers that direction. Slots come in the order of the walk: the
// answer for a slot is the one for the run just before it.
std::vector<std::uint8_t> connected_headers(const TableModel& model, const std::vector<std::uint32_t>& grid,
                                            std::uint64_t lines, std::uint64_t length, bool vertical) {
  std::vector<std::uint8_t> answers(grid.size(), 0);
  for (std::uint64_t line = 0; line < lines; ++line) {
    bool in_run = false;
    bool run_has_scope = false;
    bool nearest_run = false;
    for (std::uint64_t step = 0; step < length; ++step) {
      // Slots are stored row by row. Vertically, line is a column and step is a row; horizontally,
      // line is a row. Every slot must hold a cell index, which the caller ensures by refusing
      // grids that have an empty slot.
      const std::uint64_t slot = vertical ? step * lines + line : line * length + step;
      // The answer is written before the slot's own cell is looked at, so it reflects only cells
      // nearer the start. Example: a column holding TH with /Scope Column, then TD, then TD gives
      // the answers 0, 1, 1. The first TD ends the run and stores its answer in nearest_run.
      answers[slot] = in_run ? run_has_scope : nearest_run;
      const TableCell& cell = model.cells[grid[slot]];
      if (cell.header) {
        const bool covers = cell.scope == "Both" || cell.scope == (vertical ? "Column" : "Row");
        // A run's answer is whether any of its headers covers the direction. A new run starts
        // fresh, and nearest_run is replaced only when a run ends.
        run_has_scope = in_run ? (run_has_scope || covers) : covers;
        in_run = true;
      } else if (in_run) {
        nearest_run = run_has_scope;
        in_run = false;
      }
    }
  }
  return answers;
}

}  // namespace

// Checks only tables whose cells fit the first row's width and the model's own row count and leave
// no slot empty. Any other table gives no failures, and so does one in which no header cell lacks
// a /Scope.
Result<TableHeaderFailures> table_header_failures(TableModel& model, const SafetyLimits& limits) {
  TableHeaderFailures failures;
  if (model.rows.empty()) return failures;
  auto columns_result = first_row_columns(model, limits);
  if (!columns_result) return std::unexpected(columns_result.error());
  const std::uint64_t columns = *columns_result;
  const std::uint64_t rows = model.rows.size();
  if (columns == 0) return failures;
  std::vector<std::uint32_t> grid;
  if (place_cells(model, rows, columns, grid).outcome != Placement::Outcome::Placed) return failures;
  if (std::find(grid.begin(), grid.end(), empty_slot) != grid.end()) return failures;

  std::set<std::string> header_ids;
  bool every_header_scoped = true;
  for (const auto& cell : model.cells) {
    if (!cell.header) continue;
    if (cell.id && !cell.id->empty()) header_ids.insert(*cell.id);
    if (!cell.scope) every_header_scoped = false;
  }
  if (every_header_scoped) return failures;

  const auto upward = connected_headers(model, grid, columns, rows, true);
  const auto leftward = connected_headers(model, grid, rows, columns, false);
  // A cell has a connected header when the answer is set at any slot along its top edge (looking
  // up) or its left edge (looking left). A cell in row 0 or column 0 skips that direction.
  auto has_connected_header = [&](const TableCell& cell) {
    if (cell.row > 0) {
      for (std::uint64_t c = cell.column; c < cell.column + cell.column_span; ++c) {
        if (upward[cell.row * columns + c]) return true;
      }
    }
    if (cell.column > 0) {
      for (std::uint64_t r = cell.row; r < cell.row + cell.row_span; ++r) {
        if (leftward[r * columns + cell.column]) return true;
      }
    }
    return false;
  };
  // Cells were placed row by row, left to right: model order is the order
  // of their anchors.
  for (const auto& row : model.rows) {
    for (std::uint32_t index : row) {
      const TableCell& cell = model.cells[index];
      // Header cells and the cell anchored at the top-left slot are never checked.
      if (cell.header || (cell.row == 0 && cell.column == 0)) continue;
      if (cell.headers.empty()) {
        if (!has_connected_header(cell)) {
          failures.undetermined.push_back(RuleFailure{
              "a TD has no /Headers attribute and its headers cannot be determined algorithmically", cell.object_id});
        }
        continue;
      }
      std::string undefined;
      for (const auto& header : cell.headers) {
        if (header_ids.contains(header)) continue;
        if (!undefined.empty()) undefined += ", ";
        undefined += utf8_lossy(header);
      }
      // A failure needs both a reference that no TH /ID defines and no connected header. The
      // undefined names are listed comma separated, converted to UTF-8 lossily.
      if (undefined.empty() || has_connected_header(cell)) continue;
      failures.undefined.push_back(RuleFailure{
          format("a TD references undefined header(s) {} and its headers cannot be determined algorithmically",
                 undefined),
          cell.object_id});
    }
  }
  return failures;
}

// Reads the model once and appends findings to the walk's summary. Findings about the kids carry
// the table's id, and the cell findings carry cell ids. A limit error from the span, intersection
// or header step ends the inspection.
Result<void> inspect_table(StructureWalk& walk, const reader::Object& table, std::optional<PdfObjectId> id) {
  auto model = read_table(walk, table);
  if (!model) return std::unexpected(model.error());
  const auto& types = model->kid_types;
  auto count = [&](std::string_view type) { return std::count(types.begin(), types.end(), type); };
  auto& summary = walk.summary;
  auto add = [&](std::vector<RuleFailure>& list, std::string_view description) {
    list.push_back(RuleFailure{std::string(description), id});
  };
  // An unresolved kid, stored as an empty type, counts as an invalid child.
  const bool invalid_kid = std::any_of(types.begin(), types.end(), [](std::optional<std::string_view> type) {
    return !type || (*type != "TR" && *type != "THead" && *type != "TBody" && *type != "TFoot" && *type != "Caption");
  });
  if (invalid_kid) {
    add(summary.table_elements_with_invalid_children,
        "a Table structure element contains a child other than TR, THead, TBody, TFoot, or Caption");
  }
  if (count("Caption") > 1) {
    add(summary.table_elements_with_multiple_captions, "a Table structure element contains more than one Caption child");
  }
  const auto& typed = model->typed_kid_types;
  // Only the interior positions of typed_kid_types are examined. Kids without a standard type are
  // not in that list, so they never move a Caption off the first or last place. One finding is
  // recorded per table.
  for (std::size_t i = 1; i + 1 < typed.size(); ++i) {
    if (typed[i] != "Caption") continue;
    add(summary.table_elements_with_caption_not_first_or_last,
        "a Table structure element contains a Caption child that is neither first nor last");
    break;
  }
  if (count("THead") > 1) {
    add(summary.table_elements_with_multiple_theads, "a Table structure element contains more than one THead child");
  }
  if (count("TFoot") > 1) {
    add(summary.table_elements_with_multiple_tfoots, "a Table structure element contains more than one TFoot child");
  }
  const bool body = count("TBody") > 0;
  if (count("TFoot") > 0 && !body) {
    add(summary.table_elements_with_tfoot_without_tbody,
        "a Table structure element contains a TFoot child but no TBody child");
  }
  if (count("THead") > 0 && !body) {
    add(summary.table_elements_with_thead_without_tbody,
        "a Table structure element contains a THead child but no TBody child");
  }
  // Unequal column_extents means some columns end at different rows. Unequal row_widths means some
  // rows reach different widths.
  auto spans = table_grid_spans(*model, walk.limits);
  if (!spans) return std::unexpected(spans.error());
  if (!all_equal(spans->column_extents)) {
    add(summary.table_elements_with_unequal_column_row_spans,
        "a Table structure element has columns spanning different numbers of rows");
  }
  if (!all_equal(spans->row_widths)) {
    add(summary.table_elements_with_unequal_row_column_spans,
        "a Table structure element has rows spanning different numbers of columns");
  }
  // The intersection and header checks each place the cells again, and the header check reads the
  // anchors that its own placement sets.
  auto intersections = table_cell_intersection_failures(*model, walk.limits);
  if (!intersections) return std::unexpected(intersections.error());
  summary.table_cells_with_intersections.insert(summary.table_cells_with_intersections.end(), intersections->begin(),
                                                intersections->end());
  auto headers = table_header_failures(*model, walk.limits);
  if (!headers) return std::unexpected(headers.error());
  summary.table_cells_with_undetermined_headers.insert(summary.table_cells_with_undetermined_headers.end(),
                                                       headers->undetermined.begin(), headers->undetermined.end());
  summary.table_cells_with_undefined_headers.insert(summary.table_cells_with_undefined_headers.end(),
                                                    headers->undefined.begin(), headers->undefined.end());
  return {};
}

}  // namespace vellox::structure_walk
