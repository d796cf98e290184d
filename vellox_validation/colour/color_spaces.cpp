// The colour-space inspection: the spaces the content selected, with their
// ICC profiles and device spaces, and every DeviceN and Separation space of
// the document.

#include <algorithm>
#include <map>
#include <set>

#include "vellox_validation/colour/equivalence.hpp"
#include "vellox_validation/colour/icc_based.hpp"
#include "vellox_validation/content/object_survey.hpp"
#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/text.hpp"
#include "vellox_validation/document/icc_header.hpp"

namespace vellox::icc_based {

bool is_process_colorant(std::string_view name) {
  return name == "Cyan" || name == "Magenta" || name == "Yellow" || name == "Black";
}

namespace {

// The DeviceN limits of ISO 19005-1 (Table 1) and ISO 19005-2 (6.1.13).
constexpr std::size_t max_devicen_components_pdfa1 = 8;
constexpr std::size_t max_devicen_components_pdfa2 = 32;

// An optional value as messages print it: Some(3) or None.
std::string optional_integer(std::optional<std::int64_t> value) {
  return value ? format("Some({})", *value) : std::string("None");
}

// Appends the written form of a small direct value; false when the value
// is too large (or of a kind) to serve as an identity.
bool append_identity(const reader::Object& value, std::string& text, std::size_t& budget) {
  if (budget == 0) return false;
  --budget;
  if (value.is_name()) {
    text += " /" + value.name();
  } else if (value.is_reference()) {
    text += " R" + to_string(value.reference_id());
  } else if (value.is_integer()) {
    text += " " + std::to_string(value.integer_value());
  } else if (value.is_string()) {
    // Indexed lookup tables are written inline as strings of up to 768
    // bytes (ISO 32000-1 8.6.6.3).
    std::string bytes = value.string_bytes();
    if (bytes.size() > 1024) return false;
    text += " (" + std::to_string(bytes.size()) + ")" + bytes;
  } else if (value.is_array()) {
    text += " [";
    const std::size_t size = value.array_size();
    for (std::size_t i = 0; i < size; ++i) {
      if (!append_identity(value.array_item(i), text, budget)) return false;
    }
    text += " ]";
  } else {
    return false;
  }
  return true;
}

// What identifies a colour space for the once-per-space walk: the object for
// an indirect space, else the written form of a small direct one (the
// common [/ICCBased 5 0 R], or an Indexed space with its lookup string).
// Anything larger is walked every time it is selected.
std::optional<std::string> color_space_identity(const reader::Object& value) {
  if (value.is_reference()) return "R" + to_string(value.reference_id());
  if (auto id = value.object_id()) return "R" + to_string(*id);
  std::string text;
  std::size_t budget = 64;
  if (!append_identity(value, text, budget)) return std::nullopt;
  return text;
}

void sort_findings(std::vector<RuleFailure>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const RuleFailure& a, const RuleFailure& b) {
    if (a.object_id.has_value() != b.object_id.has_value()) return a.object_id.has_value();
    if (a.object_id != b.object_id) return *a.object_id < *b.object_id;
    return a.description < b.description;
  });
}

std::vector<RuleFailure> values_of(std::map<ResourceKey, RuleFailure>& findings) {
  std::vector<RuleFailure> out;
  out.reserve(findings.size());
  for (auto& [key, finding] : findings) out.push_back(std::move(finding));
  sort_findings(out);
  return out;
}

class Inspector {
 public:
  explicit Inspector(const InspectionContext& context)
      : context_(context), document_(&context.document()), depth_(context.limits.max_reference_depth) {}

  Result<void> inspect_selected(const content_support::SelectedColorSpace& selected) {
    if (auto identity = color_space_identity(selected.value)) {
      if (!walked_spaces_.insert(*identity).second) return {};
    }
    return inspect_color_space_at_depth(selected.value, selected.context, 0, Visited());
  }

  void record_default_gray() { summary_.device_gray_context = "content default DeviceGray"; }

