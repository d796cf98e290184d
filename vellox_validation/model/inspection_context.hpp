#pragma once
// What every inspector is handed: the prepared document, the limits and the
// profile, and the state that lives for one run and is shared by the
// inspectors (decoded streams and their budget, indexes built once).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <typeindex>
#include <vector>

#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/document/catalog.hpp"
#include "vellox_validation/document/page_tree.hpp"
#include "vellox_validation/document/stream_decode.hpp"
#include "vellox_validation/model/pdf_document.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

struct ValidationPreparation;

// Whether an inspection has work to do in a lazy run. Unknown and Required
// run; an inspector handed NotApplicable returns its empty summary.
enum class InspectionNeed : std::uint8_t { Required, NotApplicable, Unknown };

constexpr bool should_run(InspectionNeed need) { return need != InspectionNeed::NotApplicable; }

// Indexes over the document that several inspectors need and that are
// built once per run (the structure ParentTree, role-map resolutions, ...).
// Each index type has one slot; the first inspector to ask builds it.
class RunIndexes {
 public:
  template <class T, class Build>
  T& get_or_build(Build&& build) {
    auto& slot = slots_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(build());
    return *static_cast<T*>(slot.get());
  }
  template <class T>
  T* find() const {
    auto found = slots_.find(std::type_index(typeid(T)));
    return found == slots_.end() ? nullptr : static_cast<T*>(found->second.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> slots_;
};

// The mutable state of one run. Inspectors run one after another on one
// thread, so no synchronisation is needed.
struct RunState {
  explicit RunState(const SafetyLimits& limits) : streams(limits) {}

  DecodedStreamCache streams;
  RunIndexes indexes;
};

// What every inspector reads. One per run.
struct InspectionContext {
  const ValidationPreparation& preparation;
  const SafetyLimits& limits;
  ValidationProfile profile;
  RunState& run;

  const reader::Document& document() const;
  std::span<const std::uint8_t> input() const;
  const PdfDocument& normalized() const;
  const std::optional<Catalog>& catalog() const;
  // Absent when there is no catalog (or the document is encrypted).
  const std::optional<std::vector<PageEntry>>& pages() const;
};

}  // namespace vellox