  Result<void> inspect_devicen_object(const SurveyedObject& devicen) {
    auto count = devicen_component_count(devicen.value);
    if (!count) return std::unexpected(count.error());
    if (*count > max_devicen_components_pdfa1) {
      summary_.invalid_devicen_components.push_back(
          {format("an object uses a DeviceN colour space with {} components", *count), devicen.id});
    }
    if (*count > max_devicen_components_pdfa2) {
      summary_.invalid_devicen_components_pdfa2.push_back(
          {format("an object uses a DeviceN colour space with {} components", *count), devicen.id});
    }
    auto present = devicen_colorants_present(devicen.value);
    if (!present) return std::unexpected(present.error());
    if (!*present) {
      summary_.invalid_devicen_colorants.push_back(
          {"a DeviceN colour space has a spot colour without a matching /Colorants entry", devicen.id});
    }
    return {};
  }

  // Every Separation of one colorant name must have the same alternate space
  // and tint transform (ISO 19005-2 6.2.4.4). Each definition is compared
  // with the first one of its name.
  Result<void> collect_separations(const std::vector<SurveyedObject>& separations) {
    std::map<std::string, const SurveyedObject*> first_of_name;
    std::set<std::string> inconsistent;
    PdfObjectEquivalence equivalence(document_, context_.run.streams, depth_);
    for (const SurveyedObject& separation : separations) {
      auto name = resolved_item(separation.value, 1);
      if (!name) return std::unexpected(name.error());
      if (!*name || !(*name)->is_name()) continue;
      std::string colorant = (*name)->name();
      auto [first, inserted] = first_of_name.emplace(colorant, &separation);
      if (inserted || inconsistent.contains(colorant)) continue;
      bool same = true;
      for (std::size_t item : {std::size_t{2}, std::size_t{3}}) {
        auto equal = equivalence.equivalent_pdf_objects(first->second->value.array_item(item),
                                                        separation.value.array_item(item));
        if (!equal) return std::unexpected(equal.error());
        same = same && *equal;
        if (!same) break;
      }
      if (same) continue;
      inconsistent.insert(colorant);
      summary_.inconsistent_separations.push_back(
          {format("Separation /{} has inconsistent alternate space or tint transform", utf8_lossy(colorant)),
           std::nullopt});
    }
    return {};
  }

  IccBasedSummary finish() {
    summary_.failures = values_of(failures_);
    summary_.failures_pdfa2 = values_of(failures_pdfa2_);
    summary_.component_failures = values_of(component_failures_);
    sort_findings(summary_.invalid_devicen_components);
    sort_findings(summary_.invalid_devicen_components_pdfa2);
    sort_findings(summary_.invalid_devicen_colorants);
    sort_findings(summary_.inconsistent_separations);
    return std::move(summary_);
  }

 private:
  Result<std::optional<reader::Object>> resolved(const reader::Object& value) {
    return resolve_optional(document_, value, depth_);
  }

  Result<std::optional<reader::Object>> resolved_item(const reader::Object& array, std::size_t index) {
    if (index >= array.array_size()) return std::optional<reader::Object>();
    return resolved(array.array_item(index));
  }

  // The colour space and every space it is built on: the base of Indexed
  // and Pattern spaces, the alternate of Separation, DeviceN and ICCBased
  // spaces. `path` holds the indirect spaces above this one, so that a space
  // built on itself ends the walk instead of looping.
  Result<void> inspect_color_space_at_depth(const reader::Object& value, const std::string& context,
                                            std::uint64_t depth, Visited path) {
    if (depth > depth_) return std::unexpected(PdfError::reference_depth(depth_));
    if (value.is_reference() && !path.insert(value.reference_id())) return {};
    auto space = resolved(value);
    if (!space) return std::unexpected(space.error());
    if (!*space) return {};
    if (auto id = (*space)->object_id(); id && !value.is_reference() && !path.insert(*id)) return {};

    if ((*space)->is_name()) {
      inspect_device_color_space((*space)->name(), context);
      return {};
    }
    if (!(*space)->is_array() || (*space)->array_size() == 0) return {};
    const reader::Object& array = **space;
    auto family_value = resolved_item(array, 0);
    if (!family_value) return std::unexpected(family_value.error());
    if (!*family_value || !(*family_value)->is_name()) return {};
    const std::string family = (*family_value)->name();

    auto walk = [&](std::size_t index, const char* suffix) -> Result<void> {
      if (index >= array.array_size()) return {};
      return inspect_color_space_at_depth(array.array_item(index), format("{}{}", context, suffix), depth + 1, path);
    };
    if (family == "ICCBased") return inspect_icc_color_space(array, context, depth, path);
    if (family == "Indexed") return walk(1, "/Indexed base");
    // The base of a pattern space is recorded by the content executor as a
    // selection of its own, with a default colour space of the resources
    // already put in place of a device base (ISO 32000-1, 8.6.5.6); walking
    // the base as written here would report the device space it replaced.
    if (family == "Pattern") return {};
    if (family == "Separation") return walk(2, "/alternate");
    if (family == "DeviceN") {
      if (auto done = walk(2, "/alternate"); !done) return done;
      return inspect_devicen_use(array, context);
    }
    return {};
  }

  void inspect_device_color_space(const std::string& name, const std::string& context) {
    // G, RGB and CMYK are the inline-image abbreviations (ISO 32000-1 8.9.7).
    if (name == "DeviceGray" || name == "G") record_device_color(DeviceColorSpace::Gray, context);
    if (name == "DeviceRGB" || name == "RGB") record_device_color(DeviceColorSpace::Rgb, context);
    if (name == "DeviceCMYK" || name == "CMYK") record_device_color(DeviceColorSpace::Cmyk, context);
  }

  void record_device_color(DeviceColorSpace space, const std::string& context) {
    std::optional<std::string>& slot = space == DeviceColorSpace::Gray  ? summary_.device_gray_context
                                       : space == DeviceColorSpace::Rgb ? summary_.device_rgb_context
                                                                        : summary_.device_cmyk_context;
    if (!slot) slot = context;
  }

  Result<void> inspect_devicen_use(const reader::Object& array, const std::string& context) {
    auto count = devicen_component_count(array);
    if (!count) return std::unexpected(count.error());
    const std::optional<PdfObjectId> id = array.object_id();
    if (*count > max_devicen_components_pdfa1) {
      summary_.invalid_devicen_components.push_back(
          {format("{} uses a DeviceN colour space with {} components", context, *count), id});
    }
    if (*count > max_devicen_components_pdfa2) {
      summary_.invalid_devicen_components_pdfa2.push_back(
          {format("{} uses a DeviceN colour space with {} components", context, *count), id});
    }
    auto present = devicen_colorants_present(array);
    if (!present) return std::unexpected(present.error());
    if (!*present) {
      summary_.invalid_devicen_colorants.push_back(
          {format("{} uses a spot colour without a matching DeviceN /Colorants entry", context), id});
    }
    return {};
  }

  Result<std::size_t> devicen_component_count(const reader::Object& devicen) {
    auto names = resolved_item(devicen, 1);
    if (!names) return std::unexpected(names.error());
    if (!*names || !(*names)->is_array()) return std::size_t{0};
    return (*names)->array_size();
  }

  // Every spot colorant of a DeviceN space needs an entry in the /Colorants
  // dictionary of its attributes (ISO 19005-2 6.2.4.4); the process
  // colorants and /None, which paints nothing, do not.
  Result<bool> devicen_colorants_present(const reader::Object& devicen) {
    auto names = resolved_item(devicen, 1);
    if (!names) return std::unexpected(names.error());
    if (!*names || !(*names)->is_array()) return true;
    std::optional<reader::Object> colorants;
    auto attributes = resolved_item(devicen, 4);
    if (!attributes) return std::unexpected(attributes.error());
    if (*attributes && (*attributes)->is_dictionary()) {
      if (auto entry = (*attributes)->get("Colorants")) {
        auto dictionary = resolved(*entry);
        if (!dictionary) return std::unexpected(dictionary.error());
        if (*dictionary && (*dictionary)->is_dictionary()) colorants = std::move(**dictionary);
      }
    }
    const std::size_t size = (*names)->array_size();
    for (std::size_t i = 0; i < size; ++i) {
      reader::Object name = (*names)->array_item(i);
      if (!name.is_name()) continue;
      std::string colorant = name.name();
      if (is_process_colorant(colorant) || colorant == "None") continue;
      if (!colorants || !contains_key(*colorants, colorant)) return false;
    }
    return true;
  }

  // An [/ICCBased stream] space: the profile is examined once per run, and
  // its /Alternate walked like any colour space.
  Result<void> inspect_icc_color_space(const reader::Object& array, const std::string& context, std::uint64_t depth,
                                       const Visited& path) {
    if (array.array_size() < 2) return {};
    reader::Object reference = array.array_item(1);
    auto stream = resolved(reference);
    if (!stream) return std::unexpected(stream.error());
    if (!*stream || !(*stream)->is_stream()) return {};
    std::optional<PdfObjectId> id =
        reference.is_reference() ? std::optional(reference.reference_id()) : (*stream)->object_id();
    ResourceKey key = id ? ResourceKey::indirect(*id) : ResourceKey::direct(context);
    if (!inspected_profiles_.insert(key).second) return {};

    if (auto done = inspect_profile(**stream, key, id); !done) return done;
    auto alternate = (*stream)->get("Alternate");
    if (!alternate) return {};
    return inspect_color_space_at_depth(*alternate, context + "/alternate", depth + 1, path);
  }

  Result<void> inspect_profile(const reader::Object& stream, const ResourceKey& key, std::optional<PdfObjectId> id) {
    DecodedStreamCache::Outcome scratch;
    const auto& decoded = context_.run.streams.decoded(stream, scratch);
    if (!decoded) {
      if (decoded.error().limit_exceeded) {
        return std::unexpected(PdfError::icc_decode_limit(format("{} bytes", context_.limits.max_decoded_stream_size)));
      }
      record_failure(key, {format("could not decode ICCBased profile stream: {}", decoded.error().message), id});
      record_component_failure(key, {"could not decode the ICCBased profile colour space", id});
      return {};
    }
    auto header = IccHeader::parse(*decoded);
    if (!header) {
      record_failure(key, {"ICCBased profile is shorter than the 20-byte header prefix required by this check", id});
      record_component_failure(key, {"ICCBased profile is too short to determine its data colour space", id});
      return {};
    }
    const std::string described =
        format("ICCBased profile has class {}, colour space {}, and version {}.{}", quoted(header->device_class),
               quoted(header->color_space), static_cast<unsigned>(header->version_major),
               static_cast<unsigned>(header->version_minor));
    if (!header->conforms_to_pdfa_1_input_profile()) record_failure(key, {described, id});
    if (!header->conforms_to_pdfa_2_input_profile()) record_failure_pdfa2(key, {described, id});

    // /N must give the number of components of the profile's data colour
    // space (ISO 32000-1 8.6.5.5).
    auto components = resolved_integer(document_, depth_, stream.stream_dictionary(), "N");
    if (!components) return std::unexpected(components.error());
    std::optional<std::int64_t> expected;
    if (header->color_space == "GRAY") expected = 1;
    if (header->color_space == "RGB " || header->color_space == "Lab ") expected = 3;
    if (header->color_space == "CMYK") expected = 4;
    if (!expected || *components != expected) {
      record_component_failure(key, {format("ICCBased profile has /N {} and data colour space {}",
                                            optional_integer(*components), quoted(header->color_space)),
                                     id});
    }
    return {};
  }

  // The first finding of a profile wins.
  void record_failure(const ResourceKey& key, RuleFailure finding) { failures_.try_emplace(key, std::move(finding)); }
  void record_failure_pdfa2(const ResourceKey& key, RuleFailure finding) {
    failures_pdfa2_.try_emplace(key, std::move(finding));
  }
  void record_component_failure(const ResourceKey& key, RuleFailure finding) {
    component_failures_.try_emplace(key, std::move(finding));
  }

  const InspectionContext& context_;
  const reader::Document* document_;
  std::uint64_t depth_;
  std::set<std::string> walked_spaces_;
  std::set<ResourceKey> inspected_profiles_;
  std::map<ResourceKey, RuleFailure> failures_;
  std::map<ResourceKey, RuleFailure> failures_pdfa2_;
  std::map<ResourceKey, RuleFailure> component_failures_;
  IccBasedSummary summary_;
};

}  // namespace

Result<IccBasedSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content) {
  // Only the PDF/A rules read this summary.
  if (!context.profile.is_pdfa()) return IccBasedSummary{};
  Inspector inspector(context);
  if (content.uses_default_gray) inspector.record_default_gray();
  for (const content_support::SelectedColorSpace& selected : content.selected_color_spaces) {
    if (auto done = inspector.inspect_selected(selected); !done) return std::unexpected(done.error());
  }
  auto survey = object_survey::of_run(context);
  if (!survey) return std::unexpected(survey.error());
  for (const SurveyedObject& devicen : (*survey)->devicen_spaces) {
    if (auto done = inspector.inspect_devicen_object(devicen); !done) return std::unexpected(done.error());
  }
  if (auto done = inspector.collect_separations((*survey)->separation_spaces); !done) {
    return std::unexpected(done.error());
  }
  return inspector.finish();
}

}  // namespace vellox::icc_based
